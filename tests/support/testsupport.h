// Helpers for tests: the staged program folder, temporary copies of it, peer settings.
#pragma once

#include <QString>
#include <QMap>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace zt::test {

// The staged program folder of the build (build/bin).
QString binDir();
// The source tree.
QString sourceDir();

// Settings that a peer fixture wrote to <build>/peers/<name>.env (KEY=VALUE lines).
// Empty when the peer is not running.
QMap<QString, QString> peerEnv(const QString &mName);

// A copy of the staged program folder in a temporary directory (removed with the object).
class TempProgramFolder
{
public:
    TempProgramFolder();
    QString path() const { return FDir.path(); }
    QString file(const QString &mRelative) const { return FDir.path() + "/" + mRelative; }
    bool isValid() const { return FDir.isValid(); }

private:
    QTemporaryDir FDir;
};

// Copies a file with its mode bits, as QFile::copy but without syncing it to disk (a test's
// copies are thrown away; the sync of a whole program folder costs more than most tests).
// False when the target exists or the copy fails.
bool copyFile(const QString &mFrom, const QString &mTo);

// Copies a folder tree (files and sub-folders).
bool copyTree(const QString &mFrom, const QString &mTo);

// Creates mPath from the shipped schema (host/schema/zentrive.sql), mode 0600 from the
// first byte as the installation makes it; an existing file is replaced. Empty on success,
// else what went wrong.
QString createZentriveDb(const QString &mPath);

// Runs a program and returns its standard output; fills mExitCode when given.
QString runProgram(const QString &mProgram, const QStringList &mArgs, int *mExitCode = nullptr,
                   const QByteArray &mStdin = {}, int mTimeoutMs = 60000);

// The message of the kz::EkzException that mProc raises; empty when it raises none.
QString raisedMessage(const std::function<void()> &mProc);

} // namespace zt::test
