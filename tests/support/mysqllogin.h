// Login checks that both MySQL connection paths share (the Qt driver behind TkzConnection and
// gridshipper's dump connection): each suite runs them with its own connect. The stand-in
// shows what a login sent; the sshd and MariaDB peers carry the tunnelled and the real logins.
#pragma once

#include "tests/support/mysqlstandin.h"
#include "tests/support/sshtestsupport.h"

#include "Common/dbconn/kzconnection.h"
#include "framework/connection/zentriveconnection.h"

#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace zt::test {

// Logs in with the settings of mConnection on one path; raises kz::EkzException on failure.
using TMySQLConnectPath = std::function<void(kz::TkzConnection &mConnection)>;

class TMySQLLoginTest : public TMySQLStandinTest
{
protected:
    void TearDown() override;

    // A connection to the stand-in's listener, database "zt".
    kz::TkzConnectionPtr standin(const QString &mHost, const char *mListener, const QString &mUser,
                                 const QString &mPassword, const QString &mCAFile = {}) const;

    // A server asking for the password in clear (a switch to mysql_clear_password or dialog, a
    // greeting naming mysql_clear_password) gets none, and the refusal says what is allowed;
    // the same login on a server that takes the scramble goes through. Users start mPrefix.
    void ExpectNoClearPassword(const TMySQLConnectPath &mPath, const QString &mPrefix);
    // A current MySQL server (caching_sha2_password) directly: on loopback and with TLS checked
    // against the CA, else refused before anything of the password is sent. mCommands: the path
    // sends statements after its login (none after a refusal).
    void ExpectSha2OnlyOverAProtectedChannel(const TMySQLConnectPath &mPath, const QString &mPrefix, bool mCommands);

    // The sshd peer as the SSH holder of a program folder of its own; false (and mWhy) when a
    // peer is missing.
    bool openTunnel(QString &mWhy);
    // A database row through that SSH holder, built by the host's function.
    kz::TkzConnectionPtr tunnelled(QJsonObject mRow);
    // The machine's own host name when it resolves to a loopback address and the stand-in
    // answers there; else empty and mWhy says why.
    QString ownName(QString &mWhy) const;

    // Through the sshd peer, a caching_sha2_password account behind a tunnel to the machine's
    // own name (another machine by its text): refused without a CA file with no byte of the
    // password sent, logged in with the CA file and TLS through the tunnel, a certificate of
    // another CA or a server without TLS refused before the login; a tunnel to the SSH server's
    // loopback still logs in with caching_sha2.
    void ExpectSha2ByTheTunnelsDestination(const TMySQLConnectPath &mPath, const QString &mPrefix);
    // The MariaDB peer's mysql_native_password and ed25519 accounts log in directly, through a
    // tunnel to the SSH server's loopback and through one to the machine's own name.
    void ExpectMariaDBAccountsEitherWay(const TMySQLConnectPath &mPath);

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    zentrive::TzentriveConnections FRegistry;
    QList<zentrive::TzentriveSSHForwardPtr> FForwards;
};

// Whether a text holds a control character (a TAB or scramble bytes of the driver's text).
bool HasControlCharacter(const QString &mText);

} // namespace zt::test
