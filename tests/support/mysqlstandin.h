// A test on the MySQL-protocol stand-in (peer fixture mysqlstandin): FEnv holds its settings
// (tests/peers/mysqlstandin/start.sh), the packets it received are read back from its log, and
// the test is skipped when the stand-in is not running.
#pragma once

#include "tests/support/testsupport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <gtest/gtest.h>

namespace zt::test {

// One packet a client sent to the stand-in (logged before it was answered).
struct TStandinPacket
{
    int Conn = 0;       // number of the connection
    QString Listener;   // "switch_clear", "switch_dialog", "greet_clear", "tls", "plain", "stall"
    bool Tls = false;   // received inside TLS
    QString Stage;      // "ssl-request", "login", "switch-answer", "command"
    QByteArray Payload;
    QString User;       // login packets: the user name
    QString Plugin;     // login packets: the authentication plugin the client names
};

class TMySQLStandinTest : public ::testing::Test
{
protected:
    void SetUp() override;
    int port(const char *mListener) const { return FEnv.value(QString::fromLatin1(mListener) + "_PORT").toInt(); }
    // Every packet logged so far.
    QList<TStandinPacket> packets() const;
    // The packets of every connection whose login named mUser.
    QList<TStandinPacket> packetsOf(const QString &mUser) const;
    // Whether any packet of any client holds mSecret.
    bool received(const QByteArray &mSecret) const;
    // Whether one of the packets was sent at that stage.
    static bool hasStage(const QList<TStandinPacket> &mPackets, const char *mStage);

    QMap<QString, QString> FEnv;
};

} // namespace zt::test
