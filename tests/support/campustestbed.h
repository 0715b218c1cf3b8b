// What the campus module tests share: a program folder copy with zentrive.db, a registry with
// the host database and an active "db:mysql:p7:test" row on the campus test database, and the
// module loaded from moduledir through its export.
#pragma once

#include "framework/connection/zentriveconnection.h"
#include "framework/contract/zentrivemodule.h"
#include "tests/support/testsupport.h"

#include <QLibrary>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace zt::test {

// Settings of the campus database fixture (empty when it is not running).
QMap<QString, QString> campusEnv();
// An unconnected MySQL connection to a database of the campus fixture's server.
kz::TkzConnectionPtr campusConnection(const QString &mDatabase = QString());
// A database holder as the registry keeps it.
zentrive::IzentriveConnectionPtr campusHolder(const QString &mCaption, const kz::TkzConnectionPtr &mConnection);
// Runs SQL on a connection (raises on error).
void campusExec(const kz::TkzConnectionPtr &mConnection, const QString &mSql);

// Tests on the campus database: they fail at once when its fixture did not start.
class TCampusDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (campusEnv().isEmpty())
            GTEST_FAIL() << "campus database fixture missing";
    }
};

class TCampusTestBed
{
public:
    // mWithP7: register the campus database as active "db:mysql:p7:test".
    explicit TCampusTestBed(bool mWithP7 = true);
    ~TCampusTestBed();
    QString Folder() const { return FFolder.path(); }
    zentrive::TzentriveConnections Registry() const { return FRegistry; }
    kz::TkzConnectionPtr Zentrive() const { return FZentrive; }
    // Loads moduledir/<name>.so and calls its export; raises with the loader's error.
    zentrive::IzentriveModulePtr Load(const QString &mName);
    // Registers an active settings row and its holder.
    void AddP7(const QString &mShort, const kz::TkzConnectionPtr &mConnection);

private:
    TempProgramFolder FFolder;
    kz::TkzConnectionPtr FZentrive;
    zentrive::TzentriveConnections FRegistry;
    QList<std::shared_ptr<QLibrary>> FLibraries;
    int FNextRow = 1;
};

} // namespace zt::test
