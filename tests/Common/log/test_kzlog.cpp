#include "Common/log/kzlog.h"

#include "tests/Common/base/kzqtprint.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace kz;

namespace {

struct MaskCase
{
    QString in;
    QString out;
};

class LogMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(LogMask, HidesSecrets)
{
    EXPECT_EQ(TkzLog::Mask(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Table, LogMask, ::testing::Values(
    MaskCase{"nothing secret here", "nothing secret here"},
    MaskCase{"Server=db;Password=geheim;User=x", "Server=db;Password=***;User=x"},
    MaskCase{"user=a&pwd=x1&next=2", "user=a&pwd=***&next=2"},
    MaskCase{"Passwort: streng geheim", "Passwort: ***"},
    MaskCase{"token = \"a b c\" rest", "token = *** rest"},
    MaskCase{"pwd:x\nnext line", "pwd:***\nnext line"},
    MaskCase{"Authorization: Basic dXNlcjpwYXNz\r\nHost: x", "Authorization: ***\r\nHost: x"},
    MaskCase{"cookie: PHPSESSID=abc; other=1", "cookie: ***"},
    MaskCase{"sent Bearer eyJhbGciOiJIUzI1NiJ9.x.y", "sent Bearer ***"},
    MaskCase{"mysql://root:geheim@127.0.0.1/db", "mysql://root:***@127.0.0.1/db"},
    MaskCase{"<login><user>u</user><ns:password>pw</ns:password></login>", "<login><user>u</user><ns:password>***</ns:password></login>"},
    MaskCase{"row {\"Password\": \"x,y\", \"n\": 1} end", "row {\"Password\": \"***\", \"n\": 1} end"},
    MaskCase{"{\"caption\":\"db\",\"Password\":\"geheim\"}", "{\"Password\":\"***\",\"caption\":\"db\"}"},
    MaskCase{"{\"ssh\":{\"keys\":[{\"passphrase\":\"p\",\"file\":\"k\"}]},\"note\":\"secret=s\"}",
             "{\"note\":\"secret=***\",\"ssh\":{\"keys\":[{\"file\":\"k\",\"passphrase\":\"***\"}]}}"},
    MaskCase{"[{\"api_token\":5}]", "[{\"api_token\":\"***\"}]"},
    MaskCase{"ClientSecret=abc", "ClientSecret=***"},
    // Signed and one-time addresses: the parameters by name, the rest of the query kept.
    MaskCase{"https://s3.example/b/o?X-Amz-Credential=AK%2F1&X-Amz-Signature=ab12&X-Amz-Expires=60&part=1",
             "https://s3.example/b/o?X-Amz-Credential=***&X-Amz-Signature=***&X-Amz-Expires=***&part=1"},
    MaskCase{"/cb?code=4/0Ae&state=x&sig=s1&signature=s2&key=k&credential=c&session=a&sid=b&auth=z#f",
             "/cb?code=***&state=x&sig=***&signature=***&key=***&credential=***&session=***&sid=***&auth=***#f"},
    MaskCase{"Localities?postalCode=80331&keyword=a&page=1 code=7", "Localities?postalCode=80331&keyword=a&page=1 code=7"}));


QStringList captured;

class LogCapture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        captured.clear();
        TkzLog::SetTestSink([](const QString &l) { captured << l; });
    }
    void TearDown() override { TkzLog::SetTestSink({}); }
};

TEST_F(LogCapture, LinesAreJsonObjects)
{
    TkzLog::Send("Titel", "Wert");
    TkzLog::SendWarning("Achtung");
    TkzLog::SendError("Fehler");
    TkzLog::SendException("Ausnahme", std::runtime_error("kaputt"));
    TkzLog::SendStrings("Liste", {"a", "password=x"});
    ASSERT_EQ(captured.size(), 5);
    const QStringList levels{"info", "warning", "error", "exception", "info"};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(captured[i].toUtf8()).object();
        EXPECT_EQ(o.keys(), (QStringList{"level", "time", "title", "value"}));
        EXPECT_EQ(o["level"].toString(), levels[i]);
        EXPECT_TRUE(captured[i].startsWith("{\"time\":\"")) << captured[i].toStdString();
    }
    EXPECT_EQ(QJsonDocument::fromJson(captured[3].toUtf8())["value"].toString(), "kaputt");
    EXPECT_EQ(QJsonDocument::fromJson(captured[4].toUtf8())["value"].toString(), "a\npassword=***");
}

TEST(LogCaptureGuard, TitlesAreMaskedToo)
{
    {
        TkzLogCapture capture;
        TkzLog::SendWarning("Anmeldung mit password=geheim fehlgeschlagen");
        ASSERT_EQ(capture.Lines().size(), 1);
        EXPECT_TRUE(capture.Contains("Anmeldung"));
        EXPECT_FALSE(capture.Contains("geheim"));
    }
    captured.clear();
    TkzLog::Send("nach dem Ende");
    EXPECT_TRUE(captured.isEmpty());
}

// A local log viewer: collects the lines it receives.
class Viewer
{
public:
    explicit Viewer(quint16 mPort = 0)
    {
        Ok = FServer.listen(QHostAddress::LocalHost, mPort);
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = FServer.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    FBuffer += s->readAll();
                    qsizetype p;
                    while ((p = FBuffer.indexOf('\n')) >= 0) {
                        Lines << QString::fromUtf8(FBuffer.left(p));
                        FBuffer.remove(0, p + 1);
                    }
                });
            }
        });
    }
    quint16 Port() const { return FServer.serverPort(); }
    QTcpServer *Server() { return &FServer; }
    bool WaitFor(int mCount) { return QTest::qWaitFor([&] { return Lines.size() >= mCount; }, 10000); }
    bool Ok = false;
    QStringList Lines;

private:
    QTcpServer FServer;
    QByteArray FBuffer;
};

TEST(CodeSite, LinesReachTheViewerWithoutSecrets)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Ok);
    TkzCodeSite::InitTcp(QString("127.0.0.1:%1").arg(viewer.Port()));
    TkzLog::Send("Verbindung", "Server=db;Password=geheim;User=x");
    TkzLog::Send("Zeile", "{\"caption\":\"db\",\"Password\":\"geheim\",\"ssh\":{\"passphrase\":\"geheim\"}}");
    TkzLog::SendError("Login fehlgeschlagen: Authorization: Basic Z2VoZWlt");
    ASSERT_TRUE(viewer.WaitFor(3));
    TkzCodeSite::Stop();
    ASSERT_EQ(viewer.Lines.size(), 3);
    for (const QString &l : viewer.Lines) {
        EXPECT_FALSE(l.contains("geheim")) << l.toStdString();
        EXPECT_FALSE(l.contains("Z2VoZWlt")) << l.toStdString();
        EXPECT_FALSE(QJsonDocument::fromJson(l.toUtf8()).isNull()) << l.toStdString();
    }
    EXPECT_EQ(QJsonDocument::fromJson(viewer.Lines[0].toUtf8())["title"].toString(), "Verbindung");
    EXPECT_EQ(QJsonDocument::fromJson(viewer.Lines[2].toUtf8())["level"].toString(), "error");
}

TEST(CodeSite, SameDestinationKeepsTheConnection)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Ok);
    int connections = 0;
    QObject::connect(viewer.Server(), &QTcpServer::newConnection, [&] { ++connections; });
    const QString target = QString("127.0.0.1:%1").arg(viewer.Port());
    TkzCodeSite::InitTcp(target);
    TkzLog::Send("eins");
    ASSERT_TRUE(viewer.WaitFor(1));
    TkzCodeSite::InitTcp(target);
    TkzLog::Send("zwei");
    ASSERT_TRUE(viewer.WaitFor(2));
    TkzCodeSite::Stop();
    EXPECT_EQ(connections, 1);
}

TEST(CodeSite, ReconnectsWhenTheViewerComesBack)
{
    auto first = std::make_unique<Viewer>();
    ASSERT_TRUE(first->Ok);
    const quint16 port = first->Port();
    TkzCodeSite::InitTcp(QString("127.0.0.1:%1").arg(port));
    TkzLog::Send("vorher");
    ASSERT_TRUE(first->WaitFor(1));
    first.reset();
    Viewer second(port);
    ASSERT_TRUE(second.Ok);
    const bool arrived = QTest::qWaitFor([&] {
        TkzLog::Send("nachher");
        QTest::qWait(100);
        return !second.Lines.isEmpty();
    }, 15000);
    TkzCodeSite::Stop();
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(second.Lines.last().contains("nachher"));
}

TEST(CodeSite, StopSendsWhatIsQueued)
{
    Viewer viewer;
    ASSERT_TRUE(viewer.Ok);
    TkzCodeSite::InitTcp(QString("localhost:%1").arg(viewer.Port()));
    for (int i = 0; i < 200; ++i)
        TkzLog::Send("n", QString::number(i));
    TkzCodeSite::Stop();
    ASSERT_TRUE(viewer.WaitFor(200));
    EXPECT_EQ(QJsonDocument::fromJson(viewer.Lines.last().toUtf8())["value"].toString(), "199");
    // After Stop nothing goes out any more.
    TkzLog::Send("danach");
    QTest::qWait(200);
    EXPECT_EQ(viewer.Lines.size(), 200);
}

TEST(CodeSite, DefaultPortWhenOnlyAHostIsGiven)
{
    Viewer viewer(TkzCodeSite::DefaultPort);
    if (!viewer.Ok)
        GTEST_SKIP() << "port " << TkzCodeSite::DefaultPort << " in use";
    TkzCodeSite::InitTcp("127.0.0.1");
    TkzLog::Send("Standardport");
    ASSERT_TRUE(viewer.WaitFor(1));
    TkzCodeSite::Stop();
    EXPECT_TRUE(viewer.Lines[0].contains("Standardport"));
}

TEST(CodeSite, SilentAndQuickWithoutListener)
{
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TkzCodeSite::InitTcp(QString("127.0.0.1:%1").arg(port));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 1000; ++i)
        TkzLog::Send("niemand hört zu", QString::number(i));
    // The caller never waits for the network; a generous bound catches a blocking connect.
    EXPECT_LT(t.elapsed(), 5000);
    TkzCodeSite::Stop();
    TkzCodeSite::InitTcp("");
    TkzLog::Send("nirgendwohin");
    TkzCodeSite::InitTcp("unbekannter-host.invalid:1");
    TkzLog::Send("nirgendwohin");
    TkzCodeSite::Stop();
}

} // namespace
