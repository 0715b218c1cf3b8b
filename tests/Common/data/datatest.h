// Shared pieces of the data-layer tests: temporary SQLite files, the test MariaDB and the
// command-line clients used to cross-check what reached the database.
#pragma once

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

namespace zt::test::data {

// The message of the EkzException that f raises; empty when it raises none.
inline QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const kz::EkzException &e) {
        return e.message();
    }
    return QString();
}

// sqlite3 <file> <sql>; output trimmed.
inline QString sqlite3(const QString &mFile, const QString &mSql, int *mExit = nullptr)
{
    return runProgram("sqlite3", {mFile, mSql}, mExit).trimmed();
}

inline kz::TkzConnectionPtr sqliteConnection(const QString &mFile)
{
    auto c = kz::TkzConnection::Create();
    c->ProviderName = "SQLite";
    c->Database = mFile;
    c->Connect();
    return c;
}

// The test MariaDB with a database of its own (dropped with the object).
class TestMariaDB
{
public:
    TestMariaDB()
    {
        FEnv = peerEnv("mariadb");
        if (FEnv.isEmpty())
            return;
        FDatabase = "zt_" + QUuid::createUuid().toString(QUuid::Id128).left(12);
        FOptions = FDir.filePath("client.cnf");
        QFile f(FOptions);
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\n")
                    .arg(FEnv["HOST"], FEnv["PORT"], FEnv["USER"], FEnv["PASSWORD"])
                    .toUtf8());
        f.close();
        int lExit = 0;
        client("CREATE DATABASE `" + FDatabase + "` CHARACTER SET utf8mb4", QString(), &lExit);
        FOk = lExit == 0;
    }
    ~TestMariaDB()
    {
        if (FOk)
            client("DROP DATABASE `" + FDatabase + "`", QString());
    }
    bool ok() const { return FOk; }
    QString database() const { return FDatabase; }

    kz::TkzConnectionPtr connection() const
    {
        auto c = kz::TkzConnection::Create();
        c->ProviderName = "MySQL";
        c->Server = FEnv["HOST"];
        c->Port = FEnv["PORT"].toInt();
        c->Username = FEnv["USER"];
        c->Password = FEnv["PASSWORD"];
        c->Database = FDatabase;
        c->Connect();
        return c;
    }

    // The mariadb client (a second connection): --batch output, trimmed.
    QString client(const QString &mSql, const QString &mDb = QStringLiteral("*"), int *mExit = nullptr) const
    {
        QStringList a{"--defaults-file=" + FOptions, "--batch", "--skip-column-names"};
        const QString d = mDb == "*" ? FDatabase : mDb;
        if (!d.isEmpty())
            a << d;
        a << "-e" << mSql;
        return runProgram("mariadb", a, mExit).trimmed();
    }
    QString optionsFile() const { return FOptions; }

private:
    QMap<QString, QString> FEnv;
    QTemporaryDir FDir;
    QString FOptions;
    QString FDatabase;
    bool FOk = false;
};

} // namespace zt::test::data
