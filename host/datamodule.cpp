/*
 * Builds the host's data module. Construction installs a SQL monitor that logs each SQL event,
 * then creates the connection registry, an in-memory module tree table, look-and-feel objects and
 * painted icons, and warns about missing database drivers. It then opens the host SQLite database
 * and its queries and registers the active SSH and database connections from its settings table.
 * Each step reports to the optional start-up log, where a progress line is replaced by its
 * outcome. A host database that fails aborts construction, while a failed settings row only adds
 * to FStartupErrors and the error log.
 */
#include "host/datamodule.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzmemdata.h"
#include "Common/data/kzsqlquery.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "framework/files/zentriveprivatefile.h"
#include "framework/helpers/tcommon.h"
#include "host/startuplog.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSqlDatabase>
#include <QUrl>
#include <QtMath>

#include <nlohmann/json.hpp>

namespace zentrive::host {

namespace {

// The column list of tModules as one ";"-separated string for CreateTable.
const char *const cTreeFields = "i_id;i_parentid;i_moduleid;i_catid;s255_caption;i_pos;i_fav";

// Start-up log texts.
const char *const cAppDBBegin = "Verbindung zu App-Datenbank wird hergestellt...";
const char *const cAppDBDone = "Verbindung zur App-Datenbank ist hergestellt.";
// The %s receives the text of the exception.
const char *const cAppDBFailed = "Verbindung zur App-Datenbank konnte nicht hergestellt werden: %s";

// The texts of one settings type: the query for its active rows and the log lines before, after
// and on failure of each row; Begin and Done take the caption, Failed takes the caption and the
// reason.
struct TRowTexts
{
    const char *Select;
    const char *Begin;
    const char *Done;
    const char *Failed;
};

const TRowTexts cSSHTexts{"SELECT * FROM settings WHERE settingstype = 'ssh' AND active = 1",
                          "SSH-Verbindung zu \"%s\" wird hergestellt...",
                          "SSH-Verbindung zu \"%s\" ist hergestellt.",
                          "SSH-Verbindung zu \"%s\" konnte nicht hergestellt werden: %s"};
const TRowTexts cDBTexts{"SELECT * FROM settings WHERE settingstype = 'db' AND active = 1",
                         "Datenbank-Verbindung zu \"%s\" wird hergestellt...",
                         "Datenbank-Verbindung zu \"%s\" ist hergestellt.",
                         "Datenbank-Verbindung zu \"%s\" konnte nicht hergestellt werden: %s"};

// Only what AddSettingsRows uses: id and short name for the error log, caption for the start-up
// log, JSON text for the connection.
struct TSettingsRow
{
    qint64 ID = 0;
    QString Short;
    QString Caption;
    QString Data;
};

// Without a log window nothing is shown; mReplaceLast overwrites the previous line, so a "wird
// hergestellt..." line turns into its outcome instead of gaining a second line.
void LogLine(TformInit *mLog, const QString &mText, bool mReplaceLast)
{
    if (!mLog)
        return;
    if (mReplaceLast)
        mLog->SetLastMessage(mText);
    else
        mLog->SetMessage(mText);
}

// Read as UTF-8 because the texts contain umlauts.
QString Fmt(const char *mFormat, const QVariantList &mArgs) { return TformInit::FormatMessage(QString::fromUtf8(mFormat), mArgs); }

// The SQL monitor: one log line per event, titled with its kind, the connection's name first.
void SqlMonitorLine(kz::TkzSqlEvent mEvent, const QString &mConnection, const QString &mText)
{
    kz::TkzLog::Send(QStringLiteral("SQL-Monitor: ") + kz::TkzSqlMonitor::EventName(mEvent),
                     mConnection + QStringLiteral(": ") + mText);
}

// ---- icons ----------------------------------------------------------------------------------

QPixmap NewPixmap(int mSize)
{
    // A new QPixmap's content is undefined, so it is filled transparent and only the painted
    // shapes show.
    QPixmap lPix(mSize, mSize);
    lPix.fill(Qt::transparent);
    return lPix;
}

QIcon StarIcon(int mSize, const QColor &mColor)
{
    QPixmap lPix = NewPixmap(mSize);
    QPainter p(&lPix);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath lPath;
    const QPointF c(mSize / 2.0, mSize / 2.0);
    // The outer radius stays half a pixel inside the pixmap so the antialiased edge is not
    // clipped; inner corners sit at 45 % of it, for size 12 at 5.5 and 2.475.
    const double rOuter = mSize / 2.0 - 0.5, rInner = rOuter * 0.45;
    // Ten corners alternate outer and inner, π/5 apart, starting straight up at -π/2, which draws
    // a five-pointed star with one point up.
    for (int i = 0; i < 10; ++i) {
        const double r = (i % 2) ? rInner : rOuter;
        const double a = -M_PI / 2 + i * M_PI / 5;
        const QPointF pt(c.x() + r * qCos(a), c.y() + r * qSin(a));
        if (i == 0)
            lPath.moveTo(pt);
        else
            lPath.lineTo(pt);
    }
    lPath.closeSubpath();
    p.setPen(QPen(mColor.darker(140), 0.8));
    p.setBrush(mColor);
    p.drawPath(lPath);
    return QIcon(lPix);
}

QIcon DiscIcon(const QColor &mColor, const QString &mGlyph)
{
    QPixmap lPix = NewPixmap(16);
    QPainter p(&lPix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(mColor);
    // The 14-pixel disc leaves a one-pixel margin in the 16-pixel icon; the glyph is centred on
    // it.
    p.drawEllipse(QRectF(1, 1, 14, 14));
    if (!mGlyph.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, mGlyph);
    }
    return QIcon(lPix);
}

QIcon BarsIcon(const QColor &mColor)
{
    QPixmap lPix = NewPixmap(16);
    QPainter p(&lPix);
    p.setPen(Qt::NoPen);
    p.setBrush(mColor);
    // Bar i starts at x 1 + 4i and y 11 - 3i with height 3i + 3, so heights are 3, 6, 9 and 12 and
    // every bar ends at y 14.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRect(1 + i * 4, 13 - i * 3 - 2, 3, i * 3 + 3));
    return QIcon(lPix);
}

QIcon ModuleIcon(int mIndex)
{
    QPixmap lPix = NewPixmap(16);
    QPainter p(&lPix);
    p.setRenderHint(QPainter::Antialiasing);
    // Spreads the 19 colours over the hue circle from 200° in integer steps: index 1 gives 218,
    // and index 18 gives 6480/19 = 341, plus 200 is 541, mod 360 is 181.
    const QColor lColor = QColor::fromHsv((mIndex * 360 / 19 + 200) % 360, 150, 190);
    p.setPen(QPen(lColor.darker(150), 1));
    p.setBrush(lColor);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::number(mIndex + 1));
    return QIcon(lPix);
}

// ---- settings rows --------------------------------------------------------------------------

// Why the row's JSON cannot be used, empty when it can. Never quotes the text itself.
QString CheckSettingsJson(const QString &mData, QString &mSSHShort, bool &mUseSSH)
{
    // With exceptions disabled a syntax error gives a discarded value instead of a throw, so a
    // broken row yields a reason and start-up goes on.
    const nlohmann::json lDoc = nlohmann::json::parse(mData.toStdString(), nullptr, false);
    if (lDoc.is_discarded())
        return QStringLiteral("die gespeicherten Einstellungen sind kein gültiges JSON");
    if (!lDoc.is_object())
        return QStringLiteral("die gespeicherten Einstellungen sind kein JSON-Objekt");
    // Only a JSON true enables SSH; a missing key, the string "true" or a number do not. sshshort
    // stays empty unless it is a string.
    mUseSSH = lDoc.contains("usessh") && lDoc["usessh"].is_boolean() && lDoc["usessh"].get<bool>();
    mSSHShort.clear();
    if (lDoc.contains("sshshort") && lDoc["sshshort"].is_string())
        mSSHShort = QString::fromStdString(lDoc["sshshort"].get<std::string>());
    return {};
}

// SQLite URI of an existing file, opened read-write without creating it.
QString SQLiteUriReadWrite(const QString &mAbsolutePath)
{
    // "C:\data\zentrive.db" becomes "/C:/data/zentrive.db" and then
    // "file:/C:/data/zentrive.db?mode=rw"; other reserved characters are escaped, so a space is
    // "%20" and a "?" or "#" in a folder name cannot end the path. With mode=rw SQLite opens
    // read-write and fails instead of creating the file.
    QString lPath = QDir::fromNativeSeparators(mAbsolutePath);
    if (!lPath.startsWith(QLatin1Char('/')))
        lPath.prepend(QLatin1Char('/'));  // drive letter paths: file:/C:/...
    return QStringLiteral("file:%1?mode=rw").arg(QString::fromLatin1(QUrl::toPercentEncoding(lPath, "/:")));
}

} // namespace

// ---- creation and destruction ---------------------------------------------------------------

Tdm::Tdm(QObject *mOwner, TformInit *mLog, const QString &mProgramFolder) : QObject(mOwner)
{
    // An empty folder means the application directory; the host database is always zentrive.db
    // inside it.
    setObjectName("dm");
    FProgramFolder = mProgramFolder.isEmpty() ? kz::kzPath()->AppDir(false) : mProgramFolder;
    FDatabasePath = QDir(FProgramFolder).filePath(QStringLiteral("zentrive.db"));
    // When creation throws the destructor never runs, so the monitor is removed here instead.
    kz::TkzSqlMonitor::Install(SqlMonitorLine);
    try {
        DataModuleCreate(mLog);
    } catch (...) {
        kz::TkzSqlMonitor::Install({});
        throw;
    }
}

Tdm::~Tdm() { DataModuleDestroy(); }

void Tdm::DataModuleCreate(TformInit *mLog)
{
    // The registry comes first because OpenHostDatabase and AddSettingsRows register into it and
    // dbZentrive looks the host connection up there.
    FCachedTables = std::make_shared<QMap<QString, TzentriveTable>>();
    FConnections = zentriveConnections();
    tModules = kz::TkzDxMemData::CreateTable(QString::fromLatin1(cTreeFields));
    tModules->setParent(this);
    tModules->setObjectName("tModules");
    tModules->Open();
    CreateLooks();
    CreateImageLists();
    RegisterProviders();

    // The host connection must exist before the settings rows can be read. SSH rows are added
    // before database rows, whose JSON may name an SSH connection through sshshort.
    OpenHostDatabase(mLog);
    AddSettingsRows(mLog, QStringLiteral("ssh"));
    AddSettingsRows(mLog, QStringLiteral("db"));
}

void Tdm::DataModuleDestroy()
{
    // Queries first: they hold the host connection.
    delete qModules;
    // Resetting the pointers makes a second call delete nothing; deleting null does nothing.
    delete qPresets;
    delete qGroups;
    qModules = qPresets = qGroups = nullptr;
    if (FConnections)
        FConnections->Clear();
    if (FCachedTables)
        FCachedTables->clear();
    // Removes the monitor the constructor installed.
    kz::TkzSqlMonitor::Install({});
}

void Tdm::OpenHostDatabase(TformInit *mLog)
{
    // Replaced by cAppDBFailed on failure, by cAppDBDone on success.
    LogLine(mLog, QString::fromUtf8(cAppDBBegin), false);
    try {
        // The host database is supplied, never created: checked here for the message, and opened
        // with mode=rw so that SQLite refuses a file that vanished in between.
        const QFileInfo lInfo(FDatabasePath);
        // A folder of that name is rejected like a missing file, and the message names the full
        // path.
        if (!lInfo.exists() || !lInfo.isFile())
            kz::kzRaise(QStringLiteral("%1: %2").arg(QString::fromUtf8(cHostDBMissing), FDatabasePath));
        // It holds the connection passwords: a file others may read is made the owner's only.
        zentriveKeepFilePrivate(lInfo.absoluteFilePath());

        kz::TkzConnectionPtr lConn = kz::TkzConnection::Create();
        lConn->Caption = QString::fromLatin1(cHostDBShort);
        lConn->ProviderName = QStringLiteral("SQLite");
        // The Qt SQLite driver reads this as a URI only because of the QSQLITE_OPEN_URI option, a
        // flag whose value stays empty.
        lConn->Database = SQLiteUriReadWrite(lInfo.absoluteFilePath());
        lConn->SpecificOptions.insert(QStringLiteral("QSQLITE_OPEN_URI"), QString());
        lConn->LoginPrompt = false;
        IzentriveConnectionPtr lHolder = zentriveConnection();
        lHolder->Caption(QString::fromLatin1(cHostDBShort));
        lHolder->Connection(lConn);
        // Registered before connecting, so dbZentrive finds it in CreateQueries.
        FConnections->Add(QString::fromLatin1(cHostDBShort), lHolder);

        kz::TkzConnectionPtr lDB = lHolder->Connection(); // connects
        // NORMAL locking lets SQLite release its file lock after each transaction, so other
        // processes can use the file while the host runs.
        kz::TkzSqlQuery::ExecSQL(lDB, QStringLiteral("PRAGMA locking_mode = NORMAL"));
        CreateQueries();
    } catch (const std::exception &e) {
        LogLine(mLog, Fmt(cAppDBFailed, {QString::fromUtf8(e.what())}), true);
        kz::TkzLog::SendException(QStringLiteral("Tdm.DataModuleCreate"), e);
        throw;
    }
    LogLine(mLog, QString::fromUtf8(cAppDBDone), true);
}

void Tdm::CreateQueries()
{
    const kz::TkzConnectionPtr lDB = dbZentrive();
    qModules = new kz::TkzSqlQuery(lDB, this);
    qModules->setObjectName("qModules");
    qModules->SetSQL(QStringLiteral("SELECT m.*, c.caption AS catcaption FROM modules m LEFT JOIN categories c ON "
                                    "m.catid = c.id\n&where"));
    qPresets = new kz::TkzSqlQuery(lDB, this);
    qPresets->setObjectName("qPresets");
    qPresets->SetSQL(QStringLiteral("SELECT * FROM presets\n&where"));
    qGroups = new kz::TkzSqlQuery(lDB, this);
    qGroups->setObjectName("qGroups");
    qGroups->SetSQL(QStringLiteral("SELECT * FROM groups\n&where"));
    // qModules and qGroups open now; qPresets gets its SQL but stays closed.
    qModules->Open();
    qGroups->Open();
}

void Tdm::AddSettingsRows(TformInit *mLog, const QString &mType)
{
    // Any type other than "ssh" uses the database texts and creation path.
    const TRowTexts &lTexts = mType == QLatin1String("ssh") ? cSSHTexts : cDBTexts;
    const kz::TkzConnectionPtr lDB = dbZentrive();

    // Read all rows first: connecting may take a while and must not hold the query open.
    QList<TSettingsRow> lRows;
    {
        kz::TkzSqlQuery lQuery(lDB);
        lQuery.SetSQL(QString::fromLatin1(lTexts.Select));
        lQuery.Open();
        for (lQuery.First(); !lQuery.Eof(); lQuery.Next()) {
            TSettingsRow lRow;
            lRow.ID = lQuery.FieldByName("id")->AsLargeInt();
            lRow.Short = lQuery.FieldByName("short")->AsString();
            lRow.Caption = lQuery.FieldByName("caption")->AsString();
            lRow.Data = lQuery.FieldByName("data")->AsString();
            lRows << lRow;
        }
    }

    for (const TSettingsRow &lRow : lRows) {
        // A short name already registered, the host database's own included, is skipped with only
        // a warning: no start-up line and no FStartupErrors entry.
        if (FConnections->ContainsKey(lRow.Short)) {
            kz::TkzLog::SendWarning(QStringLiteral("Einstellung \"%1\" (id %2) übersprungen: schon registriert")
                                        .arg(lRow.Short)
                                        .arg(lRow.ID));
            continue;
        }
        LogLine(mLog, Fmt(lTexts.Begin, {lRow.Caption}), false);

        QString lSSHShort;
        bool lUseSSH = false;
        // A row whose JSON cannot be read never reaches the connection code; its reason is the
        // failure.
        QString lReason = CheckSettingsJson(lRow.Data, lSSHShort, lUseSSH);
        if (lReason.isEmpty()) {
            // Any exception becomes the row's reason, so one bad row does not stop start-up.
            try {
                if (mType == QLatin1String("ssh"))
                    TCommon::CreateSSHConnectionAndAdd(FConnections, lDB, lRow.Short, lRow.Data);
                else
                    TCommon::CreateUniConnectionAndAdd(FConnections, lDB, lRow.Short, lRow.Data);
            } catch (const std::exception &e) {
                lReason = QString::fromUtf8(e.what());
            } catch (...) {
                lReason = QStringLiteral("unbekannter Fehler");
            }
        }
        if (lReason.isEmpty()) {
            const IzentriveConnectionPtr lHolder = FConnections->Value(lRow.Short);
            // Creation can return without registering; the reason follows the JSON. With usessh
            // true and sshshort "jump" it is "SSH-Verbindung "jump" ist nicht verfügbar", without
            // sshshort "keine SSH-Verbindung angegeben", and without SSH "Verbindung wurde nicht
            // registriert".
            if (!lHolder)
                lReason = !lUseSSH              ? QStringLiteral("Verbindung wurde nicht registriert")
                          : lSSHShort.isEmpty() ? QStringLiteral("keine SSH-Verbindung angegeben")
                                                : QStringLiteral("SSH-Verbindung \"%1\" ist nicht verfügbar").arg(lSSHShort);
            else if (!lHolder->Connected())
                lReason = QStringLiteral("keine Verbindung zum Server");
        }

        if (lReason.isEmpty()) {
            LogLine(mLog, Fmt(lTexts.Done, {lRow.Caption}), true);
        } else {
            // The failure replaces the row's begin line and is kept as "caption: reason"; the
            // error log adds the short name and id to find the row.
            LogLine(mLog, Fmt(lTexts.Failed, {lRow.Caption, lReason}), true);
            FStartupErrors << QStringLiteral("%1: %2").arg(lRow.Caption, lReason);
            kz::TkzLog::SendError(QStringLiteral("Einstellung \"%1\" (id %2): %3").arg(lRow.Short).arg(lRow.ID).arg(lReason));
        }
    }
}

// ---- looks, icons, providers ----------------------------------------------------------------

void Tdm::CreateLooks()
{
    // Each run creates three new look objects; layoutBig uses the header font for group and item
    // captions.
    const QFont lBig = zentriveHeaderFont();

    layoutBig = std::make_shared<TzentriveLookAndFeel>();
    layoutBig->FCustomFonts = true;
    layoutBig->FGroupCaptionFont = lBig;
    layoutBig->FGroupColor = QColor(Qt::darkBlue); // navy
    layoutBig->FItemCaptionFont = lBig;
    layoutBig->FItemCaptionColor = QColor(Qt::white);

    dxLayoutCxLookAndFeel1 = std::make_shared<TzentriveLookAndFeel>();
    dxLayoutCxLookAndFeel1->FSingleBorders = true;

    dxLayoutCxLookAndFeelRootZero = std::make_shared<TzentriveLookAndFeel>();
    dxLayoutCxLookAndFeelRootZero->FRootOffsetHorz = 0;
    dxLayoutCxLookAndFeelRootZero->FRootOffsetVert = 0;
}

void Tdm::CreateImageLists()
{
    ilIcons = std::make_shared<QList<QIcon>>();
    // Nineteen numbered icons, matching ModuleIcon's 19 hue steps; index i shows i + 1.
    for (int i = 0; i < 19; ++i)
        ilIcons->append(ModuleIcon(i));

    const QColor lRed(200, 40, 40), lGreen(40, 150, 60), lBlue(40, 90, 190), lGrey(150, 150, 150);
    // Position in this list is the icon's index; 0 and 3 hold the same red cross, and 4 and 7 the
    // same green check mark.
    ilActive = std::make_shared<QList<QIcon>>(QList<QIcon>{
        DiscIcon(lRed, QStringLiteral("×")),         // cancel
        DiscIcon(lBlue, QStringLiteral("≈")),        // wifi
        DiscIcon(lGreen, QStringLiteral("+")),       // add
        DiscIcon(lRed, QStringLiteral("×")),         // cancel
        DiscIcon(lGreen, QStringLiteral("✓")),       // check mark
        DiscIcon(lGrey, QStringLiteral("×")),        // grey cancel
        DiscIcon(lBlue, QStringLiteral("✓")),        // apply
        DiscIcon(lGreen, QStringLiteral("✓")),       // check mark
        BarsIcon(lBlue),                             // signal bars
        DiscIcon(lGrey, QStringLiteral("›")),        // expand
        DiscIcon(QColor(230, 120, 0), QStringLiteral("!")), // error
    });
    ilFavorites = StarIcon(12, QColor(250, 190, 20));
}

// Only 1 marks a favourite; any other value gives an empty icon.
QIcon Tdm::FavoriteIcon(int mValue) const { return mValue == 1 ? ilFavorites : QIcon(); }

void Tdm::RegisterProviders()
{
    // Registers nothing: each provider is mapped to its Qt driver name, and a warning is logged
    // for each driver this Qt installation lacks, without stopping start-up.
    const QStringList lAvailable = QSqlDatabase::drivers();
    for (const char *lProvider : {"MySQL", "SQLite", "SQL Server"}) {
        const QString lDriver = kz::TkzConnection::DriverForProvider(QString::fromLatin1(lProvider));
        if (!lAvailable.contains(lDriver))
            kz::TkzLog::SendWarning(QStringLiteral("Datenbank-Provider \"%1\" nicht verfügbar (Treiber %2 fehlt)")
                                        .arg(QString::fromLatin1(lProvider), lDriver));
    }
}

// ---- interfaces -----------------------------------------------------------------------------

kz::TkzConnectionPtr Tdm::dbZentrive() const
{
    // A missing registry or host entry raises cHostDBMissing.
    const IzentriveConnectionPtr lHolder = FConnections ? FConnections->Value(QString::fromLatin1(cHostDBShort)) : nullptr;
    if (!lHolder)
        kz::kzRaise(QString::fromUtf8(cHostDBMissing));
    return lHolder->Connection();
}

void Tdm::ListAllConnectionsToCodeSite() const
{
    // Logs the Database text of each non-SSH connection under its key, which for the host is its
    // file: URI; an exception from one connection is logged and the loop goes on.
    for (const QString &lKey : FConnections->Keys()) {
        const IzentriveConnectionPtr lHolder = FConnections->Value(lKey);
        if (!lHolder || lHolder->ConnType() == ctSSH)
            continue;
        try {
            const kz::TkzConnectionPtr lConn = lHolder->Connection();
            if (lConn)
                kz::TkzLog::Send(lKey, lConn->Database);
        } catch (const std::exception &e) {
            kz::TkzLog::SendException(lKey, e);
        }
    }
}

} // namespace zentrive::host
