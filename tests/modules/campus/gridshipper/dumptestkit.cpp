/*
 * Helpers that check the dump writer from outside, using the stock mariadb command-line client and
 * Python's zipfile. Each database helper reads the campus server settings from campusEnv().
 * mariadbClient is the one place that starts the client. mariadbExec wraps it for SQL and adds a
 * test expectation. recreateDatabase, checksumOf and rowsOf build their statements on mariadbExec,
 * passing every name through gridshipper::QuoteIdentifier. zipEntries and filesIn read results off
 * disk as plain text lists, so tests can compare them with EXPECT_EQ.
 */
#include "tests/modules/campus/gridshipper/dumptestkit.h"
#include "tests/modules/campus/consentmail/campustestbed.h"

#include "modules/campus/gridshipper/tabledump.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zt::test {

gridshipper::TDumpLogin campusLogin(const QString &mDatabase)
{
    // An empty mDatabase falls back to the DATABASE setting. A PORT that is not a number becomes 0
    // through toInt().
    const auto lEnv = campusEnv();
    gridshipper::TDumpLogin l;
    l.Host = lEnv.value(QStringLiteral("HOST"));
    l.Port = lEnv.value(QStringLiteral("PORT")).toInt();
    l.User = lEnv.value(QStringLiteral("USER"));
    l.Password = lEnv.value(QStringLiteral("PASSWORD"));
    l.Database = mDatabase.isEmpty() ? lEnv.value(QStringLiteral("DATABASE")) : mDatabase;
    return l;
}

TClientRun mariadbClient(const QStringList &mArgs, const QByteArray &mStdin)
{
    // The option file lives in lDir and is deleted when lDir goes out of scope at return, after
    // the client has finished or failed to start.
    const auto lEnv = campusEnv();
    QTemporaryDir lDir;
    const QString lOptions = lDir.filePath(QStringLiteral("client.cnf"));
    QFile f(lOptions);
    f.open(QIODevice::WriteOnly);
    // Owner-only permissions are set before the password is written, so the file never holds the
    // password while it is readable by others. The password also stays off the process command
    // line.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QStringLiteral("[client]\nhost=%1\nport=%2\nuser=%3\npassword=%4\ndefault-character-set=utf8mb4\n")
                .arg(lEnv.value("HOST"), lEnv.value("PORT"), lEnv.value("USER"), lEnv.value("PASSWORD"))
                .toUtf8());
    f.close();
    QProcess p;
    // Merged channels make Output hold the client's error messages together with its results, in
    // one readAll().
    p.setProcessChannelMode(QProcess::MergedChannels);
    // --defaults-extra-file must come before the caller's arguments, because the client only
    // accepts it as its first option.
    p.start(QStringLiteral("mariadb"), QStringList{QStringLiteral("--defaults-extra-file=") + lOptions} + mArgs);
    TClientRun r;
    // If the client does not start within 10 s, the result keeps Exit = -1 and an empty Output.
    if (!p.waitForStarted(10000))
        return r;
    p.write(mStdin);
    // Closing stdin gives the client end-of-file, so it stops after the last statement instead of
    // waiting for more input.
    p.closeWriteChannel();
    // The wait is up to five minutes, to allow for large restores. A crash is reported as Exit -1
    // rather than the meaningless exit code.
    p.waitForFinished(300000);
    r.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Output = QString::fromUtf8(p.readAll());
    return r;
}

QString mariadbExec(const QString &mDatabase, const QString &mSql)
{
    const TClientRun r = mariadbClient({QStringLiteral("--batch"), QStringLiteral("--skip-column-names"), mDatabase},
                                       mSql.toUtf8());
    // EXPECT rather than ASSERT: the test goes on, and callers still receive the client's output.
    EXPECT_EQ(r.Exit, 0) << r.Output.toStdString() << "\nSQL: " << mSql.toStdString();
    return r.Output;
}

void recreateDatabase(const QString &mDatabase)
{
    // QString::arg replaces both %1 placeholders with the same quoted name. No database is passed
    // to the client because the statements name it themselves.
    mariadbExec(QString(), QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1 CHARACTER SET utf8mb4 "
                                          "COLLATE utf8mb4_unicode_ci;")
                               .arg(gridshipper::QuoteIdentifier(mDatabase)));
}

QString checksumOf(const QString &mDatabase, const QString &mTable)
{
    const QString lOut = mariadbExec(mDatabase, QStringLiteral("CHECKSUM TABLE %1 EXTENDED;").arg(gridshipper::QuoteIdentifier(mTable)));
    // "<db>.<table>\t<checksum>": the value only.
    return lOut.section(QLatin1Char('\t'), -1).trimmed();
}

QString rowsOf(const QString &mDatabase, const QString &mTable)
{
    // ORDER BY 1 sorts by the first column. --batch prints tab-separated values, and
    // --skip-column-names drops the header line.
    return mariadbExec(mDatabase, QStringLiteral("SELECT * FROM %1 ORDER BY 1;").arg(gridshipper::QuoteIdentifier(mTable)));
}

QStringList zipEntries(const QString &mArchive)
{
    // testzip() returns only the first entry whose CRC fails, so at most one line is marked BAD.
    // The other lines show the entry's first text line, decoded as UTF-8.
    const char *lScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    for i in z.infolist():
        first = z.read(i.filename).split(b"\n", 1)[0].decode("utf-8")
        print(i.filename, i.compress_type, "BAD" if bad == i.filename else first)
)PY";
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(lScript), mArchive});
    p.waitForFinished(60000);
    const QString lOut = QString::fromUtf8(p.readAll()).trimmed();
    // On failure the result is a single "ERROR …" entry carrying Python's output, so a comparison
    // in a test shows the traceback.
    if (p.exitCode() != 0)
        return {QStringLiteral("ERROR ") + lOut};
    return lOut.isEmpty() ? QStringList() : lOut.split(QLatin1Char('\n'));
}

QStringList filesIn(const QString &mFolder)
{
    // Folders and hidden files are included so that stray leftovers show up too. The list is
    // sorted for a stable comparison.
    QStringList l = QDir(mFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    l.sort();
    return l;
}

} // namespace zt::test
