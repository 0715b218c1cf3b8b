#include "tests/support/mysqlstandin.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace zt::test {

void TMySQLStandinTest::SetUp()
{
    FEnv = peerEnv(QStringLiteral("mysqlstandin"));
    if (FEnv.value(QStringLiteral("TLS_PORT")).isEmpty())
        GTEST_SKIP() << "MySQL stand-in not running";
}

QList<TStandinPacket> TMySQLStandinTest::packets() const
{
    QList<TStandinPacket> lOut;
    QFile lLog(FEnv.value(QStringLiteral("LOG")));
    // A missing or unreadable log gives an empty list, so checks for absent packets pass and
    // checks for present ones fail.
    if (!lLog.open(QIODevice::ReadOnly))
        return lOut;
    for (const QByteArray &lLine : lLog.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(lLine).object();
        // Blank lines, including the one after the final newline, and unparsable lines yield an
        // empty object and are skipped.
        if (o.isEmpty())
            continue;
        TStandinPacket p;
        p.Conn = o.value(QStringLiteral("conn")).toInt();
        p.Listener = o.value(QStringLiteral("listener")).toString();
        p.Tls = o.value(QStringLiteral("tls")).toBool();
        p.Stage = o.value(QStringLiteral("stage")).toString();
        p.Payload = QByteArray::fromHex(o.value(QStringLiteral("hex")).toString().toLatin1());
        p.User = o.value(QStringLiteral("user")).toString();
        p.Plugin = o.value(QStringLiteral("plugin")).toString();
        lOut << p;
    }
    return lOut;
}

QList<TStandinPacket> TMySQLStandinTest::packetsOf(const QString &mUser) const
{
    const QList<TStandinPacket> lAll = packets();
    QSet<int> lConns;
    // Two passes: first the connection numbers whose login named the user, then every packet of
    // those connections. This way an ssl-request sent before the login is included too.
    for (const TStandinPacket &p : lAll)
        if (p.Stage == QLatin1String("login") && p.User == mUser)
            lConns.insert(p.Conn);
    QList<TStandinPacket> lOut;
    for (const TStandinPacket &p : lAll)
        if (lConns.contains(p.Conn))
            lOut << p;
    return lOut;
}

bool TMySQLStandinTest::received(const QByteArray &mSecret) const
{
    for (const TStandinPacket &p : packets())
        if (p.Payload.contains(mSecret))
            return true;
    return false;
}

bool TMySQLStandinTest::hasStage(const QList<TStandinPacket> &mPackets, const char *mStage)
{
    for (const TStandinPacket &p : mPackets)
        if (p.Stage == QLatin1String(mStage))
            return true;
    return false;
}

} // namespace zt::test
