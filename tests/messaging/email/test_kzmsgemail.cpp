// Content object, sender base and the parts of both transports that need no server.
#include "messaging/email/kzmsgcontent.h"
#include "messaging/email/kzmsgemailsmtp.h"
#include "messaging/smtp/kzmsgemailpresets.h"
#include "messaging/smtp/kzmsgemailsmtpcl.h"
#include "messaging/smtp/kzmsgemailsmtpindy.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <concepts>
#include <functional>

using namespace kz;

namespace {

// The password can be set but not read, on the interface and on both transports.
template <class T>
concept PasswordReadable = requires(const T &t) { t.Password(); };
// Checked at compile time, so a const Password() getter added to the interface or to either
// transport breaks the build instead of a test.
static_assert(!PasswordReadable<IkzMsg>);
static_assert(!PasswordReadable<TkzMsgEmailSmtpCl>);
static_assert(!PasswordReadable<TkzMsgEmailSmtpIndy>);

// A transport that records what reaches Username/Password.
template <class TBase>
class TRecording : public TBase
{
public:
    // Counts each call and keeps the last value, then forwards to the base so the sender still
    // stores the password. Together the two fields tell "set to empty" (one call, empty text)
    // apart from "never set" (zero calls).
    IkzMsgPtr Password(const QString &mPassword) override
    {
        ++PasswordCalls;
        LastPassword = mPassword;
        return TBase::Password(mPassword);
    }
    // Starts at zero on each new object; the INI test creates a fresh recording sender per case,
    // so counts never carry over between cases.
    int PasswordCalls = 0;
    QString LastPassword;
};

// ASSERT_TRUE in a void helper returns only from this helper on failure, not from the calling
// test. Truncate makes a second write to the same path replace the old text.
void writeFile(const QString &mName, const QByteArray &mText)
{
    QFile f(mName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(mText);
}

// Acts as if the host program ran from a temporary folder (for its settings file).
class ProgramFolder
{
public:
    // FDir is constructed before this body runs, so its path exists here. The destructor passes an
    // empty QString again, so the setting lasts only as long as the object.
    ProgramFolder() { TkzPath::SetProgramDirForTests(FDir.path()); }
    ~ProgramFolder() { TkzPath::SetProgramDirForTests(QString()); }
    // The settings file the host code reads from its program folder; tests write it before calling
    // code that reads settings.
    QString IniFile() const { return FDir.path() + "/Zentrive.ini"; }
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

// One row per SMTP implementation. Create gives the plain sender and CreateRecording the same
// class wrapped in TRecording, both typed as TkzMsgEmailSmtp so each test body has one code path.
struct Transport
{
    const char *Name;
    std::function<std::shared_ptr<TkzMsgEmailSmtp>()> Create;
    std::function<std::shared_ptr<TkzMsgEmailSmtp>()> CreateRecording;
};

// Name becomes the test-name suffix through the generator in INSTANTIATE_TEST_SUITE_P, e.g.
// Transports/SenderTest.UseTlsAndTlsModeAgree/Cl and .../Indy.
const Transport kTransports[] = {
    {"Cl", [] { return std::make_shared<TkzMsgEmailSmtpCl>(); },
     [] { return std::make_shared<TRecording<TkzMsgEmailSmtpCl>>(); }},
    {"Indy", [] { return std::make_shared<TkzMsgEmailSmtpIndy>(); },
     [] { return std::make_shared<TRecording<TkzMsgEmailSmtpIndy>>(); }},
};

// Empty fixture: each TEST_P reads its Transport row through GetParam().
class SenderTest : public ::testing::TestWithParam<Transport>
{
};

} // namespace

// A new content object starts with empty subject, body and recipients. Each setter returns the
// same object, compared by pointer, so calls can chain. Text is kept as given, including the
// leading and trailing blanks of the subject and the line break in the body.
TEST(MsgContent, SettersStoreAsGivenAndReturnTheObject)
{
    IkzMsgContentPtr c = kzMsgContent();
    EXPECT_TRUE(c->Subject().isEmpty() && c->Body().isEmpty() && c->Recipients().isEmpty());
    EXPECT_EQ(c->Subject(QStringLiteral(" Grüße ")).get(), c.get());
    EXPECT_EQ(c->Body(QStringLiteral("Zeile 1\nZeile 2")).get(), c.get());
    EXPECT_EQ(c->Recipients(QStringLiteral("a@example.org;b@example.org")).get(), c.get());
    EXPECT_EQ(c->Subject(), QStringLiteral(" Grüße "));
    EXPECT_EQ(c->Body(), QStringLiteral("Zeile 1\nZeile 2"));
    // Still one text: the sender splits it.
    EXPECT_EQ(c->Recipients(), QStringLiteral("a@example.org;b@example.org"));
}

// Every setter returns the sender itself, including the two INI calls given a file that does not
// exist, so a missing file neither throws nor breaks a chain.
TEST_P(SenderTest, EverySetterReturnsTheSender)
{
    auto s = GetParam().Create();
    const IkzMsg *self = s.get();
    EXPECT_EQ(s->Auth("u", "p").get(), self);
    EXPECT_EQ(s->Debug(false).get(), self);
    EXPECT_EQ(s->InitByIni("x", "/nonexistent.ini").get(), self);
    EXPECT_EQ(s->AuthByIniSection("x", "/nonexistent.ini").get(), self);
    EXPECT_EQ(s->Host("localhost").get(), self);
    EXPECT_EQ(s->Password("p").get(), self);
    EXPECT_EQ(s->Port(2525).get(), self);
    EXPECT_EQ(s->Sender("a@example.org", "A").get(), self);
    EXPECT_EQ(s->Username("u").get(), self);
    EXPECT_EQ(s->UseTls(true).get(), self);
    EXPECT_EQ(s->Content(kzMsgContent()->Subject("s")).get(), self);
    EXPECT_EQ(s->SetTestValues().get(), self);
    EXPECT_EQ(s->Recipients("a@example.org").get(), self);
    EXPECT_EQ(s->TlsMode(tmImplicitTls).get(), self);
    EXPECT_EQ(s->CAFile("").get(), self);
}

// A new sender starts with UseTls() false. UseTls(true) selects tmExplicitTls (STARTTLS) and
// UseTls(false) selects tmNoTls. Implicit TLS reads back as UseTls() false, so UseTls() reports
// only the STARTTLS mode, not whether any TLS is used.
TEST_P(SenderTest, UseTlsAndTlsModeAgree)
{
    auto s = GetParam().Create();
    EXPECT_FALSE(s->UseTls());
    s->UseTls(true);
    EXPECT_TRUE(s->UseTls());
    EXPECT_EQ(s->TlsMode(), tmExplicitTls);
    s->UseTls(false);
    EXPECT_EQ(s->TlsMode(), tmNoTls);
    s->TlsMode(tmImplicitTls);
    EXPECT_FALSE(s->UseTls());
}

TEST_P(SenderTest, RecipientsSplitAtSemicolonAndReplace)
{
    auto s = GetParam().Create();
    s->Recipients(" a@example.org ; b@example.org;");
    EXPECT_EQ(s->RecipientList(), QStringList({"a@example.org", "b@example.org"}));
    s->Recipients("c@example.org");
    EXPECT_EQ(s->RecipientList(), QStringList({"c@example.org"}));
}

// Content copies only non-empty parts. The second call sets only the body, so the first subject
// and recipients stay. The third replaces subject and recipients and keeps "Zweiter Text".
TEST_P(SenderTest, ContentLeavesEmptyPartsAsTheyWere)
{
    auto s = GetParam().Create();
    s->Content(kzMsgContent()->Subject("Erster Betreff")->Body("Erster Text")->Recipients("a@example.org;b@example.org"));
    s->Content(kzMsgContent()->Body("Zweiter Text"));
    EXPECT_EQ(s->Subject(), QStringLiteral("Erster Betreff"));
    EXPECT_EQ(s->Body(), QStringLiteral("Zweiter Text"));
    EXPECT_EQ(s->RecipientList(), QStringList({"a@example.org", "b@example.org"}));
    s->Content(kzMsgContent()->Subject("Dritter")->Recipients("c@example.org"));
    EXPECT_EQ(s->Subject(), QStringLiteral("Dritter"));
    EXPECT_EQ(s->Body(), QStringLiteral("Zweiter Text"));
    EXPECT_EQ(s->RecipientList(), QStringList({"c@example.org"}));
}

TEST_P(SenderTest, LineBreaksInHeadersAreRefusedAndChangeNothing)
{
    auto s = GetParam().Create();
    s->Content(kzMsgContent()->Subject("Gut")->Recipients("a@example.org"));
    s->Sender("absender@example.org", "Absender");
    struct Case
    {
        const char *What;
        std::function<void()> Call;
    };
    const Case cases[] = {
        {"subject CR LF", [&] { s->Content(kzMsgContent()->Subject("Hallo\r\nBcc: opfer@example.org")); }},
        {"subject LF", [&] { s->Content(kzMsgContent()->Subject("Hallo\nX: y")); }},
        {"subject CR", [&] { s->Content(kzMsgContent()->Subject("Hallo\rX: y")); }},
        {"content recipient", [&] { s->Content(kzMsgContent()->Subject("Neu")->Recipients("a@example.org\r\nRCPT TO:<x@y>")); }},
        {"recipient", [&] { s->Recipients("b@example.org;c@example.org\r\n"); }},
        {"recipient with brackets", [&] { s->Recipients("b@example.org> SIZE=1"); }},
        {"sender name", [&] { s->Sender("x@example.org", "Name\r\nBcc: opfer@example.org"); }},
        {"sender address", [&] { s->Sender("x@example.org\nBcc: y@example.org", "Name"); }},
        {"recipient without domain", [&] { s->Recipients("kein-at-zeichen"); }},
    };
    for (const Case &c : cases) {
        // Adds the case name to any failure reported in this iteration.
        SCOPED_TRACE(c.What);
        EXPECT_THROW(c.Call(), EkzException);
    }
    EXPECT_EQ(s->Subject(), QStringLiteral("Gut"));
    EXPECT_EQ(s->RecipientList(), QStringList({"a@example.org"}));
}

// Each case starts from Username "vorher". A found section sets the user name and calls Password
// exactly once, with an empty password when the key is absent. The section name matches regardless
// of letter case. A missing section or file calls neither, so "vorher" stays and PasswordCalls is
// 0.
TEST_P(SenderTest, AuthByIniSectionReadsTheKeysOrChangesNothing)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/mail.ini";
    writeFile(ini, "[Mail]\r\nUsername=mailer\r\nPassword=geheim\r\n[NoPassword]\r\nUsername=ohne\r\n");
    struct Case
    {
        const char *What;
        QString File;
        QString Section;
        QString User;
        int PasswordCalls;
        QString Password;
    };
    const Case cases[] = {
        {"both keys", ini, "Mail", "mailer", 1, "geheim"},
        {"section case ignored", ini, "mail", "mailer", 1, "geheim"},
        {"no Password key: empty password", ini, "NoPassword", "ohne", 1, ""},
        {"missing section", ini, "Fehlt", "vorher", 0, ""},
        {"missing file", dir.path() + "/fehlt.ini", "Mail", "vorher", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        auto s = GetParam().CreateRecording();
        s->Username("vorher");
        // Only one of the two casts succeeds, depending on the transport row; the ternaries below
        // read from whichever is non-null.
        auto *rec = dynamic_cast<TRecording<TkzMsgEmailSmtpCl> *>(s.get());
        auto *recIndy = dynamic_cast<TRecording<TkzMsgEmailSmtpIndy> *>(s.get());
        s->AuthByIniSection(c.Section, c.File);
        EXPECT_EQ(s->Username(), c.User);
        const int calls = rec ? rec->PasswordCalls : recIndy->PasswordCalls;
        const QString pw = rec ? rec->LastPassword : recIndy->LastPassword;
        EXPECT_EQ(calls, c.PasswordCalls);
        EXPECT_EQ(pw, c.Password);
    }
}

// With mode 0644 the log must carry the warning about group or other read access; with 0600 it
// must not. In both cases the user name appears and the password never does. A fresh TkzLogCapture
// in each iteration keeps the two runs apart.
TEST_P(SenderTest, AuthByIniSectionWarnsWhenOthersCanReadThePassword)
{
    QTemporaryDir dir;
    const QString ini = dir.path() + "/mail.ini";
    writeFile(ini, "[Mail]\nUsername=mailer\nPassword=geheim\n");
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "0644" : "0600");
        QFile::setPermissions(ini, open ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther
                                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        TkzLogCapture log;
        GetParam().Create()->Debug(true)->AuthByIniSection("Mail", ini);
        EXPECT_EQ(log.Contains("enthält ein SMTP-Kennwort und ist für Gruppe oder andere lesbar"), open);
        EXPECT_FALSE(log.Contains("geheim"));
        EXPECT_TRUE(log.Contains("mailer"));
    }
}

// Without a file argument, AuthByIniSection reads Zentrive.ini in the program folder, which
// ProgramFolder points at the temporary folder here.
TEST_P(SenderTest, AuthByIniSectionWithoutFileNameUsesTheHostSettingsFile)
{
    ProgramFolder folder;
    writeFile(folder.IniFile(), "[Versand]\nUsername=aus-dem-host\nPassword=x\n");
    auto s = GetParam().Create();
    s->AuthByIniSection("Versand");
    EXPECT_EQ(s->Username(), QStringLiteral("aus-dem-host"));
}

// SetTestValues sets the host to localhost and fills in a subject and exactly one recipient, but
// leaves the user name set by Auth.
TEST_P(SenderTest, SetTestValuesUsesLoopbackAndKeepsTheLogin)
{
    auto s = GetParam().Create();
    s->Auth("u", "p");
    s->SetTestValues();
    EXPECT_EQ(s->Host(), QStringLiteral("localhost"));
    EXPECT_EQ(s->Username(), QStringLiteral("u"));
    EXPECT_FALSE(s->Subject().isEmpty());
    EXPECT_EQ(s->RecipientList().size(), 1);
}

// Each case starts from a sender that would pass every check (host, port 1, STARTTLS, sender, one
// recipient) and breaks exactly one thing. Send must then throw with that check's text, so an
// error from a connection attempt would not match.
TEST_P(SenderTest, SendChecksBeforeConnecting)
{
    struct Case
    {
        const char *What;
        std::function<void(TkzMsgEmailSmtp &)> Setup;
        QString Message;
    };
    const Case cases[] = {
        {"no recipients", [](TkzMsgEmailSmtp &) {}, "Die Empfängerliste ist leer."},
        {"no host", [](TkzMsgEmailSmtp &s) { s.Host(""); }, "Es ist kein SMTP-Server angegeben."},
        {"host with a path", [](TkzMsgEmailSmtp &s) { s.Host("evil.example/x?"); }, "Der Name des SMTP-Servers ist ungültig"},
        {"port 0", [](TkzMsgEmailSmtp &s) { s.Port(0); }, "Der Port des SMTP-Servers ist ungültig"},
        {"no sender", [](TkzMsgEmailSmtp &s) { s.Sender("", ""); }, "Es ist keine Absenderadresse angegeben."},
        {"login without TLS", [](TkzMsgEmailSmtp &s) { s.UseTls(false); s.Auth("u", "p"); },
         "nur über eine TLS-Verbindung"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        auto s = GetParam().Create();
        s->Host("localhost")->Port(1)->UseTls(true)->Sender("a@example.org", "A");
        // Only the "no recipients" case skips adding a recipient.
        if (std::string(c.What) != "no recipients")
            s->Recipients("b@example.org");
        c.Setup(*s);
        try {
            s->Send();
            ADD_FAILURE() << "no error";
        } catch (const EkzException &e) {
            EXPECT_TRUE(e.message().contains(c.Message)) << e.what();
        }
    }
}

// Destination is "host:port" and gives the same value whichever of Host and Port was set first.
TEST(MsgEmailSmtpIndy, DestinationFollowsHostAndPort)
{
    auto a = std::make_shared<TkzMsgEmailSmtpIndy>();
    a->Host("mail.example.org");
    a->Port(587);
    auto b = std::make_shared<TkzMsgEmailSmtpIndy>();
    b->Port(587);
    b->Host("mail.example.org");
    EXPECT_EQ(a->Destination(), QStringLiteral("mail.example.org:587"));
    EXPECT_EQ(b->Destination(), a->Destination());
}

// Each preset fixes its port and TLS mode and takes its host from [Messaging] in the settings
// file. M365 uses 587 with STARTTLS. TOnline uses 465 with implicit TLS, which reads back as
// UseTls() false.
TEST(MsgEmailPresets, PortsAndTlsModes)
{
    ProgramFolder folder;
    writeFile(folder.IniFile(), "[Messaging]\nM365Host=smtp.m365.example\nTOnlineHost=securesmtp.example\n");
    IkzMsgPtr m365 = kzMsgEmailM365();
    IkzMsgPtr tonline = kzMsgEmailTOnline();
    EXPECT_EQ(m365->Port(), 587);
    EXPECT_TRUE(m365->UseTls());
    EXPECT_EQ(m365->Host(), QStringLiteral("smtp.m365.example"));
    EXPECT_EQ(tonline->Port(), 465);
    EXPECT_FALSE(tonline->UseTls());
    // TlsMode is not part of IkzMsg, so the cast to the SMTP base is needed to read it.
    EXPECT_EQ(std::dynamic_pointer_cast<TkzMsgEmailSmtp>(tonline)->TlsMode(), tmImplicitTls);
    EXPECT_EQ(tonline->Host(), QStringLiteral("securesmtp.example"));
}

// With an empty program folder both presets have an empty host. Send then fails with exactly the
// host message, even though sender and recipient are set.
TEST(MsgEmailPresets, NoBuiltInHost)
{
    ProgramFolder folder;
    for (const IkzMsgPtr &p : {kzMsgEmailM365(), kzMsgEmailTOnline()}) {
        EXPECT_TRUE(p->Host().isEmpty());
        p->Sender("a@example.org", "A")->Content(kzMsgContent()->Recipients("b@example.org"));
        try {
            p->Send();
            ADD_FAILURE() << "no error";
        } catch (const EkzException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Es ist kein SMTP-Server angegeben."));
        }
    }
}

// A new sender of either class starts with the CAFile value from [Messaging] in the settings file.
TEST(MsgEmailSmtp, CAFileStartsFromTheSetting)
{
    ProgramFolder folder;
    writeFile(folder.IniFile(), "[Messaging]\nCAFile=/etc/zentrive/ca.pem\n");
    EXPECT_EQ(std::make_shared<TkzMsgEmailSmtpCl>()->CAFile(), QStringLiteral("/etc/zentrive/ca.pem"));
    EXPECT_EQ(std::make_shared<TkzMsgEmailSmtpIndy>()->CAFile(), QStringLiteral("/etc/zentrive/ca.pem"));
}

// Plain ASCII passes through unchanged. Other text becomes base64 UTF-8 encoded words, one per
// line, each at most 75 characters. The base64 sits between the 10-character prefix "=?UTF-8?B?"
// and the 2-character suffix "?=", hence mid(10, size - 12). Decoding each word alone without a
// replacement character shows no UTF-8 sequence is split between words. The joined bytes must give
// back the whole text.
TEST(MsgEmailSmtp, EncodedHeaderWordsAreShortAndCutBetweenCharacters)
{
    EXPECT_EQ(TkzMsgEmailSmtp::EncodeHeaderText("Plain ASCII"), QByteArray("Plain ASCII"));
    const QString text = QString("Prüfung äöü ß € 😀 ").repeated(8);
    const QByteArray encoded = TkzMsgEmailSmtp::EncodeHeaderText(text);
    QByteArray decoded;
    for (const QByteArray &w : encoded.split('\n')) {
        const QByteArray word = w.trimmed();
        ASSERT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // Every word holds whole characters.
        EXPECT_FALSE(QString::fromUtf8(bytes).contains(QChar::ReplacementCharacter));
        decoded += bytes;
    }
    EXPECT_EQ(QString::fromUtf8(decoded), text);
    // The display name is put in double quotes, with inner quotes escaped by a backslash, and
    // followed by the address in angle brackets. An empty name yields only "<address>".
    EXPECT_EQ(TkzMsgEmailSmtp::EncodeMailbox("a@example.org", "O'Neil \"Bob\""),
              QByteArray("\"O'Neil \\\"Bob\\\"\" <a@example.org>"));
    EXPECT_EQ(TkzMsgEmailSmtp::EncodeMailbox("a@example.org", ""), QByteArray("<a@example.org>"));
}

// Runs every TEST_P of SenderTest once per row of kTransports.
INSTANTIATE_TEST_SUITE_P(Transports, SenderTest, ::testing::ValuesIn(kTransports),
                         [](const ::testing::TestParamInfo<Transport> &i) { return std::string(i.param.Name); });
