/*
 * Finds the build's staged program folder and source tree from environment variables and builds
 * file, process and database helpers on them. TempProgramFolder copies the whole staged folder
 * into a fresh temporary directory through copyTree, which creates every folder and copies each
 * file with copyFile. createZentriveDb creates an empty database file with owner-only mode and
 * then pipes the schema into the sqlite3 program through runProgram. peerEnv reads the KEY=VALUE
 * file that a peer fixture left in the peers folder, and raisedMessage turns a kz::EkzException
 * into its message.
 */
#include "tests/support/testsupport.h"

#include "Common/base/kzexception.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

#include <filesystem>

namespace zt::test {

QString binDir() { return QString::fromLocal8Bit(qgetenv("ZT_BIN_DIR")); }
QString sourceDir() { return QString::fromLocal8Bit(qgetenv("ZT_SOURCE_DIR")); }

QMap<QString, QString> peerEnv(const QString &mName)
{
    QMap<QString, QString> lResult;
    QFile lFile(QString::fromLocal8Bit(qgetenv("ZT_PEERS_DIR")) + "/" + mName + ".env");
    if (!lFile.open(QIODevice::ReadOnly | QIODevice::Text))
        return lResult;
    QTextStream lIn(&lFile);
    while (!lIn.atEnd()) {
        const QString lLine = lIn.readLine();
        const int lEq = lLine.indexOf('=');
        if (lEq > 0)
            lResult.insert(lLine.left(lEq).trimmed(), lLine.mid(lEq + 1).trimmed());
    }
    return lResult;
}

bool copyFile(const QString &mFrom, const QString &mTo)
{
    // The error_code overload reports failure through its return value instead of throwing, and
    // with the default options an existing target counts as a failure.
    std::error_code lError;
    return std::filesystem::copy_file(QFile::encodeName(mFrom).toStdString(), QFile::encodeName(mTo).toStdString(),
                                      lError);
}

bool copyTree(const QString &mFrom, const QString &mTo)
{
    QDir lFrom(mFrom);
    if (!lFrom.exists())
        return false;
    QDir().mkpath(mTo);
    // Hidden is needed so dot files are copied as well.
    QDirIterator lIt(mFrom, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (lIt.hasNext()) {
        const QString lPath = lIt.next();
        const QString lRel = lFrom.relativeFilePath(lPath);
        const QFileInfo lInfo(lPath);
        if (lInfo.isDir()) {
            QDir().mkpath(mTo + "/" + lRel);
        } else {
            QDir().mkpath(QFileInfo(mTo + "/" + lRel).path());
            // The old file is removed first because copyFile refuses an existing target.
            QFile::remove(mTo + "/" + lRel);
            if (!copyFile(lPath, mTo + "/" + lRel))
                return false;
        }
    }
    return true;
}

TempProgramFolder::TempProgramFolder()
{
    copyTree(binDir(), FDir.path());
}

QString runProgram(const QString &mProgram, const QStringList &mArgs, int *mExitCode, const QByteArray &mStdin,
                   int mTimeoutMs)
{
    QProcess lProc;
    lProc.start(mProgram, mArgs);
    if (!lProc.waitForStarted(10000)) {
        if (mExitCode)
            *mExitCode = -1;
        return {};
    }
    if (!mStdin.isEmpty())
        lProc.write(mStdin);
    // Closing the write channel gives the program end of input, so a program that reads standard
    // input, such as sqlite3, can finish.
    lProc.closeWriteChannel();
    lProc.waitForFinished(mTimeoutMs);
    if (mExitCode)
        *mExitCode = lProc.exitStatus() == QProcess::NormalExit ? lProc.exitCode() : -1;
    return QString::fromUtf8(lProc.readAllStandardOutput());
}

QString createZentriveDb(const QString &mPath)
{
    QFile lSchema(sourceDir() + "/host/schema/zentrive.sql");
    if (!lSchema.open(QIODevice::ReadOnly))
        return "schema: " + lSchema.errorString();
    QFile::remove(mPath);
    QFile lDb(mPath);
    // NewOnly with permissions creates the file with owner-only mode from the start; the remove
    // above is needed because NewOnly fails on an existing file.
    if (!lDb.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return mPath + ": " + lDb.errorString();
    lDb.close();
    int lExit = -1;
    // The schema text is fed to sqlite3 as standard input.
    runProgram("sqlite3", {mPath}, &lExit, lSchema.readAll());
    return lExit == 0 ? QString() : QStringLiteral("sqlite3 ended with %1").arg(lExit);
}

QString raisedMessage(const std::function<void()> &mProc)
{
    try {
        mProc();
    } catch (const kz::EkzException &e) {
        return e.message();
    }
    return {};
}

} // namespace zt::test
