// The host's data hub: opens zentrive.db, builds the connection registry from the active
// settings rows, keeps the cached tables shared with modules, the module-tree table, the
// module/preset/group queries, and the looks and icon lists handed to modules.
#pragma once

#include "Common/dbconn/kzconnection.h"
#include "framework/base/zentriveconstants.h"
#include "framework/connection/zentriveconnection.h"
#include "framework/contract/zentrivemodule.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kz {
class TkzSqlQuery;
class TkzDxMemData;
} // namespace kz

namespace zentrive::host {

class TformInit;

class Tdm : public QObject
{
    Q_OBJECT
public:
    // Registry key of the host database.
    static constexpr const char *cHostDBShort = ZentriveHostDatabaseKey;
    // Raised (with ": <path>") when zentrive.db is missing or not a file.
    static constexpr const char *cHostDBMissing = "Datenbank für zentrive nicht gefunden";

    // DataModuleCreate: opens <mProgramFolder>/zentrive.db (never creates it), registers it as
    // "db:sqlite:zentrive", then every active SSH row, then every active database row, each
    // announced in mLog (may be none). A failing row is logged and skipped; the rest go on.
    // Raises kz::EkzException when the host database cannot be opened.
    // mProgramFolder empty = the program folder.
    // While it lives, the SQL monitor logs every connect, failed statement, transaction and
    // other event of the database connections ("SQL-Monitor: <kind>", "<connection>: <text>").
    explicit Tdm(QObject *mOwner = nullptr, TformInit *mLog = nullptr, const QString &mProgramFolder = QString());
    // DataModuleDestroy: removes every registry entry, then frees every cached table; ends the
    // SQL monitor.
    ~Tdm() override;

    // Shared with every module (Tables / Connections).
    const TzentriveTables &CachedTables() const { return FCachedTables; }
    const TzentriveConnections &Connections() const { return FConnections; }

    // The connection of "db:sqlite:zentrive"; raises "Datenbank für zentrive nicht gefunden"
    // when that entry is gone.
    kz::TkzConnectionPtr dbZentrive() const;
    // <program folder>/zentrive.db
    QString DatabasePath() const { return FDatabasePath; }

    // Logs each registry entry holding a database connection with its database name.
    void ListAllConnectionsToCodeSite() const;

    // Settings rows that could not be connected at start-up: "<caption>: <reason>".
    QStringList StartupErrors() const { return FStartupErrors; }

    // Module tree rows: id, parentid, moduleid, catid, caption (255), pos, fav. Open.
    kz::TkzDxMemData *tModules = nullptr;
    // "SELECT m.*, c.caption AS catcaption FROM modules m LEFT JOIN categories c ..." &where; open.
    kz::TkzSqlQuery *qModules = nullptr;
    // "SELECT * FROM presets" &where; opened per module by the host.
    kz::TkzSqlQuery *qPresets = nullptr;
    // "SELECT * FROM groups" &where; open.
    kz::TkzSqlQuery *qGroups = nullptr;

    // Header row of the main window: zentriveHeaderFont(), navy groups, white item captions.
    TzentriveLookAndFeelPtr layoutBig;
    // Single control borders.
    TzentriveLookAndFeelPtr dxLayoutCxLookAndFeel1;
    // Root offsets 0; handed to modules as Layout.ModuleBaseLayout.
    TzentriveLookAndFeelPtr dxLayoutCxLookAndFeelRootZero;
    // 19 module icons; handed to modules as Layout.IconList.
    TzentriveIconList ilIcons;
    // 11 status icons: cancel, wifi, add, cancel, check mark, grey cancel, apply, check mark,
    // signal bars, expand, error.
    TzentriveIconList ilActive;
    // The 12 x 12 favourite star.
    QIcon ilFavorites;
    // Favourite column (icbFavorites): 0 shows nothing, 1 the star; shown right-aligned.
    QIcon FavoriteIcon(int mValue) const;
    static constexpr Qt::Alignment icbFavoritesAlignment = Qt::AlignRight | Qt::AlignVCenter;

private:
    void DataModuleCreate(TformInit *mLog);
    void DataModuleDestroy();
    void OpenHostDatabase(TformInit *mLog);
    void CreateQueries();
    void CreateLooks();
    void CreateImageLists();
    void RegisterProviders();
    void AddSettingsRows(TformInit *mLog, const QString &mType);

    TzentriveTables FCachedTables;
    TzentriveConnections FConnections;
    QString FProgramFolder;
    QString FDatabasePath;
    QStringList FStartupErrors;
};

} // namespace zentrive::host
