// One table of cases, run against both SMTP transports and the test SMTP server
// (STARTTLS and implicit TLS, AUTH, its own CA, a listener without STARTTLS), so the
// transports stay interchangeable.
#include "messaging/email/kzmsgcontent.h"
#include "messaging/email/kzmsgemailsmtp.h"
#include "messaging/smtp/kzmsgemailpresets.h"
#include "messaging/smtp/kzmsgemailsmtpcl.h"
#include "messaging/smtp/kzmsgemailsmtpindy.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

using namespace kz;

namespace {

// MailAgent is the X-Mailer value each implementation must put into the message; expectDelivered
// compares it.
struct Transport
{
    const char *Name;
    const char *MailAgent;
    std::function<TkzMsgEmailSmtpPtr()> Create;
};

const Transport kTransports[] = {
    {"Cl", "Clever Internet Suite", [] { return std::make_shared<TkzMsgEmailSmtpCl>(); }},
    {"Indy", "Indy", [] { return std::make_shared<TkzMsgEmailSmtpIndy>(); }},
};

// Subject, sender name and body hold umlauts, €, an emoji outside the Basic Multilingual Plane and
// an apostrophe. The body also has a line starting with a dot. So every delivery case runs through
// header encoding and dot escaping.
const QString kSubject = QStringLiteral("Grüße aus Köln – Prüfung ÄÖÜ ß € 😀 O'Neil");
const QString kSenderName = QStringLiteral("Jürgen O'Neil-Müller");
const QString kBody = QStringLiteral("Zeile 1: äöü ÄÖÜ ß €\n.Punkt am Zeilenanfang\n\nZeile 4 – Ende\n");

// A listening socket that counts whether anyone connected.
class Listener
{
public:
    // The address is zero-initialised, so port 0 lets the kernel choose a free loopback port,
    // which getsockname then reads back. Nothing ever calls accept, so a client's connection only
    // waits in the backlog of 4.
    Listener()
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FFd, 4);
        socklen_t n = sizeof a;
        ::getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &n);
        FPort = ntohs(a.sin_port);
    }
    ~Listener() { ::close(FFd); }
    int Port() const { return FPort; }
    int Fd() const { return FFd; }
    // On a listening socket, poll reports POLLIN when a connection is waiting to be accepted.
    // Since nothing accepts, any connection attempt made before or during the mWaitMs wait makes
    // this true. A timeout or poll error gives false.
    bool Connected(int mWaitMs) const
    {
        pollfd p{FFd, POLLIN, 0};
        return ::poll(&p, 1, mWaitMs) > 0;
    }

private:
    int FFd = -1;
    int FPort = 0;
};

// What one case sees: the server's settings and the transport under test.
class Ctx
{
public:
    // Env holds the test server's settings and is empty when that server is not running; the test
    // body checks this. Tag is the first 12 characters of a new UUID and goes into every address,
    // so Received can pick this case's messages out of the shared mail folder.
    Ctx(const Transport &mTransport) : FTransport(mTransport), Env(zt::test::peerEnv(QStringLiteral("smtp")))
    {
        Tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    const Transport &FTransport;
    QMap<QString, QString> Env;
    QString Tag;

    int StartTlsPort() const { return Env.value("STARTTLS_PORT").toInt(); }
    int TlsPort() const { return Env.value("TLS_PORT").toInt(); }
    int NoTlsPort() const { return Env.value("NOTLS_PORT").toInt(); }
    QString Address(const QString &mLocal) const { return mLocal + "-" + Tag + "@example.org"; }

    // A sender with login, STARTTLS on the test server and the test CA.
    TkzMsgEmailSmtpPtr Sender(TkzMsgTlsMode mMode = tmExplicitTls) const
    {
        TkzMsgEmailSmtpPtr s = FTransport.Create();
        s->Auth(Env.value("USER"), Env.value("PASSWORD"));
        s->Host(Env.value("HOST"));
        s->Port(mMode == tmImplicitTls ? TlsPort() : StartTlsPort());
        s->TlsMode(mMode);
        s->CAFile(Env.value("CA_FILE"));
        s->Sender("absender@example.org", kSenderName);
        return s;
    }
    // Addresses a and b both carry this Ctx's tag; expectDelivered expects them in this order.
    IkzMsgContentPtr Content() const
    {
        return kzMsgContent()->Subject(kSubject)->Body(kBody)->Recipients(Address("a") + ";" + Address("b"));
    }

    // The decoded messages the server received for this case's addresses.
    QList<QJsonObject> Received(int mExpect = 1, int mWaitMs = 3000) const
    {
        // Polls MAILDIR every 50 ms until at least mExpect tagged .json files exist or mWaitMs has
        // passed. It re-reads the whole folder on each pass, so nothing is counted twice. Each
        // matching file is decoded by decode.py and parsed as JSON. The list can come back short,
        // so callers check its size. Negative cases call Received(1, 200) to wait briefly for a
        // message that must not arrive.
        QList<QJsonObject> lResult;
        QElapsedTimer t;
        t.start();
        do {
            lResult.clear();
            const QDir d(Env.value("MAILDIR"));
            for (const QString &f : d.entryList({"*.json"}, QDir::Files, QDir::Name)) {
                QFile file(d.filePath(f));
                if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains(Tag.toLatin1()))
                    continue;
                int rc = -1;
                const QString out = zt::test::runProgram("/usr/bin/python3",
                                                         {zt::test::sourceDir() + "/tests/peers/smtp/decode.py", d.filePath(f)}, &rc);
                // A decoder failure is reported, but the file's object, possibly empty, is still
                // added, so the size checks still count it.
                EXPECT_EQ(rc, 0) << out.toStdString();
                lResult << QJsonDocument::fromJson(out.toUtf8()).object();
            }
            if (lResult.size() >= mExpect)
                break;
            QThread::msleep(50);
        } while (t.elapsed() < mWaitMs);
        return lResult;
    }

    // The verbs the listener without STARTTLS received, in order (one per command).
    QStringList Commands() const
    {
        // Each non-empty line contributes its second blank-separated field as the verb. Callers
        // take the count before a send and slice with mid to see only that send's commands.
        QFile f(Env.value("COMMANDS"));
        QStringList lVerbs;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &l : f.readAll().split('\n'))
                if (!l.isEmpty())
                    lVerbs << QString::fromLatin1(l).section(u' ', 1);
        return lVerbs;
    }

    // Send must raise; the message must contain mText.
    void ExpectSendError(const TkzMsgEmailSmtpPtr &mSender, const QString &mText) const
    {
        // Fails the case if Send returns normally. Otherwise the message must contain mText;
        // setting ZT_PRINT_LOG prints it per transport.
        try {
            mSender->Send();
            ADD_FAILURE() << "Send raised nothing";
        } catch (const EkzException &e) {
            EXPECT_TRUE(e.message().contains(mText)) << e.what();
            if (qEnvironmentVariableIsSet("ZT_PRINT_LOG"))
                printf("%s: %s\n", FTransport.Name, e.what());
        }
    }
};

// Anything that is not an array yields an empty list, so a missing field fails the comparison
// instead of crashing.
QStringList strings(const QJsonValue &v)
{
    QStringList l;
    for (const QJsonValue &x : v.toArray())
        l << x.toString();
    return l;
}

// Expects exactly one tagged message on mPort. The envelope (rcpt_tos) and the To header must both
// list a and b in order, logged in as USER over TLS. Subject, body and sender name must decode
// back exactly, with no header defects.
void expectDelivered(const Ctx &c, int mPort)
{
    const QList<QJsonObject> got = c.Received();
    ASSERT_EQ(got.size(), 1);
    const QJsonObject &m = got.first();
    EXPECT_EQ(m["port"].toInt(), mPort);
    EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("absender@example.org"));
    EXPECT_EQ(strings(m["rcpt_tos"]), QStringList({c.Address("a"), c.Address("b")}));
    EXPECT_EQ(strings(m["to"]), QStringList({c.Address("a"), c.Address("b")}));
    EXPECT_EQ(m["auth"].toString(), c.Env.value("USER"));
    EXPECT_TRUE(m["tls"].toBool());
    EXPECT_EQ(m["subject"].toString(), kSubject);
    EXPECT_TRUE(m["header_defects"].toArray().isEmpty()) << QJsonDocument(m).toJson().toStdString();
    EXPECT_EQ(m["from_name"].toString(), kSenderName);
    EXPECT_EQ(m["from_addr"].toString(), QStringLiteral("absender@example.org"));
    EXPECT_EQ(m["body"].toString(), kBody);
    EXPECT_EQ(m["body_type"].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(m["charset"].toString().toLower(), QStringLiteral("utf-8"));
    EXPECT_EQ(m["x_mailer"].toString(), QString::fromLatin1(c.FTransport.MailAgent));
    // Headers are 7-bit: non-ASCII only in encoded words.
    EXPECT_FALSE(m["raw_has_8bit_headers"].toBool());
}

struct Case
{
    const char *Name;
    std::function<void(const Ctx &)> Run;
};

// Each case runs once per transport with its own Ctx, so every run has a new tag and sees only its
// own messages.
const Case kCases[] = {
    {"StartTlsWithAuthDelivers",
     [](const Ctx &c) {
         c.Sender()->Content(c.Content());
         auto s = c.Sender();
         s->Content(c.Content())->Send();
         expectDelivered(c, c.StartTlsPort());
     }},
    {"ImplicitTlsWithAuthDelivers",
     [](const Ctx &c) {
         auto s = c.Sender(tmImplicitTls);
         // Implicit TLS still reports UseTls() false; arrival on the TLS port with tls true shows
         // TLS was used anyway.
         EXPECT_FALSE(s->UseTls());
         s->Content(c.Content())->Send();
         expectDelivered(c, c.TlsPort());
     }},
    {"RecipientsCalledAgainReplacesTheList",
     [](const Ctx &c) {
         // Recipients after Content replaces the two content recipients with c, in both the
         // envelope and the To header.
         auto s = c.Sender();
         s->Content(c.Content());
         s->Recipients(c.Address("c"));
         s->Send();
         const auto got = c.Received();
         ASSERT_EQ(got.size(), 1);
         EXPECT_EQ(strings(got[0]["rcpt_tos"]), QStringList({c.Address("c")}));
         EXPECT_EQ(strings(got[0]["to"]), QStringList({c.Address("c")}));
     }},
    {"EmptySubjectKeepsTheOneSetBefore",
     [](const Ctx &c) {
         auto s = c.Sender();
         s->Content(c.Content());
         s->Content(kzMsgContent()->Body("Neuer Text\n"));
         s->Send();
         const auto got = c.Received();
         ASSERT_EQ(got.size(), 1);
         EXPECT_EQ(got[0]["subject"].toString(), kSubject);
         EXPECT_EQ(got[0]["body"].toString(), QStringLiteral("Neuer Text\n"));
         EXPECT_EQ(strings(got[0]["rcpt_tos"]).size(), 2);
     }},
    {"LinesOfDotsArriveWhole",
     [](const Ctx &c) {
         // A lone "." would end the data early unless the transport escapes it.
         const QString body = QStringLiteral("Anfang\n.\n..\n. mit Text\nEnde\n");
         auto s = c.Sender();
         s->Content(c.Content()->Body(body))->Send();
         const auto got = c.Received();
         ASSERT_EQ(got.size(), 1);
         EXPECT_EQ(got[0]["body"].toString(), body);
     }},
    {"ManyRecipientsArriveInEnvelopeAndHeader",
     [](const Ctx &c) {
         // Each address is about 37 characters (10 for "empfaenger", up to 2 digits, "-", 12 for
         // the tag, 12 for "@example.org"). So 60 of them come to about 2200 characters, beyond
         // the 998-character line limit. The To header must therefore be folded, while all 60
         // still arrive in order.
         QStringList list;
         for (int i = 0; i < 60; ++i)
             list << c.Address(QStringLiteral("empfaenger%1").arg(i));
         auto s = c.Sender();
         s->Content(c.Content()->Recipients(list.join(';')))->Send();
         const auto got = c.Received();
         ASSERT_EQ(got.size(), 1);
         EXPECT_EQ(strings(got[0]["rcpt_tos"]), list);
         EXPECT_EQ(strings(got[0]["to"]), list);
         EXPECT_LE(got[0]["longest_line"].toInt(), 998);
     }},
    {"SameSenderSendsAgainOnANewConnection",
     [](const Ctx &c) {
         auto s = c.Sender();
         s->Content(c.Content())->Send();
         s->Send();
         // Waits for both messages. Different Message-ID lists show that the second Send builds a
         // new message rather than resending the first.
         const auto got = c.Received(2);
         ASSERT_EQ(got.size(), 2);
         // Each message its own Message-ID.
         EXPECT_NE(got[0]["message_ids"].toArray(), got[1]["message_ids"].toArray());
     }},
    {"LongSubjectsAndMessageIdPassAStrictDecoder",
     [](const Ctx &c) {
         // Folded and encoded, each must decode to exactly the text sent.
         const QStringList subjects = {
             QStringLiteral("Einladung zur Sitzung des Prüfungsausschusses am Montag, dem 3. März, "
                            "mit Grüßen aus Köln und Düsseldorf an alle Beteiligten"),
             QStringLiteral("Grüße aus Köln"),
             QStringLiteral("Rückmeldung  zum   Wintersemester: Prüfungsämter in Göttingen, Würzburg, "
                            "Lübeck, Saarbrücken, Tübingen und Jülich – Übersicht 😀 €"),
             QStringLiteral("Zulassungsbescheid-für-das-Sommersemester-Überprüfung-Änderungsantrag-"
                            "Größenordnungsäquivalenzübersicht-Kölner-Straße"),
             QStringLiteral("A plain ASCII subject that is much longer than one header line of "
                            "seventy-eight characters, with a \"quote\" and (parentheses)"),
             QStringLiteral("Köln =?UTF-8?B?w7Y=?= Ende"),
             QStringLiteral("ASCII mit =?UTF-8?B?w7Y=?= darin"),
             QStringLiteral("ä€😀").repeated(30),
         };
         // Exactly one "<local@domain>" with no blanks and no extra brackets or '@'.
         static const QRegularExpression messageId(QStringLiteral("^<[^<>@\\s]+@[^<>@\\s]+>$"));
         for (const QString &subject : subjects) {
             // A new tag per subject keeps each Received from seeing the messages of earlier
             // subjects.
             const Ctx one(c.FTransport); // fresh addresses for each subject
             auto s = one.Sender();
             s->Content(one.Content()->Subject(subject))->Send();
             const auto got = one.Received();
             ASSERT_EQ(got.size(), 1) << subject.toStdString();
             const QJsonObject &m = got[0];
             EXPECT_EQ(m["subject"].toString().toStdString(), subject.toStdString()) << m["subject_raw"].toString().toStdString();
             EXPECT_TRUE(m["header_defects"].toArray().isEmpty()) << QJsonDocument(m).toJson().toStdString();
             ASSERT_EQ(m["message_ids"].toArray().size(), 1) << QJsonDocument(m).toJson().toStdString();
             const QString id = m["message_ids"].toArray()[0].toString();
             EXPECT_TRUE(messageId.match(id).hasMatch()) << id.toStdString();
             EXPECT_TRUE(id.endsWith(QStringLiteral("@example.org>"))) << id.toStdString();
             EXPECT_LE(m["longest_line"].toInt(), 998);
         }
     }},
    {"SenderNamesPassAStrictDecoder",
     [](const Ctx &c) {
         // The display name as the strict policy reads it: blanks where plain and encoded words
         // meet must not be doubled or lost.
         const QStringList names = {
             QStringLiteral("Zentrive Prüfer"),
             kSenderName,
             QStringLiteral("Prüfungsamt Köln"),
             QStringLiteral("Ärger im Büro"),
             QStringLiteral("Plain ASCII Sender"),
             QStringLiteral("Müller, Hans"),
             // One encoded word at most: Python's parser keeps the blank between two encoded words
             // of a display name, which RFC 2047 drops.
             QStringLiteral("Prüfungsamt der Universität Köln"),
             QStringLiteral("Grüße 😀 €"),
         };
         // Each name goes through Sender on a new Ctx. The decoded display name must match the
         // input character for character, blanks included, with 7-bit headers and lines of at most
         // 998 characters.
         for (const QString &name : names) {
             const Ctx one(c.FTransport);
             auto s = one.Sender();
             s->Sender("absender@example.org", name);
             s->Content(one.Content())->Send();
             const auto got = one.Received();
             ASSERT_EQ(got.size(), 1) << name.toStdString();
             const QJsonObject &m = got[0];
             EXPECT_EQ(m["from_display_name"].toString().toStdString(), name.toStdString())
                 << m["from_raw"].toString().toStdString();
             EXPECT_EQ(m["from_addr"].toString(), QStringLiteral("absender@example.org"));
             EXPECT_TRUE(m["header_defects"].toArray().isEmpty()) << QJsonDocument(m).toJson().toStdString();
             EXPECT_FALSE(m["raw_has_8bit_headers"].toBool());
             EXPECT_LE(m["longest_line"].toInt(), 998);
         }
     }},
    {"EmptyRecipientListRaisesAndOpensNoSocket",
     [](const Ctx &c) {
         // The Listener stands in for a server. Connected(300) staying false shows Send refused
         // before opening any socket.
         Listener l;
         auto s = c.Sender();
         s->Port(l.Port());
         s->Content(kzMsgContent()->Subject("x")->Body("y"));
         try {
             s->Send();
             ADD_FAILURE() << "no error";
         } catch (const EkzException &e) {
             EXPECT_EQ(e.message(), QStringLiteral("Die Empfängerliste ist leer."));
         }
         EXPECT_FALSE(l.Connected(300));
     }},
    {"LoginWithoutTlsRaisesAndOpensNoSocket",
     [](const Ctx &c) {
         // Login with UseTls(false) must be refused before any connection, so the listener sees
         // none.
         Listener l;
         auto s = c.Sender();
         s->Port(l.Port())->UseTls(false);
         s->Content(c.Content());
         c.ExpectSendError(s, "nur über eine TLS-Verbindung");
         EXPECT_FALSE(l.Connected(300));
     }},
    {"WrongPasswordRaises",
     [](const Ctx &c) {
         // A wrong password must fail the login in both TLS modes, and no tagged message may
         // arrive.
         for (TkzMsgTlsMode mode : {tmExplicitTls, tmImplicitTls}) {
             auto s = c.Sender(mode);
             s->Password(c.Env.value("PASSWORD") + "x");
             s->Content(c.Content());
             c.ExpectSendError(s, "Die Anmeldung am SMTP-Server");
         }
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"UntrustedCertificateRaises",
     [](const Ctx &c) {
         // The system's trusted certificates do not know the test CA.
         for (TkzMsgTlsMode mode : {tmExplicitTls, tmImplicitTls}) {
             auto s = c.Sender(mode);
             s->CAFile("");
             s->Content(c.Content());
             c.ExpectSendError(s, "Keine sichere Verbindung");
         }
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"MissingCAFileRaises",
     [](const Ctx &c) {
         auto s = c.Sender();
         // Only an EkzException is required here; unlike the neighbouring cases, no message text
         // is checked.
         s->CAFile(QDir::tempPath() + "/zt-fehlt-" + c.Tag + ".pem");
         s->Content(c.Content());
         EXPECT_THROW(s->Send(), EkzException);
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"HostNameMismatchRaises",
     [](const Ctx &c) {
         // Trusted CA, but the certificate names "localhost" only.
         for (TkzMsgTlsMode mode : {tmExplicitTls, tmImplicitTls}) {
             auto s = c.Sender(mode);
             // HOST_MISMATCH reaches the same server under a name its certificate does not carry.
             s->Host(c.Env.value("HOST_MISMATCH"));
             s->Content(c.Content());
             c.ExpectSendError(s, "Keine sichere Verbindung");
         }
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"ServerWithTls11OnlyIsRefused",
     [](const Ctx &c) {
         auto s = c.Sender(tmImplicitTls);
         // TLS11_PORT is a listener offering only TLS 1.1; the handshake must be refused in
         // implicit-TLS mode.
         s->Port(c.Env.value("TLS11_PORT").toInt());
         s->Content(c.Content());
         c.ExpectSendError(s, "Keine sichere Verbindung");
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"ServerWithoutStartTlsIsRefusedBeforeAuthOrMail",
     [](const Ctx &c) {
         // UseTls(True), with and without a login: nothing but the greeting exchange before the refusal.
         for (const bool login : {true, false}) {
             // With login, the Auth from Sender() stays; without it, Auth("", "") clears it.
             // Slicing the commands from "before" isolates this attempt. A non-empty slice shows
             // the listener was reached, and none of AUTH, MAIL, RCPT or DATA may appear.
             auto s = c.Sender();
             if (!login)
                 s->Auth("", "");
             s->Port(c.NoTlsPort());
             s->Content(c.Content());
             const int before = c.Commands().size();
             c.ExpectSendError(s, "Keine sichere Verbindung");
             const QStringList verbs = c.Commands().mid(before);
             EXPECT_FALSE(verbs.isEmpty()) << "the listener was reached";
             for (const char *forbidden : {"AUTH", "MAIL", "RCPT", "DATA"})
                 EXPECT_FALSE(verbs.contains(QLatin1String(forbidden))) << forbidden << " (login " << login << "): "
                                                                        << verbs.join(' ').toStdString();
         }
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"WithoutTlsAndLoginTheMessageGoesOutInTheClear",
     [](const Ctx &c) {
         // Without TLS and without login, the message is delivered on the listener without
         // STARTTLS; tls reads false and auth is empty.
         auto s = c.Sender();
         s->Auth("", "")->UseTls(false);
         s->Port(c.NoTlsPort());
         s->Content(c.Content())->Send();
         const auto got = c.Received();
         ASSERT_EQ(got.size(), 1);
         EXPECT_FALSE(got[0]["tls"].toBool());
         EXPECT_EQ(got[0]["auth"].toString(), QString());
         EXPECT_EQ(got[0]["subject"].toString(), kSubject);
         EXPECT_EQ(got[0]["body"].toString(), kBody);
     }},
    {"PlainConnectionToStartTlsServerIsRefused",
     [](const Ctx &c) {
         // Keeps the default STARTTLS port but with UseTls(false) and no login. The server
         // refuses, and the error text contains "abgelehnt".
         auto s = c.Sender();
         s->Auth("", "")->UseTls(false);
         s->Content(c.Content());
         c.ExpectSendError(s, "abgelehnt");
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"RejectedRecipientRaises",
     [](const Ctx &c) {
         auto s = c.Sender();
         // The server refuses the reject-b address. The whole send fails, and even address a gets
         // nothing.
         s->Content(c.Content()->Recipients(c.Address("a") + ";" + c.Address("reject-b")));
         c.ExpectSendError(s, "hat die Nachricht abgelehnt");
         EXPECT_TRUE(c.Received(1, 200).isEmpty());
     }},
    {"ClosedPortRaises",
     [](const Ctx &c) {
         // The Listener lives only in the inner block, so its port was just free and nothing
         // listens on it now; Send must fail to connect.
         int port = 0;
         {
             Listener l;
             port = l.Port();
         }
         auto s = c.Sender();
         s->Port(port);
         s->Content(c.Content());
         c.ExpectSendError(s, "Keine Verbindung zum SMTP-Server");
     }},
    {"ServerThatHangsUpRaises",
     [](const Ctx &c) {
         // Greets, reads the first command and goes away.
         Listener l;
         // The thread waits up to 10 s for the connection, greets, reads at most one chunk within
         // 5 s and closes. sizeof greeting - 1 drops the terminating NUL, and MSG_NOSIGNAL avoids
         // SIGPIPE if the client has already closed.
         std::thread server([&l] {
             pollfd p{l.Fd(), POLLIN, 0};
             if (::poll(&p, 1, 10000) <= 0)
                 return;
             const int fd = ::accept(l.Fd(), nullptr, nullptr);
             const char greeting[] = "220 localhost ESMTP\r\n";
             ::send(fd, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
             char buf[512];
             pollfd q{fd, POLLIN, 0};
             if (::poll(&q, 1, 5000) > 0)
                 ::recv(fd, buf, sizeof buf, 0);
             ::close(fd);
         });
         auto s = c.Sender();
         s->Port(l.Port());
         s->Content(c.Content());
         EXPECT_THROW(s->Send(), EkzException);
         // Joined before l goes out of scope, since the thread holds l by reference.
         server.join();
     }},
    {"CrLfInSubjectIsRefusedAndNotSent",
     [](const Ctx &c) {
         auto s = c.Sender();
         s->Content(c.Content());
         // The refused Content leaves the earlier content. The next Send still delivers the
         // original subject to the two original recipients and adds no Bcc.
         EXPECT_THROW(s->Content(kzMsgContent()->Subject("Hallo\r\nBcc: " + c.Address("opfer"))), EkzException);
         s->Send();
         const auto got = c.Received();
         ASSERT_EQ(got.size(), 1);
         EXPECT_EQ(got[0]["subject"].toString(), kSubject);
         EXPECT_EQ(strings(got[0]["rcpt_tos"]).size(), 2);
     }},
    {"DebugOffLogsNothing",
     [](const Ctx &c) {
         // One successful send and one failed login, both with Debug left off, must add no log
         // lines at all.
         TkzLogCapture log;
         auto s = c.Sender();
         s->Content(c.Content())->Send();
         s->Password("falsch");
         EXPECT_THROW(s->Send(), EkzException);
         EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join('\n').toStdString();
     }},
    {"NoPasswordInAnyLogLineWithDebugOn",
     [](const Ctx &c) {
         const QString user = c.Env.value("USER");
         const QString pw = c.Env.value("PASSWORD");
         TkzLogCapture log;
         // Debug on, with a successful send and a failed login in each TLS mode, so the log covers
         // both handshakes and both outcomes.
         for (TkzMsgTlsMode mode : {tmExplicitTls, tmImplicitTls}) {
             auto s = c.Sender(mode);
             s->Debug(true);
             s->Content(c.Content())->Send();
             s->Password(pw + "falsch");
             EXPECT_THROW(s->Send(), EkzException);
         }
         ASSERT_FALSE(log.Lines().isEmpty());
         if (qEnvironmentVariableIsSet("ZT_PRINT_LOG"))
             for (const QString &l : log.Lines())
                 printf("%s\n", qPrintable(l));
         EXPECT_TRUE(log.Contains("FSmtp"));
         EXPECT_TRUE(log.Contains("FMessage"));
         // Only the Cl transport writes this command trace; the login commands appear with "***"
         // instead of credentials.
         if (QString::fromLatin1(c.FTransport.Name) == QLatin1String("Cl")) {
             // The command trace is on, with the login exchange left out.
             EXPECT_TRUE(log.Contains("\"title\":\"cmd\",\"value\":\"MAIL FROM:<absender@example.org>\""));
             EXPECT_TRUE(log.Contains("\"title\":\"cmd\",\"value\":\"AUTH PLAIN ***\"") ||
                         log.Contains("\"title\":\"cmd\",\"value\":\"AUTH LOGIN ***\""));
             EXPECT_TRUE(log.Contains("Connection opened"));
         } else {
             EXPECT_TRUE(log.Contains("FIOHandler"));
         }
         // The password as plain text, as base64, and inside base64 of NUL, user, NUL, password
         // for the right and the wrong password. No log line may contain any of these.
         const QStringList secrets = {
             pw,
             QString::fromLatin1(pw.toUtf8().toBase64()),
             QString::fromLatin1(("\0" + user + "\0" + pw).toUtf8().toBase64()),
             QString::fromLatin1(QByteArray('\0' + user.toUtf8() + '\0' + pw.toUtf8()).toBase64()),
             QString::fromLatin1(QByteArray('\0' + user.toUtf8() + '\0' + (pw + "falsch").toUtf8()).toBase64()),
         };
         for (const QString &line : log.Lines())
             for (const QString &secret : secrets)
                 EXPECT_FALSE(line.contains(secret)) << line.toStdString();
     }},
};

using Param = std::tuple<Transport, Case>;

class SmtpConformance : public ::testing::TestWithParam<Param>
{
};

} // namespace

TEST_P(SmtpConformance, Case)
{
    // A new Ctx per run gives each transport and case pair its own tag.
    const Ctx c(std::get<0>(GetParam()));
    ASSERT_FALSE(c.Env.isEmpty()) << "the smtp peer is not running (fixture smtp)";
    std::get<1>(GetParam()).Run(c);
}

// Combine runs every case with every transport; names come out as e.g.
// Cl_StartTlsWithAuthDelivers.
INSTANTIATE_TEST_SUITE_P(Both, SmtpConformance, ::testing::Combine(::testing::ValuesIn(kTransports), ::testing::ValuesIn(kCases)),
                         [](const ::testing::TestParamInfo<Param> &i) {
                             return std::string(std::get<0>(i.param).Name) + "_" + std::get<1>(i.param).Name;
                         });

// The preset for TLS from the first byte reaches the implicit-TLS server.
TEST(SmtpPresets, TOnlinePresetSpeaksTlsFromTheFirstByte)
{
    // kTransports[0] serves only to build the Ctx for Env, tag and Received; the preset creates
    // its own sender.
    const Ctx c(kTransports[0]);
    ASSERT_FALSE(c.Env.isEmpty());
    QTemporaryDir dir;
    {
        // The inner block closes the file, so its text is on disk before the preset reads it.
        QFile ini(dir.path() + "/Zentrive.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Messaging]\nTOnlineHost=" + c.Env.value("HOST") + "\nCAFile=" + c.Env.value("CA_FILE") + "\n").toUtf8());
    }
    // The preset reads host and CAFile when created, so the program folder is set only around
    // kzMsgEmailTOnline and reset right after.
    TkzPath::SetProgramDirForTests(dir.path());
    IkzMsgPtr p = kzMsgEmailTOnline();
    TkzPath::SetProgramDirForTests(QString());
    // The preset's port is replaced by the test server's implicit-TLS port; the TLS mode stays the
    // preset's own.
    p->Auth(c.Env.value("USER"), c.Env.value("PASSWORD"))->Port(c.TlsPort());
    p->Sender("absender@example.org", kSenderName)->Content(c.Content())->Send();
    const auto got = c.Received();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0]["port"].toInt(), c.TlsPort());
}
