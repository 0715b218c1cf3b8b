/*
 * Builds the pieces campus module tests share. A MySQL connection to the campus fixture's database
 * is made from its environment. A copy of the program folder gets a fresh zentrive.db, which is
 * registered as the host database, and optionally a "db:mysql:p7:test" row. Modules are loaded
 * from that folder's moduledir through their export, and each gets this registry. A TCampusTestBed
 * redirects the program directory while it lives and clears both the registry and the redirect
 * when destroyed.
 */
#include "tests/support/campustestbed.h"

#include "Common/base/kzexception.h"
#include "framework/base/zentriveconstants.h"
#include "Common/data/kzsqlquery.h"
#include "Common/path/kzpath.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace zt::test {

QMap<QString, QString> campusEnv()
{
    return peerEnv(QStringLiteral("campusdb"));
}

// The connection is only described here, not opened. An empty mDatabase falls back to the
// fixture's DATABASE value, so campusConnection() targets the default test database and
// campusConnection("x") targets database x on the same server.
kz::TkzConnectionPtr campusConnection(const QString &mDatabase)
{
    const auto lEnv = campusEnv();
    kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("MySQL");
    c->Server = lEnv.value(QStringLiteral("HOST"));
    c->Port = lEnv.value(QStringLiteral("PORT")).toInt();
    c->Username = lEnv.value(QStringLiteral("USER"));
    c->Password = lEnv.value(QStringLiteral("PASSWORD"));
    c->Database = mDatabase.isEmpty() ? lEnv.value(QStringLiteral("DATABASE")) : mDatabase;
    return c;
}

zentrive::IzentriveConnectionPtr campusHolder(const QString &mCaption, const kz::TkzConnectionPtr &mConnection)
{
    zentrive::IzentriveConnectionPtr h = zentrive::zentriveConnection();
    h->Caption(mCaption)->ConnType(zentrive::ctDB)->Connection(mConnection);
    return h;
}

// Connects on first use, so connections from campusConnection() can be passed straight in. A
// failed statement raises with the driver's error text rather than returning a status.
void campusExec(const kz::TkzConnectionPtr &mConnection, const QString &mSql)
{
    if (!mConnection->Connected())
        mConnection->Connect();
    QSqlQuery q(mConnection->database());
    if (!q.exec(mSql))
        kz::kzRaise(q.lastError().text());
}

// Order matters: the program directory must point at FFolder before zentrive.db and data/_main are
// created, so that paths the code under test derives from it land in this copy.
TCampusTestBed::TCampusTestBed(bool mWithP7)
{
    kz::TkzPath::SetProgramDirForTests(FFolder.path());
    if (const QString lError = createZentriveDb(FFolder.file(QStringLiteral("zentrive.db"))); !lError.isEmpty())
        kz::kzRaise(lError);
    QDir().mkpath(FFolder.file(QStringLiteral("data/_main")));
    // The target is removed before the copy so the shipped SQL file is what ends up there.
    QFile::remove(FFolder.file(QStringLiteral("data/_main/ActiveConnectionStrByIndex.sql")));
    zt::test::copyFile(sourceDir() + QStringLiteral("/host/data/_main/ActiveConnectionStrByIndex.sql"),
                       FFolder.file(QStringLiteral("data/_main/ActiveConnectionStrByIndex.sql")));
    // The SQLite host database is registered unconnected; whoever uses it connects it.
    FZentrive = kz::TkzConnection::Create();
    FZentrive->ProviderName = QStringLiteral("SQLite");
    FZentrive->Database = FFolder.file(QStringLiteral("zentrive.db"));
    FRegistry = zentrive::zentriveConnections();
    FRegistry->Add(zentrive::zentriveHostDatabaseKey(), campusHolder(zentrive::zentriveHostDatabaseKey(), FZentrive));
    if (mWithP7)
        AddP7(QStringLiteral("db:mysql:p7:test"), campusConnection());
}

// Clearing the registry drops every holder added here, and the empty program directory undoes the
// redirect set in the constructor.
TCampusTestBed::~TCampusTestBed()
{
    FRegistry->Clear();
    kz::TkzPath::SetProgramDirForTests(QString());
}

void TCampusTestBed::AddP7(const QString &mShort, const kz::TkzConnectionPtr &mConnection)
{
    // FNextRow gives each added row a distinct id starting at 1. mShort is written as both short
    // and caption, with empty JSON data and active 1.
    kz::TkzSqlQuery::ExecSQL(FZentrive,
                             QStringLiteral("INSERT INTO settings (id, short, caption, settingstype, data, active) "
                                            "VALUES (:id, :short, :short, 'db', '{}', 1)"),
                             {{QStringLiteral("id"), FNextRow++}, {QStringLiteral("short"), mShort}});
    FRegistry->Add(mShort, campusHolder(mShort, mConnection));
}

// Resolves moduledir/<name>.so inside the test folder. A load failure raises with the loader's
// message, and a missing export raises before the library is kept.
zentrive::IzentriveModulePtr TCampusTestBed::Load(const QString &mName)
{
    auto lLib = std::make_shared<QLibrary>(FFolder.file(QStringLiteral("moduledir/") + mName + QStringLiteral(".so")));
    if (!lLib->load())
        kz::kzRaise(lLib->errorString());
    auto lCreate = reinterpret_cast<zentrive::TCreateZentriveModule>(lLib->resolve(zentrive::ZENTRIVE_EXPORT_NAME));
    if (!lCreate)
        kz::kzRaise(QStringLiteral("Export fehlt"));
    FLibraries << lLib; // stays loaded for the test's lifetime
    // The created module sees the same registry as the test bed, including the host database and
    // any "db:mysql:p7:test" holder.
    zentrive::IzentriveModulePtr lModule(lCreate());
    lModule->SetConnections(FRegistry);
    return lModule;
}

} // namespace zt::test
