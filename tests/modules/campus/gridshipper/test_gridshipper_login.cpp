// gridshipper's own dump connection against the MySQL-protocol stand-in: no clear password for
// a server that asks for it, TLS and the CA check as for every database connection, a current
// MySQL server's plugin over protected channels only, host texts with control characters never
// sent, and a read timeout when the server stalls. The checks the driver's connection shares
// are in tests/support/mysqllogin.
#include "modules/campus/gridshipper/tabledump.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "tests/support/controlcharacters.h"
#include "tests/support/mysqllogin.h"
#include "tests/support/mysqlstandin.h"

#include <QBuffer>
#include <QThread>
#include <gtest/gtest.h>

using namespace gridshipper;
using zt::test::TStandinPacket;

namespace {

class DumpLoginTest : public zt::test::TMySQLLoginTest
{
protected:
    TDumpLogin login(const QString &mHost, const char *mListener, const QString &mUser, const QString &mCAFile = {}) const
    {
        return TDumpLogin::FromConnection(*standin(mHost, mListener, mUser, QStringLiteral("Dump-Geheimnis-") + mUser, mCAFile));
    }
};

// The dump's own connect with the connection's settings.
void dumpConnect(kz::TkzConnection &mConnection)
{
    TTableDump lDump(TDumpLogin::FromConnection(mConnection));
    lDump.Connect();
}

} // namespace

TEST_F(DumpLoginTest, AServerAskingForTheClearPasswordGetsNone)
{
    ExpectNoClearPassword(dumpConnect, QStringLiteral("dump"));
}

TEST_F(DumpLoginTest, TlsAndTheCertificateCheckAsForEveryConnection)
{
    const QString lName = FEnv.value(QStringLiteral("REMOTE_NAME"));
    if (lName.isEmpty())
        GTEST_SKIP() << "no name of this machine resolves to a loopback address";
    const QString lCA = FEnv.value(QStringLiteral("CA_FILE")), lOther = FEnv.value(QStringLiteral("OTHER_CA_FILE"));
    const struct
    {
        const char *user;
        bool byName;
        const char *listener;
        QString ca;
        bool connects;
        bool tls;
    } lCases[] = {
        {"dump_tls_checked", true, "TLS", lCA, true, true},
        {"dump_tls_unchecked", true, "TLS", QString(), true, true},
        {"dump_tls_other_ca", true, "TLS", lOther, false, false},
        {"dump_tls_other_name", true, "TLS_OTHER_NAME", lCA, false, false},
        {"dump_plain_with_ca", true, "PLAIN", lCA, false, false},
        {"dump_loopback", false, "TLS", lOther, true, false},
    };
    for (const auto &k : lCases) {
        SCOPED_TRACE(k.user);
        const TDumpLogin lLogin = login(k.byName ? lName : QStringLiteral("127.0.0.1"), k.listener,
                                        QString::fromLatin1(k.user), k.ca);
        TTableDump lDump(lLogin);
        if (k.connects)
            EXPECT_NO_THROW(lDump.Connect());
        else
            EXPECT_THROW(lDump.Connect(), kz::EkzException);
        const QList<TStandinPacket> lSent = packetsOf(QString::fromLatin1(k.user));
        EXPECT_EQ(hasStage(lSent, "login"), k.connects);
        // The session settings went over the same connection.
        EXPECT_EQ(hasStage(lSent, "command"), k.connects);
        for (const TStandinPacket &p : lSent) {
            if (p.Stage != QLatin1String("ssl-request")) {
                EXPECT_EQ(p.Tls, k.tls) << p.Stage.toStdString();
            }
        }
        EXPECT_FALSE(received(lLogin.Password.toUtf8()));
    }
}

TEST_F(DumpLoginTest, ACurrentMySQLServerOnlyOverAProtectedChannel)
{
    // The session settings go over the same connection: commands after a login only.
    ExpectSha2OnlyOverAProtectedChannel(dumpConnect, QStringLiteral("dump"), true);
}

TEST_F(DumpLoginTest, ControlCharactersInTheHostAreRefusedBeforeAnythingIsSent)
{
    const QString lName = FEnv.value(QStringLiteral("REMOTE_NAME")).isEmpty() ? QStringLiteral("127.0.0.1")
                                                                                : FEnv.value(QStringLiteral("REMOTE_NAME"));
    const QString lHosts[] = {lName + QChar(0), lName + QStringLiteral("\n"), QStringLiteral("127.0.0.1") + QChar(0),
                              QChar(0) + lName};
    int i = 0;
    for (const QString &lHost : lHosts) {
        for (const char *lListener : {"SWITCH_CLEAR", "GREET_CLEAR", "PLAIN"}) {
            const QString lUser = QStringLiteral("dump_ctl_%1_%2").arg(i).arg(QString::fromLatin1(lListener).toLower());
            SCOPED_TRACE(lUser.toStdString());
            const TDumpLogin lLogin = login(lHost, lListener, lUser, FEnv.value(QStringLiteral("CA_FILE")));
            TTableDump lDump(lLogin);
            try {
                lDump.Connect();
                ADD_FAILURE() << "connected";
            } catch (const kz::EkzException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("Steuerzeichen U+00"))) << e.what();
            }
            EXPECT_TRUE(packetsOf(lUser).isEmpty());
            EXPECT_FALSE(received(lLogin.Password.toUtf8()));
        }
        ++i;
    }
}

TEST_F(DumpLoginTest, AStalledServerEndsTheDumpWithAnError)
{
    TTableDump lDump(login(QStringLiteral("127.0.0.1"), "STALL", QStringLiteral("dump_stall")));
    lDump.SetReadTimeout(1);
    try {
        QBuffer lOut;
        lOut.open(QIODevice::WriteOnly);
        lDump.Dump(QStringLiteral("t"), lOut);
        ADD_FAILURE() << "no error";
    } catch (const kz::EkzException &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    // It logged in and sent its first statement, which never got an answer.
    EXPECT_TRUE(hasStage(packetsOf(QStringLiteral("dump_stall")), "command"));
}

// Every control character in the dump login's host or CA file is refused with its code before
// a connection is made.
TEST(DumpLoginControlCharacters, RefusedWithNothingSent)
{
    zt::test::TConnectionCounter lCounter;
    ASSERT_TRUE(lCounter.Valid());
    for (const zt::test::TControlCharacter &k : zt::test::controlCharacters()) {
        for (int lWhere = 0; lWhere < 3; ++lWhere) {
            SCOPED_TRACE(std::string(k.Name) + " at " + std::to_string(lWhere));
            TDumpLogin lLogin;
            lLogin.Host = lWhere == 0 ? QStringLiteral("127.0.0.1") + k.Text
                                      : (lWhere == 1 ? k.Text + QStringLiteral("127.0.0.1") : QStringLiteral("127.0.0.1"));
            if (lWhere == 2)
                lLogin.CAFile = QStringLiteral("/tmp/ca") + k.Text + QStringLiteral(".pem");
            lLogin.Port = lCounter.Port();
            lLogin.User = QStringLiteral("dump_ctl");
            lLogin.Password = QStringLiteral("Dump-Steuerzeichen-Geheimnis");
            lLogin.Database = QStringLiteral("zt");
            TTableDump lDump(lLogin);
            try {
                lDump.Connect();
                ADD_FAILURE() << "connected";
            } catch (const kz::EkzException &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("Steuerzeichen ") + k.Code + QLatin1Char(';'))) << e.what();
                EXPECT_FALSE(e.message().contains(lLogin.Password)) << e.what();
            }
        }
    }
    QThread::msleep(200);
    EXPECT_EQ(lCounter.Count(), 0);
}
