/*
 * Prepares a throwaway host program folder and the objects the host window needs. The constructor
 * empties moduledir, creates zentrive.db, copies every shipped *.sql from the source tree and
 * points the host at the folder. It routes window errors into FErrors, connects the database,
 * registers it and wraps the registry in TRegistryServices. It then leaves only category 1 "Tests"
 * in the module tables. The main window is made lazily on first Main() and is destroyed first in
 * the destructor, before the services it was given.
 */
#include "tests/support/hostfixture.h"

#include "Common/base/kzexception.h"
#include "framework/base/zentriveconstants.h"
#include "host/programfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

namespace zt::test {

THostFixture::THostFixture()
{
    // Only the libraries a test installs.
    QDir(File(QStringLiteral("moduledir"))).removeRecursively();
    QDir().mkpath(File(QStringLiteral("moduledir")));
    QDir().mkpath(File(QStringLiteral("data/_main")));
    if (const QString lError = createZentriveDb(File(QStringLiteral("zentrive.db"))); !lError.isEmpty())
        kz::kzRaise(lError);
    // The tree's SQL files as the program ships them.
    const QDir lMainSql(sourceDir() + QStringLiteral("/host/data/_main"));
    // Each file is removed before the copy, so the copy holds the tree's current version of each
    // *.sql.
    for (const QString &lName : lMainSql.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        QFile::remove(File(QStringLiteral("data/_main/") + lName));
        zt::test::copyFile(lMainSql.absoluteFilePath(lName), File(QStringLiteral("data/_main/") + lName));
    }
    zentrive::host::SetHostProgramFolder(Folder());
    // Errors the window would show in a message box are collected instead.
    zentrive::host::TformMain::ErrorSink() = [this](const QString &mMessage) { FErrors << mMessage; };

    FDb = kz::TkzConnection::Create();
    FDb->ProviderName = QStringLiteral("SQLite");
    FDb->Database = File(QStringLiteral("zentrive.db"));
    FDb->Connect();
    FRegistry = zentrive::zentriveConnections();
    FRegistry->Add(zentrive::zentriveHostDatabaseKey(),
                   zentrive::zentriveConnection()->Caption(zentrive::zentriveHostDatabaseKey())->ConnType(zentrive::ctDB)->Connection(FDb));
    FServices = std::make_unique<zentrive::host::TRegistryServices>(
        FRegistry, std::make_shared<QMap<QString, zentrive::TzentriveTable>>());
    // modules, categories and modulegroups are cleared, so only rows a test adds, plus category 1,
    // exist.
    Exec(QStringLiteral("DELETE FROM modules"));
    Exec(QStringLiteral("DELETE FROM categories"));
    Exec(QStringLiteral("DELETE FROM modulegroups"));
    Exec(QStringLiteral("INSERT INTO categories (id, caption, active) VALUES (1, 'Tests', 1)"));
}

THostFixture::~THostFixture()
{
    // FMain holds a raw pointer to FServices, so the window must go first. Resetting the services,
    // registry and database in the reverse order of their creation follows.
    FMain.reset();
    FServices.reset();
    FRegistry.reset();
    FDb.reset();
    zentrive::host::SetHostProgramFolder(QString());
    zentrive::host::TformMain::ErrorSink() = nullptr;
}

void THostFixture::Exec(const QString &mSql)
{
    QSqlQuery lQuery(FDb->database());
    if (!lQuery.exec(mSql))
        kz::kzRaise(mSql + QStringLiteral(": ") + lQuery.lastError().text());
}

int THostFixture::Count(const QString &mSql)
{
    QSqlQuery lQuery(FDb->database());
    // Only the first column of the first row is returned. A query that fails or yields no row
    // raises with the SQL and the driver's error.
    if (!lQuery.exec(mSql) || !lQuery.next())
        kz::kzRaise(mSql + QStringLiteral(": ") + lQuery.lastError().text());
    return lQuery.value(0).toInt();
}

void THostFixture::AddModule(int mID, const QString &mFilename, int mCatID, int mActive, const QString &mCaption)
{
    QSqlQuery lQuery(FDb->database());
    lQuery.prepare(QStringLiteral("INSERT INTO modules (id, catid, moduletype, filename, caption, active) "
                                  "VALUES (:id, :catid, 1, :filename, :caption, :active)"));
    lQuery.bindValue(QStringLiteral(":id"), mID);
    lQuery.bindValue(QStringLiteral(":catid"), mCatID);
    lQuery.bindValue(QStringLiteral(":filename"), mFilename);
    lQuery.bindValue(QStringLiteral(":caption"), mCaption);
    lQuery.bindValue(QStringLiteral(":active"), mActive);
    if (!lQuery.exec())
        kz::kzRaise(lQuery.lastError().text());
}

void THostFixture::InstallLibrary(const QString &mName)
{
    const QString lTarget = File(QStringLiteral("moduledir/") + mName + QStringLiteral(".so"));
    QFile::remove(lTarget);
    // Test libraries come from the testmodules folder next to the binaries, not from the build's
    // moduledir.
    if (!zt::test::copyFile(TestModulesDir() + QLatin1Char('/') + mName + QStringLiteral(".so"), lTarget))
        kz::kzRaise(QStringLiteral("Testbibliothek fehlt: ") + mName);
}

zentrive::host::TformMain &THostFixture::Main()
{
    // The window is built on first use with the fixture's services. After ResetMain the next call
    // builds a fresh one.
    if (!FMain)
        FMain = std::make_unique<zentrive::host::TformMain>(FServices.get());
    return *FMain;
}

void THostFixture::ResetMain()
{
    FMain.reset();
}

QString THostFixture::TestModulesDir()
{
    return QDir(binDir() + QStringLiteral("/../testmodules")).absolutePath();
}

bool THostFixture::LibraryMapped(const QString &mFileName)
{
    QFile lMaps(QStringLiteral("/proc/self/maps"));
    if (!lMaps.open(QIODevice::ReadOnly))
        return false;
    // This is a substring test on "/" + mFileName, so "a.so" matches any mapped path containing
    // "/a.so". An unreadable maps file yields false.
    return lMaps.readAll().contains(("/" + mFileName).toUtf8());
}

QJsonObject ModuleState(const zentrive::IzentriveModulePtr &mModule)
{
    // Text that is not a JSON object yields an empty QJsonObject rather than an error.
    return QJsonDocument::fromJson(mModule->CurrentConfigToJson().toUtf8()).object();
}

} // namespace zt::test
