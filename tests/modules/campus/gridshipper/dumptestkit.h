// What the gridshipper tests share: the mariadb client on the campus test server (restores,
// checksums), the login of the dump writer, and zip archives read back by Python's zipfile.
#pragma once

#include "modules/campus/gridshipper/tabledump.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable strings in test failures.
inline void PrintTo(const QString &mText, std::ostream *mOut)
{
    *mOut << '"' << mText.toStdString() << '"';
}

namespace zt::test {

struct TClientRun
{
    int Exit = -1;
    QString Output; // standard output and error
};

// The campus server's settings as the dump writer takes them (mDatabase: another database).
gridshipper::TDumpLogin campusLogin(const QString &mDatabase = QString());
// Runs the mariadb client on the campus server (password through a 0600 option file).
TClientRun mariadbClient(const QStringList &mArgs, const QByteArray &mStdin = {});
// Runs SQL in a database; fails the test with the client's output on error.
QString mariadbExec(const QString &mDatabase, const QString &mSql);
// A fresh, empty database.
void recreateDatabase(const QString &mDatabase);
// CHECKSUM TABLE of one table (quoted here).
QString checksumOf(const QString &mDatabase, const QString &mTable);
// Every row of a table or view, ordered by all columns, as the client prints them.
QString rowsOf(const QString &mDatabase, const QString &mTable);
// Entries of a zip archive read with Python's zipfile: "name method firstline" per entry,
// "BAD" when its CRC check fails.
QStringList zipEntries(const QString &mArchive);
// File names in a folder, sorted.
QStringList filesIn(const QString &mFolder);

} // namespace zt::test
