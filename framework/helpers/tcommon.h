// Stateless helpers shared by host and modules: connection registry entries, loading and
// registering module libraries, SQL text files by module, SSH key lookup and host-key check,
// and small grid, filter, layout and export helpers.
#pragma once

#include "framework/frameworkexport.h"

#include "Common/dbconn/kzconnection.h"
#include "framework/connection/zentriveconnection.h"
#include "framework/contract/zentrivemodule.h"
#include "framework/ssh/zentrivessh.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class QObject;
class QWidget;
class QTableView;

namespace kz {
class IkzSqlStr;
using IkzSqlStrPtr = std::shared_ptr<IkzSqlStr>;
class IkzGrid;
using IkzGridPtr = std::shared_ptr<IkzGrid>;
class TkzGridView;
} // namespace kz

namespace zentrive {

class ZT_FRAMEWORK_EXPORT TCommon
{
public:
    TCommon() = delete;

    // ---- registry -----------------------------------------------------------------------------
    // Builds an SSH holder from mData and adds it under mCaption; errors raise, nothing is added.
    static void CreateSSHConnectionAndAdd(const TzentriveConnections &mConnections,
                                          const kz::TkzConnectionPtr &mDBZentrive, const QString &mCaption,
                                          const QString &mData);
    // Builds a database holder from mData (through the tunnel named by "sshshort" when "usessh"
    // is true) and adds it under mCaption. A requested tunnel that is not registered adds nothing.
    static void CreateUniConnectionAndAdd(const TzentriveConnections &mConnections,
                                          const kz::TkzConnectionPtr &mDBZentrive, const QString &mCaption,
                                          const QString &mData);
    static void DeleteConnectionAndRemove(const TzentriveConnections &mConnections, const QString &mCaption);

    // ---- modules ------------------------------------------------------------------------------
    // Loads the library and calls its export; none when it cannot be loaded or lacks the export,
    // mError (when given) then holds the German cause naming the file.
    static IzentriveModulePtr LoadModuleByFilename(const QString &mFilename, QString *mError = nullptr);
    // Registers every library of the module folder that table `modules` does not list yet
    // (inactive). Returns a German message, naming the file, for each library whose row could
    // not be added (also logged); the scan goes on with the next one.
    static QStringList ScanForNewModules(const IzentriveModulePtr &mModule);
    // SQL text from <program folder>/data/<module> (or data/_main for an empty module name).
    static kz::IkzSqlStrPtr Sql(const QString &mModuleName, const QString &mFilename);
    // <documents>/zentrive/zentrive.db
    static QString UserDatabasePath();

    // ---- SSH ----------------------------------------------------------------------------------
    // Key-file lookup of the program folder for the client (.key before .ppk, program folder
    // before keys/); no existing file leaves the client without a key.
    static void GetKeyConnectionForSSHClient(const TzentriveSSHClientPtr &mSSHClient, const QString &mKeyFilename,
                                             const QString &mPassword);
    // True only when the client's server key matches the one recorded for that server.
    static bool ScSSHClient1ServerKeyValidate(const TzentriveSSHClientPtr &mSSHClient);

    // ---- grid, filter, layout and export operations -------------------------------------------
    // (declared and implemented by the grid helpers in tcommon_grid.cpp)
    // Shows the footer; its first summary item (added when there is none) becomes a count
    // over mFieldname under that field's column.
    static void AddFooterCountForGrid(kz::TkzGridView *mView, const QString &mFieldname);
    // One column per dataset field, fields starting with "_" hidden, widths fitted.
    static void GridClearAndCreateAllItems(kz::TkzGridView *mView);
    // Column layout from the layout JSON text (IkzGrid).
    static void GridRestoreColumnLayoutFromStr(kz::TkzGridView *mTableView, const QString &mStr);
    // The view's filter as Base64 text of its JSON form.
    static QString GridSaveFilterToStr(kz::TkzGridView *mTableView);
    // A text of blanks changes nothing; an unreadable text is ignored with a log line.
    static void GridRestoreFilterFromStr(kz::TkzGridView *mTableView, const QString &mFilterStr);
    // Save dialog starting in the program folder, then an XLSX export; nothing when cancelled.
    static void ExportGridToExcel(kz::TkzGridView *mGrid);
    // A new look-and-feel with root offsets 0 (AOwner: the form it is made for).
    static TzentriveLookAndFeelPtr LookAndFeelForModuleMain(QObject *AOwner);

    // ---- end of grid, filter, layout and export operations ------------------------------------

    // ---- objects ------------------------------------------------------------------------------
    // Sets a declared property of mInstance by name; an unknown name does nothing.
    static void SetPropertyValue(QObject *mInstance, const QString &mPropertyName, const QVariant &mValue);
};

} // namespace zentrive
