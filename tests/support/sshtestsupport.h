// Shared by the SSH and connection tests: the sshd peer, key files in a program folder,
// PuTTY keys made with puttygen.
#pragma once

#include "tests/support/testsupport.h"

#include "framework/connection/zentriveconnection.h"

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

// Into the program folder mFolder: the peer's known_hosts as keys/known_hosts and its client
// key with the pass phrase mPassphrase as keys/<mKeyName>.key. False when the key cannot be made.
bool writePeerKeys(const QString &mFolder, const SshPeer &mSsh, const QString &mKeyName, const QString &mPassphrase);
// The keys above (key "zttest") and the peer's SSH row mAlias with them in mRegistry, for
// database rows that run through the tunnel. False when the key cannot be made (no row then).
bool addPeerTunnel(const zentrive::TzentriveConnections &mRegistry, const QString &mFolder, const QString &mAlias,
                   const SshPeer &mSsh, const QString &mPassphrase);

} // namespace zt::test
