/*
 * Collects the host's helper routines. They build SSH and database connections from JSON settings
 * and register them under a caption, load module libraries and enter new ones into the program
 * database's modules table, locate SQL files and the user database, handle SSH keys and host-key
 * checks, and set Qt properties by name. ScanForNewModules reads the known file names, scans the
 * module folder, loads each unknown library and inserts a row for it, and returns the messages for
 * rows it could not add.
 */
#include "framework/helpers/tcommon.h"
#include "framework/files/zentrivelibrarycheck.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzsqlstr.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"
#include "framework/connection/zentrivesettingsjson.h"
#include "framework/files/zentrivemodulefiles.h"
#include "framework/helpers/zentrivemoduleloader.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaProperty>
#include <QObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace zentrive {

namespace {

// Gives the True/False spelling used in the connection log lines below.
QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Module libraries of this platform.
const QString kModuleMask = QStringLiteral("*.so");

} // namespace

// ---- registry ----------------------------------------------------------------------------------

void TCommon::CreateSSHConnectionAndAdd(const TzentriveConnections &mConnections, const kz::TkzConnectionPtr &,
                                        const QString &mCaption, const QString &mData)
{
    // The settings text goes through zentriveSettingsForLog before it is logged, rather than being
    // written as given.
    kz::TkzLog::Send(QStringLiteral("Create SSH and Add"), zentriveSettingsForLog(mData));
    IzentriveConnectionPtr lConn = zentriveConnection()->Caption(mCaption);
    lConn->CreateSSHConnectionByJson(mData);
    kz::TkzLog::Send(QStringLiteral("lConn.SSHClient.Connected"),
                     boolText(lConn->SSHClient() && lConn->SSHClient()->Connected()));
    // The connection is added even when its SSH client did not connect; the logged flags record
    // that state.
    mConnections->Add(mCaption, lConn);
    kz::TkzLog::Send(QStringLiteral("lConn SSH connected"), boolText(lConn->Connected()));
}

void TCommon::CreateUniConnectionAndAdd(const TzentriveConnections &mConnections, const kz::TkzConnectionPtr &,
                                        const QString &mCaption, const QString &mData)
{
    kz::TkzLog::Send(QStringLiteral("Create DB and Add"));
    kz::TkzLog::Send(QStringLiteral("mData"), zentriveSettingsForLog(mData));
    const QJsonObject lObj = zentriveParseSettings(mData);

    TzentriveSSHIOHandlerPtr lHandler;
    // Only a usessh value of boolean true asks for a tunnel; a missing key or a non-boolean value
    // goes straight to a direct connection.
    if (lObj.value(QStringLiteral("usessh")).toBool(false)) {
        // A tunnel was asked for: without a registered tunnel nothing connects (never directly).
        const QJsonValue lShort = lObj.value(QStringLiteral("sshshort"));
        // A non-string sshshort counts as empty, which leaves no handler and ends in the warning
        // below.
        const QString lSshShort = lShort.isString() ? lShort.toString() : QString();
        IzentriveConnectionPtr lSsh;
        if (!lSshShort.isEmpty())
            mConnections->TryGetValue(lSshShort, lSsh);
        if (lSsh)
            lHandler = lSsh->IOHandler();
        if (!lHandler) {
            kz::TkzLog::SendWarning(
                QStringLiteral("Die Datenbankverbindung „%1“ wird nicht eingetragen: die SSH-Verbindung „%2“ ist nicht "
                               "vorhanden.")
                    .arg(mCaption, lSshShort));
            // Returning here leaves mConnections unchanged, and no connection object is created.
            return;
        }
    }
    IzentriveConnectionPtr lConn = zentriveConnection()->Caption(mCaption);
    // lHandler is still null when no tunnel was asked for.
    lConn->CreateUniConnectionByJson(mData, lHandler);
    mConnections->Add(mCaption, lConn);
    kz::TkzLog::Send(QStringLiteral("lConn DB connected"), boolText(lConn->Connected()));
}

void TCommon::DeleteConnectionAndRemove(const TzentriveConnections &mConnections, const QString &mCaption)
{
    IzentriveConnectionPtr lConn;
    // A null registry or an unknown caption is ignored without logging.
    if (!mConnections || !mConnections->TryGetValue(mCaption, lConn))
        return;
    kz::TkzLog::Send(QStringLiteral("lConn remove"), lConn ? lConn->Caption() : mCaption);
    mConnections->Remove(mCaption);
}

// ---- modules -----------------------------------------------------------------------------------

IzentriveModulePtr TCommon::LoadModuleByFilename(const QString &mFilename, QString *mError)
{
    // The same loader as the host's; the handle is neither kept nor freed here, so the
    // library stays loaded.
    TModuleLoadResult lLoaded = TModuleLoader::Load(mFilename);
    // mError may be null; when it is given, it receives lLoaded.Error whether or not a module came
    // back.
    if (mError)
        *mError = lLoaded.Error;
    return lLoaded.Module;
}

QStringList TCommon::ScanForNewModules(const IzentriveModulePtr &mModule)
{
    kz::TkzLog::Send(QStringLiteral("ScanForNewModules"));
    QStringList lNotAdded;
    if (!mModule)
        return lNotAdded;
    const kz::TkzConnectionPtr lDb = mModule->dbZentrive();
    const IzentriveModuleFilesPtr lFiles = mModule->ModuleFiles();
    if (!lDb || !lFiles)
        kz::kzRaise(QStringLiteral("Die Modulsuche braucht die Programmdatenbank und den Modulordner."));
    // The database is opened on demand, so the scan also works on a connection that is not open
    // yet.
    if (!lDb->Connected())
        lDb->Connect();
    QSqlDatabase lDatabase = lDb->database();

    // Rows are stored in lower case; names are compared the same way.
    QSet<QString> lKnown;
    {
        QSqlQuery q(lDatabase);
        if (!q.exec(QStringLiteral("SELECT filename FROM modules")))
            kz::kzRaise(QStringLiteral("Die Tabelle „modules“ kann nicht gelesen werden: %1").arg(q.lastError().text()));
        while (q.next())
            lKnown.insert(kz::kzLowerAZ(q.value(0).toString()));
    }

    const QDir lDir(lFiles->DllDirname());
    const QString lFolderRefusal = ModuleFolderRefusal(lDir.absolutePath());
    // A non-empty refusal for the folder stops the whole scan before any library is loaded.
    if (!lFolderRefusal.isEmpty())
        kz::kzRaise(lFolderRefusal);
    // Entries come sorted by name, so libraries are loaded and rows are inserted in a fixed order.
    for (const QString &lEntry : lDir.entryList({kModuleMask}, QDir::Files, QDir::Name)) {
        const QString lName = QFileInfo(lEntry).completeBaseName();
        // The base name without .so is checked before loading, so libraries that already have a
        // row are never loaded.
        if (lKnown.contains(kz::kzLowerAZ(lName)))
            continue;
        QString lError;
        const IzentriveModulePtr lModule = LoadModuleByFilename(lDir.filePath(lEntry), &lError);
        // A library that fails to load is logged and skipped; it does not appear in the returned
        // list.
        if (!lModule) {
            kz::TkzLog::SendWarning(lError);
            continue;
        }
        TzentriveModuleInfo &lInfo = lModule->Info();
        // The row is keyed by the module's own Info().Filename(), which can differ from the file
        // name on disk; the lookup below compares it against lower(filename).
        const QString lFilename = kz::kzLowerAZ(lInfo.Filename());
        QSqlQuery lFind(lDatabase);
        lFind.prepare(QStringLiteral("SELECT id FROM modules WHERE lower(filename) = :filename"));
        lFind.bindValue(QStringLiteral(":filename"), lFilename);
        if (!lFind.exec())
            kz::kzRaise(QStringLiteral("Die Tabelle „modules“ kann nicht gelesen werden: %1").arg(lFind.lastError().text()));
        // An existing row for this filename means nothing is inserted; new rows go in inactive
        // (active 0) with moduletype 1.
        if (!lFind.next()) {
            QSqlQuery lInsert(lDatabase);
            lInsert.prepare(QStringLiteral("INSERT INTO modules (id, catid, moduletype, filename, caption, active) "
                                           "VALUES (:id, :catid, 1, :filename, :caption, 0)"));
            lInsert.bindValue(QStringLiteral(":id"), lInfo.ID());
            lInsert.bindValue(QStringLiteral(":catid"), lInfo.CategoryID());
            lInsert.bindValue(QStringLiteral(":filename"), lFilename);
            lInsert.bindValue(QStringLiteral(":caption"), lInfo.Caption());
            // A failed insert does not stop the scan; the message is logged and also returned to
            // the caller.
            if (!lInsert.exec()) {
                const QString lCause = lInsert.lastError().text();
                // The usual cause, in the user's words: the id belongs to another row. Any other
                // in German first, the driver's text after it.
                QSqlQuery lOwner(lDatabase);
                lOwner.prepare(QStringLiteral("SELECT filename FROM modules WHERE id = :id"));
                lOwner.bindValue(QStringLiteral(":id"), lInfo.ID());
                // lIdTaken is true only when the owner lookup itself succeeds and finds a row.
                const bool lIdTaken = lOwner.exec() && lOwner.next();
                const QString lReason =
                    lIdTaken ? QStringLiteral("Die Modul-ID %1 hat schon das Modul „%2“.")
                                   .arg(lInfo.ID())
                                   .arg(lOwner.value(0).toString())
                             : QStringLiteral("Die Datenbank nimmt die Zeile mit der Modul-ID %1 nicht auf (%2).")
                                   .arg(lInfo.ID())
                                   .arg(lCause.trimmed());
                const QString lMessage = QStringLiteral("Die Moduldatei „%1“ wird nicht eingetragen: %2")
                                             .arg(lDir.filePath(lEntry), lReason);
                // The driver's text is appended to the log line only when the id is taken, since
                // the other reason already quotes it.
                kz::TkzLog::SendError(lIdTaken ? lMessage + QStringLiteral(" (") + lCause + QLatin1Char(')') : lMessage);
                lNotAdded << lMessage;
            }
        }
        // Both names are marked known even after a failed insert, so a later file whose base name
        // matches either one is skipped without being loaded.
        lKnown.insert(kz::kzLowerAZ(lName));
        lKnown.insert(lFilename);
    }
    return lNotAdded;
}

kz::IkzSqlStrPtr TCommon::Sql(const QString &mModuleName, const QString &mFilename)
{
    // An empty module name selects the shared data/_main folder; module grp_cat_report reads from
    // data/grp_cat_report under the program folder.
    const QString lFolder = mModuleName.isEmpty() ? QStringLiteral("data/_main") : QStringLiteral("data/") + mModuleName;
    return kz::kzSqlStr()->StartDir(zentriveResolveInFolder(zentriveProgramFolder(), lFolder))->LoadFromFile(mFilename);
}

QString TCommon::UserDatabasePath()
{
    // The path is only built; it is neither checked nor created here.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/zentrive/zentrive.db");
}

// ---- SSH ---------------------------------------------------------------------------------------

void TCommon::GetKeyConnectionForSSHClient(const TzentriveSSHClientPtr &mSSHClient, const QString &mKeyFilename,
                                           const QString &mPassword)
{
    // Passes the program folder along with the key file name and password; zentriveAssignKeyFile
    // does the assignment.
    zentriveAssignKeyFile(mSSHClient, zentriveProgramFolder(), mKeyFilename, mPassword);
}

bool TCommon::ScSSHClient1ServerKeyValidate(const TzentriveSSHClientPtr &mSSHClient)
{
    if (!mSSHClient)
        return false;
    // The client's mutex is held across the session access, so the check does not overlap other
    // code that uses the session under the same lock.
    std::lock_guard lLock(mSSHClient->mutex());
    // Only the Ok state accepts the key; every other host-key state rejects it, as does a null
    // client above.
    return zentriveCheckServerKey(mSSHClient->session(), mSSHClient->KnownHostsPath()) == TzentriveHostKeyState::Ok;
}

// ---- objects -----------------------------------------------------------------------------------

void TCommon::SetPropertyValue(QObject *mInstance, const QString &mPropertyName, const QVariant &mValue)
{
    if (!mInstance)
        return;
    const QMetaObject *lMeta = mInstance->metaObject();
    // Only properties declared in the meta-object are found; the name is looked up as UTF-8.
    const int lIndex = lMeta->indexOfProperty(mPropertyName.toUtf8().constData());
    if (lIndex < 0)
        return; // no dynamic property is created for an unknown name
    // QMetaProperty::write converts the value where it can and returns false otherwise; no error
    // reaches the caller.
    lMeta->property(lIndex).write(mInstance, mValue);
}

} // namespace zentrive
