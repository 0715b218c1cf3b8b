// Shared by the SSH and connection tests: the sshd peer, key files in a program folder,
// PuTTY keys made with puttygen.
#pragma once

#include "tests/support/testsupport.h"

#include <QMap>
#include <QString>

namespace zt::test {

struct SshPeer
{
    QString host, user, key, keyRsa, keyEcdsa, knownHosts, hostKeyPub;
    int port = 0;
    bool valid() const { return port > 0; }
};
SshPeer sshPeer();

// Text of a file ("" when missing).
QByteArray readFile(const QString &mPath);
void writeFile(const QString &mPath, const QByteArray &mData);

// puttygen: mKey (OpenSSH, no pass phrase) to a .ppk of mVersion (2 or 3), encrypted when
// mPassphrase is not empty. Returns false when puttygen fails.
bool makePpk(const QString &mKey, const QString &mPpk, int mVersion, const QString &mPassphrase);
// ssh-keygen: a copy of mKey with a pass phrase.
bool makeEncryptedKey(const QString &mKey, const QString &mTarget, const QString &mPassphrase);
// The public key ("type base64") that ssh-keygen derives from a private key file.
QString publicKeyOf(const QString &mPrivateKeyFile);

// Settings-row JSON for an SSH row and a database row.
QString sshRowJson(const QString &mAlias, const QString &mHost, int mPort, const QString &mUser,
                   const QString &mPassword, const QString &mKeyName);

} // namespace zt::test
