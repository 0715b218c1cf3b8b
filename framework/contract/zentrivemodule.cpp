/*
 * Holds the compiled parts of the module contract: layout margins, the SQL file paths and table
 * script runner of a module's data holder, and the start-up every module library runs.
 * TzentriveModuleLibraryGuard, placed in each library by ZENTRIVE_MODULE, finds the library's file
 * name with dladdr through LibraryNameOfAddress. It then calls ModuleLibraryInit, which reads the
 * host's ini file and may start TCP logging while holding gLibraryInitLock.
 */
#include "framework/contract/zentrivemodule.h"

#include "Common/base/kzexception.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <dlfcn.h>
#include <mutex>

namespace zentrive {

namespace {

QString programFolder()
{
    return kz::TkzPath::ExecutableDir();
}

// Table and category names end up in file names: plain identifiers only.
void checkIdentifier(const QString &mName)
{
    // The pattern needs at least one character, so an empty name raises too; dots, slashes and
    // spaces are refused before any path is built.
    static const QRegularExpression lIdent(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!lIdent.match(mName).hasMatch())
        kz::kzRaise(QStringLiteral("Ungültiger Tabellenname \"%1\".").arg(mName));
}

QString sqlFile(const QString &mBaseName)
{
    return QDir(programFolder()).absoluteFilePath(QStringLiteral("sql/") + mBaseName + QStringLiteral(".sql"));
}

std::mutex gLibraryInitLock;

} // namespace

void TzentriveLookAndFeel::ApplyTo(QLayout *mLayout) const
{
    if (mLayout)
        mLayout->setContentsMargins(FRootOffsetHorz, FRootOffsetVert, FRootOffsetHorz, FRootOffsetVert);
}

QString TzentriveModuleData::GetCreateSQLForTable(const QString &mCategory, const QString &mTablename) const
{
    checkIdentifier(mCategory);
    checkIdentifier(mTablename);
    // For category "stock" and table "items" this yields <program
    // folder>/sql/stock_create_items.sql.
    return sqlFile(mCategory + QStringLiteral("_create_") + mTablename);
}

bool TzentriveModuleData::TableExists(const QString &mTablename) const
{
    return FTableList.contains(mTablename);
}

void TzentriveModuleData::SaveTable(const QString &mTablename, const TzentriveTable &)
{
    // Without a local connection, or without a script file for the table, the call returns quietly
    // and raises nothing.
    if (!FLocalConnection)
        return;
    checkIdentifier(mTablename);
    QFile lFile(sqlFile(mTablename));
    if (!lFile.exists())
        return;
    if (!lFile.open(QIODevice::ReadOnly))
        kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.").arg(lFile.fileName()));
    const QString lSql = QString::fromUtf8(lFile.readAll());
    QSqlQuery lQuery(FLocalConnection->database());
    // The whole file goes to exec as a single statement, so its text must be something the driver
    // accepts in one call.
    if (!lQuery.exec(lSql))
        kz::kzRaise(QStringLiteral("Fehler beim Speichern der Tabelle \"%1\": %2")
                        .arg(mTablename, lQuery.lastError().text()));
}

QString ModuleLibraryInit(const QString &mLibraryName)
{
    // Serializes start-up, so concurrent calls do not read the ini file or start logging at the
    // same time.
    std::lock_guard lLock(gLibraryInitLock);
    // A plain read of the host's settings file: no per-machine redirection here.
    const QString lIni = kz::kzPath()->AppIniFilename();
    QString lLogHost;
    if (QFileInfo::exists(lIni))
        lLogHost = kz::TkzIniStore::Open(lIni)->ReadString(QStringLiteral("Settings"), QStringLiteral("CodeSiteIP"), QString()).trimmed();
    // An empty or whitespace-only CodeSiteIP leaves network logging off; the trimmed value is
    // returned either way.
    if (!lLogHost.isEmpty())
        kz::TkzCodeSite::InitTcp(lLogHost);
    kz::TkzLog::Send(QStringLiteral("Module: ") + mLibraryName);
    return lLogHost;
}

void ModuleLibraryDone()
{
}

QString LibraryPathOfAddress(const void *mAddress)
{
    Dl_info lInfo{};
    // dladdr returns 0 when the address lies in no loaded object; a null address is refused before
    // the call.
    if (!mAddress || dladdr(mAddress, &lInfo) == 0 || !lInfo.dli_fname)
        return QString();
    return QFile::decodeName(lInfo.dli_fname);
}

QString LibraryNameOfAddress(const void *mAddress)
{
    const QString lPath = LibraryPathOfAddress(mAddress);
    // completeBaseName cuts only the last suffix: "/opt/app/stock.so" gives "stock",
    // "libstock.so.1" gives "libstock.so".
    return lPath.isEmpty() ? QString() : QFileInfo(lPath).completeBaseName();
}

TzentriveModuleLibraryGuard::TzentriveModuleLibraryGuard(const void *mAddressInLibrary)
    : FLibraryName(LibraryNameOfAddress(mAddressInLibrary))
{
    FLogHost = ModuleLibraryInit(FLibraryName);
}

TzentriveModuleLibraryGuard::~TzentriveModuleLibraryGuard()
{
    // The log host is cleared before the unload part runs.
    FLogHost.clear();
    ModuleLibraryDone();
}

} // namespace zentrive
