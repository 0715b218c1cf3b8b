/*
 * Prepares SSH material for tests from the sshd peer's environment. sshPeer reads its settings,
 * and the key helpers run ssh-keygen or puttygen and judge success by exit code and resulting
 * file. addPeerTunnel writes known_hosts and a passphrase-encrypted key into a folder's keys
 * directory, then registers an SSH connection row built by sshRowJson.
 */
#include "tests/support/sshtestsupport.h"

#include "framework/helpers/tcommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace zt::test {

SshPeer sshPeer()
{
    const auto e = peerEnv("sshd");
    SshPeer p;
    p.host = e.value("HOST");
    p.port = e.value("PORT").toInt();
    p.user = e.value("USER");
    p.key = e.value("KEY");
    p.keyRsa = e.value("KEY_RSA");
    p.keyEcdsa = e.value("KEY_ECDSA");
    p.knownHosts = e.value("KNOWN_HOSTS");
    p.hostKeyPub = e.value("HOSTKEY_PUB");
    return p;
}

QByteArray readFile(const QString &mPath)
{
    QFile f(mPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &mPath, const QByteArray &mData)
{
    // The parent folder is created first so nested key paths work. Owner-only permissions are set
    // after closing, whether or not the open succeeded.
    QDir().mkpath(QFileInfo(mPath).absolutePath());
    QFile f(mPath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(mData);
    f.close();
    QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool makePpk(const QString &mKey, const QString &mPpk, int mVersion, const QString &mPassphrase)
{
    QTemporaryDir lTmp;
    QStringList lArgs{mKey, "-O", "private", "-o", mPpk, "--ppk-param", QStringLiteral("version=%1").arg(mVersion)};
    // The passphrase goes to puttygen through a file in lTmp, which lives until the function
    // returns. Version 3 files additionally get passes=2.
    if (!mPassphrase.isEmpty()) {
        writeFile(lTmp.filePath("pass"), mPassphrase.toUtf8());
        lArgs << "--new-passphrase" << lTmp.filePath("pass");
        if (mVersion == 3)
            lArgs << "--ppk-param" << "passes=2";
    }
    int lRc = -1;
    runProgram("puttygen", lArgs, &lRc);
    return lRc == 0 && QFileInfo(mPpk).isFile();
}

bool makeEncryptedKey(const QString &mKey, const QString &mTarget, const QString &mPassphrase)
{
    QFile::remove(mTarget);
    if (!zt::test::copyFile(mKey, mTarget))
        return false;
    QFile::setPermissions(mTarget, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    int lRc = -1;
    // -P "" means the source key must have no passphrase yet. -N sets the new one in place, on the
    // copy only.
    runProgram("ssh-keygen", {"-q", "-p", "-P", "", "-N", mPassphrase, "-f", mTarget}, &lRc);
    return lRc == 0;
}

QString publicKeyOf(const QString &mPrivateKeyFile)
{
    int lRc = -1;
    const QString lOut = runProgram("ssh-keygen", {"-y", "-P", "", "-f", mPrivateKeyFile}, &lRc);
    if (lRc != 0)
        return {};
    // Keeps the first two space-separated fields of the public key line, the key type and its
    // base64 data, and drops any trailing comment.
    return lOut.trimmed().section(' ', 0, 1);
}

QString sshRowJson(const QString &mAlias, const QString &mHost, int mPort, const QString &mUser,
                   const QString &mPassword, const QString &mKeyName)
{
    QJsonObject o;
    o["alias"] = mAlias;
    o["caption"] = "Test-SSH";
    o["host"] = mHost;
    // The port is stored as a string, the same way the database rows in these tests carry it.
    o["port"] = QString::number(mPort);
    o["username"] = mUser;
    o["password"] = mPassword;
    o["privatekeyfile"] = mKeyName;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool writePeerKeys(const QString &mFolder, const SshPeer &mSsh, const QString &mKeyName, const QString &mPassphrase)
{
    QDir().mkpath(mFolder + "/keys");
    writeFile(mFolder + "/keys/known_hosts", readFile(mSsh.knownHosts));
    return makeEncryptedKey(mSsh.key, mFolder + "/keys/" + mKeyName + ".key", mPassphrase);
}

bool addPeerTunnel(const zentrive::TzentriveConnections &mRegistry, const QString &mFolder, const QString &mAlias,
                   const SshPeer &mSsh, const QString &mPassphrase)
{
    // The key name zttest is fixed, so the SSH row and keys/zttest.key always agree.
    if (!writePeerKeys(mFolder, mSsh, "zttest", mPassphrase))
        return false;
    zentrive::TCommon::CreateSSHConnectionAndAdd(mRegistry, nullptr, mAlias,
                                                 sshRowJson(mAlias, mSsh.host, mSsh.port, mSsh.user, mPassphrase, "zttest"));
    return true;
}

} // namespace zt::test
