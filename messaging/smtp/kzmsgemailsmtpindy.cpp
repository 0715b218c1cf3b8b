/*
 * Builds one mail and sends it over SMTP with VMime. The setters keep the connection settings in
 * FSmtp and mirror host and port into FIOHandler, whose Destination UpdateDestination rebuilds
 * after each Host or Port change. Send checks the message and builds a MIME message with a UTF-8
 * subject and a CRLF body. It then opens a transport (smtps for implicit TLS, smtp with STARTTLS
 * required for explicit TLS), verifies the server against root certificates from a PEM file, and
 * hands over the generated text. Each failure is mapped to one RaiseSendError category; a phase
 * object shared with the transport's tracers separates TLS failures from plain socket failures.
 */
#include "messaging/smtp/kzmsgemailsmtpindy.h"
#include "messaging/smtp/kzmsgsmtpsocket_p.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <vmime/vmime.hpp>
#include <vmime/net/tls/TLSProperties.hpp>
#include <vmime/platforms/posix/posixHandler.hpp>
#include <vmime/security/cert/defaultCertificateVerifier.hpp>
#include <vmime/security/cert/X509Certificate.hpp>

#include <ctime>
#include <map>
#include <mutex>

namespace kz {

namespace {

using TkzX509List = std::vector<vmime::shared_ptr<vmime::security::cert::X509Certificate>>;

// VMime needs a platform handler before any session exists; the flag makes the constructor install
// it once per process, even with several objects or threads.
std::once_flag gVmimeInit;

// GnuTLS priorities: the defaults, limited to TLS 1.2 and 1.3.
constexpr const char *kTlsPriorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2";
// Seconds with no byte moved in either direction; each successful read or write on TkzSmtpSocket
// resets the clock through resetTimeOut.
constexpr int kTimeoutSeconds = 60;

// Returns the first of these bundle paths that is a regular file, or an empty string when none is,
// which loadCertificates then reports as a missing file.
QString systemCABundle()
{
    for (const char *p : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"})
        if (QFileInfo(QString::fromLatin1(p)).isFile())
            return QString::fromLatin1(p);
    return QString();
}

// The certificates of a PEM file, parsed once per file version.
TkzX509List loadCertificates(const QString &mFile)
{
    // The lock covers both lookup and parsing, so two threads asking for the same file parse it
    // only once: the second finds the first one's entry.
    static std::mutex lLock;
    // Keyed by path; the stored modification time lets a replaced file be parsed again while an
    // unchanged one comes from the cache.
    static std::map<QString, std::pair<QDateTime, TkzX509List>> lCache;
    // An empty argument means the system bundle.
    const QString lPath = mFile.isEmpty() ? systemCABundle() : mFile;
    const QFileInfo lInfo(lPath);
    if (lPath.isEmpty() || !lInfo.isFile())
        kzRaise(QStringLiteral("Die Datei mit den vertrauenswürdigen Zertifikaten fehlt: \"%1\"").arg(lPath));
    std::lock_guard<std::mutex> g(lLock);
    auto it = lCache.find(lPath);
    // A hit needs the same modification time; otherwise the file is read again and the entry below
    // overwritten.
    if (it != lCache.end() && it->second.first == lInfo.lastModified())
        return it->second.second;
    QFile f(lPath);
    if (!f.open(QIODevice::ReadOnly))
        kzRaise(QStringLiteral("Die Datei mit den vertrauenswürdigen Zertifikaten kann nicht gelesen werden: \"%1\"").arg(lPath));
    const QByteArray lText = f.readAll();
    TkzX509List lList;
    static const QByteArray kBegin("-----BEGIN CERTIFICATE-----"), kEnd("-----END CERTIFICATE-----");
    qsizetype lPos = 0;
    // Each pass cuts out one block from a BEGIN marker through the END marker after it, so text
    // between blocks is skipped.
    while ((lPos = lText.indexOf(kBegin, lPos)) >= 0) {
        const qsizetype lStop = lText.indexOf(kEnd, lPos);
        // A BEGIN with no END ends the scan; certificates found before it are kept.
        if (lStop < 0)
            break;
        const QByteArray lBlock = lText.mid(lPos, lStop + kEnd.size() - lPos) + "\n";
        lPos = lStop + kEnd.size();
        auto lCert = vmime::security::cert::X509Certificate::import(
            reinterpret_cast<const vmime::byte_t *>(lBlock.constData()), size_t(lBlock.size()));
        // Blocks the importer cannot parse are dropped silently; only a file with no usable
        // certificate at all raises.
        if (lCert)
            lList.push_back(lCert);
    }
    if (lList.empty())
        kzRaise(QStringLiteral("Die Datei \"%1\" enthält keine Zertifikate.").arg(lPath));
    // Stored only after at least one certificate parsed, so a file that raised is read again on
    // the next call.
    lCache[lPath] = {lInfo.lastModified(), lList};
    return lList;
}

// Gives up after kTimeoutSeconds without progress.
class TkzSmtpTimeout : public vmime::net::timeoutHandler
{
public:
    TkzSmtpTimeout() : FStart(std::time(nullptr)) {}
    // Whole seconds since construction or the last reset: started at t=100, it reports a timeout
    // from t=160 unless reset first.
    bool isTimeOut() override { return std::time(nullptr) - FStart >= kTimeoutSeconds; }
    void resetTimeOut() override { FStart = std::time(nullptr); }
    // False means give up: TkzSmtpSocket::CheckTimeout then throws operation_timed_out instead of
    // restarting the clock.
    bool handleTimeOut() override { return false; }

private:
    std::time_t FStart;
};

class TkzSmtpTimeoutFactory : public vmime::net::timeoutHandlerFactory
{
public:
    // Each call gives a new handler whose clock starts at creation.
    vmime::shared_ptr<vmime::net::timeoutHandler> create() override { return vmime::make_shared<TkzSmtpTimeout>(); }
};

// Where the connection stands with TLS, from the SMTP lines it sees (nothing is logged):
// failures between the start of TLS and the first line over it are TLS failures.
struct TkzSmtpTlsPhase
{
    // True once STARTTLS has been sent, or from the start with implicit TLS.
    bool Started = false;
    // True once an SMTP line has passed after TLS started, i.e. the handshake got through.
    bool Done = false;
};

class TkzSmtpPhaseTracer : public vmime::net::tracer
{
public:
    explicit TkzSmtpPhaseTracer(std::shared_ptr<TkzSmtpTlsPhase> mPhase) : FPhase(std::move(mPhase)) {}
    // With explicit TLS the first command sent after STARTTLS marks the handshake as done.
    void traceSend(const vmime::string &mLine) override
    {
        // VMime's own notes on the handshake are not SMTP commands.
        if (mLine.find("SSL/TLS") != vmime::string::npos || mLine.find("certificate") != vmime::string::npos)
            return;
        // Matches any line starting with STARTTLS, whatever follows it.
        if (mLine.compare(0, 8, "STARTTLS") == 0)
            FPhase->Started = true;
        else if (FPhase->Started)
            FPhase->Done = true;
    }
    // Raw byte counts (TLS records included) say nothing about the phase.
    void traceReceiveBytes(const size_t, const vmime::string &) override {}
    void traceSendBytes(const size_t, const vmime::string &) override {}
    // With implicit TLS Started is already set before connecting, so the first line received (the
    // greeting) marks Done; with explicit TLS received lines change nothing.
    void traceReceive(const vmime::string &) override
    {
        if (FPhase->Started && FImplicit)
            FPhase->Done = true;
    }
    // Set by the factory right after construction.
    bool FImplicit = false;

private:
    std::shared_ptr<TkzSmtpTlsPhase> FPhase;
};

// Every tracer it creates shares one phase object, so Send can read after an exception what the
// tracers recorded.
class TkzSmtpPhaseTracerFactory : public vmime::net::tracerFactory
{
public:
    TkzSmtpPhaseTracerFactory(std::shared_ptr<TkzSmtpTlsPhase> mPhase, bool mImplicit)
        : FPhase(std::move(mPhase)), FImplicit(mImplicit)
    {
    }
    vmime::shared_ptr<vmime::net::tracer> create(vmime::shared_ptr<vmime::net::service>, const int) override
    {
        auto t = vmime::make_shared<TkzSmtpPhaseTracer>(FPhase);
        t->FImplicit = FImplicit;
        return t;
    }

private:
    std::shared_ptr<TkzSmtpTlsPhase> FPhase;
    bool FImplicit;
};

// QString::toStdString yields UTF-8 bytes, which matches the UTF-8 charsets handed to VMime in
// Send.
std::string utf8(const QString &mText) { return mText.toStdString(); }

// Normalizes every line ending to CRLF: "a\r\nb\rc\nd" becomes "a\nb\nc\nd" and then
// "a\r\nb\r\nc\r\nd". The order matters: turning LF into CRLF first would make an existing CRLF
// into CR CR LF.
std::string crlfText(const QString &mText)
{
    QByteArray lText = mText.toUtf8();
    lText.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return lText.toStdString();
}

} // namespace

TkzMsgEmailSmtpIndy::TkzMsgEmailSmtpIndy()
{
    std::call_once(gVmimeInit, [] { vmime::platform::setHandler<vmime::platforms::posix::posixHandler>(); });
    // Only recorded and shown in the debug log; the minimum actually used comes from
    // kTlsPriorities in Send.
    FIOHandler.MinVersion = QStringLiteral("TLS 1.2");
    FSmtp.MailAgent = QStringLiteral("Indy");
    // So Destination holds the defaults before any setter runs: empty host and port 25 give ":25".
    UpdateDestination();
}

TkzMsgEmailSmtpIndy::~TkzMsgEmailSmtpIndy() = default;

// Reads nothing; both arguments are ignored and the object is returned as is.
IkzMsgPtr TkzMsgEmailSmtpIndy::InitByIni(const QString &, const QString &) { return Self(); }

// Host h and port 587 give "h:587"; called from the constructor, Host and Port.
void TkzMsgEmailSmtpIndy::UpdateDestination()
{
    FIOHandler.Port = FSmtp.Port;
    FIOHandler.Destination = QStringLiteral("%1:%2").arg(FSmtp.Host).arg(FSmtp.Port);
}

// The host goes to both FSmtp and FIOHandler; the port reaches FIOHandler only through
// UpdateDestination.
IkzMsgPtr TkzMsgEmailSmtpIndy::Host(const QString &mHost)
{
    FSmtp.Host = mHost;
    FIOHandler.Host = mHost;
    UpdateDestination();
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpIndy::Password(const QString &mPassword)
{
    FSmtp.Password = mPassword;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpIndy::Port(int mPort)
{
    FSmtp.Port = mPort;
    UpdateDestination();
    return Self();
}

// The name is checked as given, untrimmed; an address that is empty after trimming is stored
// without CheckAddress.
IkzMsgPtr TkzMsgEmailSmtpIndy::Sender(const QString &mEmail, const QString &mName)
{
    const QString lEmail = mEmail.trimmed();
    CheckHeaderText(mName);
    if (!lEmail.isEmpty())
        CheckAddress(lEmail);
    FMessage.FromName = mName;
    FMessage.FromEmail = lEmail;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpIndy::Username(const QString &mUsername)
{
    FSmtp.Username = mUsername;
    return Self();
}

// True means STARTTLS; false clears TLS entirely, including an implicit mode set earlier through
// TlsMode.
IkzMsgPtr TkzMsgEmailSmtpIndy::UseTls(bool mUseTls)
{
    FSmtp.UseTLS = mUseTls ? tmExplicitTls : tmNoTls;
    FSmtp.HasIOHandler = mUseTls;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpIndy::TlsMode(TkzMsgTlsMode mMode)
{
    FSmtp.UseTLS = mMode;
    // Send sets HasIOHandler to true in any case.
    FSmtp.HasIOHandler = mMode != tmNoTls;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpIndy::Recipients(const QString &mList)
{
    // Replaces the whole list; it does not add to it.
    FMessage.To = SplitRecipients(mList, false);
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpIndy::Send()
{
    // Runs outside the try, so its exceptions reach the caller without the mapping below.
    CheckSendable();
    FSmtp.HasIOHandler = true;

    // The password is not among the logged fields.
    if (FDebug) {
        QJsonObject s;
        s[QStringLiteral("Host")] = FSmtp.Host;
        s[QStringLiteral("Port")] = FSmtp.Port;
        s[QStringLiteral("Username")] = FSmtp.Username;
        s[QStringLiteral("UseTLS")] = int(FSmtp.UseTLS);
        s[QStringLiteral("MailAgent")] = FSmtp.MailAgent;
        TkzLog::Send(QStringLiteral("FSmtp"), QString::fromUtf8(QJsonDocument(s).toJson(QJsonDocument::Compact)));
        TkzLog::Send(QStringLiteral("FMessage"), DescribeMail(FMessage));
        QJsonObject h;
        h[QStringLiteral("Host")] = FIOHandler.Host;
        h[QStringLiteral("Port")] = FIOHandler.Port;
        h[QStringLiteral("Destination")] = FIOHandler.Destination;
        h[QStringLiteral("MinVersion")] = FIOHandler.MinVersion;
        h[QStringLiteral("CAFile")] = CAFile();
        TkzLog::Send(QStringLiteral("FIOHandler"), QString::fromUtf8(QJsonDocument(h).toJson(QJsonDocument::Compact)));
    }

    vmime::shared_ptr<vmime::net::transport> lTransport;
    // Created outside the try so that the catch can still read the phase.
    auto lPhase = std::make_shared<TkzSmtpTlsPhase>();
    try {
        // The message.
        vmime::messageBuilder lBuilder;
        // The display name as one word too, as the subject below.
        lBuilder.setExpeditor(vmime::mailbox(vmime::text(vmime::word(utf8(FMessage.FromName), vmime::charsets::UTF_8)),
                                             vmime::emailAddress(utf8(FMessage.FromEmail))));
        // Header recipients; the envelope recipients are built again separately before sending.
        vmime::addressList lTo;
        for (const QString &a : FMessage.To)
            lTo.appendAddress(vmime::make_shared<vmime::mailbox>(vmime::emailAddress(utf8(a))));
        lBuilder.setRecipients(lTo);
        // One word: encoded (and folded) as a whole where it needs encoding, so that no blank is
        // doubled where plain and encoded words meet.
        lBuilder.setSubject(vmime::text(vmime::word(utf8(FMessage.Subject), vmime::charsets::UTF_8)));
        // The body bytes from crlfText are UTF-8, so the part is labelled so.
        lBuilder.getTextPart()->setCharset(vmime::charsets::UTF_8);
        lBuilder.getTextPart()->setText(vmime::make_shared<vmime::stringContentHandler>(crlfText(FMessage.Body)));
        vmime::shared_ptr<vmime::message> lMessage = lBuilder.construct();
        lMessage->getHeader()->appendField(
            vmime::headerFieldFactory::getInstance()->create("X-Mailer", utf8(FSmtp.MailAgent)));
        // Replaces the generated Message-Id with one derived from the sender address.
        lMessage->getHeader()->MessageId()->setValue(vmime::messageId(NewMessageId(FMessage.FromEmail).toStdString()));

        // The connection.
        vmime::shared_ptr<vmime::net::session> lSession = vmime::net::session::create();
        auto lTls = vmime::make_shared<vmime::net::tls::TLSProperties>();
        lTls->setCipherSuite(std::string(kTlsPriorities));
        lSession->setTLSProperties(lTls);
        // Only tmImplicitTls uses smtps; with tmNoTls both TLS properties below are false, so
        // STARTTLS is not sent.
        const bool lImplicit = FSmtp.UseTLS == tmImplicitTls;
        const bool lExplicit = FSmtp.UseTLS == tmExplicitTls;
        lTransport = lSession->getTransport(
            vmime::utility::url(lImplicit ? "smtps" : "smtp", utf8(FSmtp.Host), FSmtp.Port));
        lTransport->setProperty("connection.tls", lExplicit);
        lTransport->setProperty("connection.tls.required", lExplicit);
        // Authentication only with a user name; a password alone is not used.
        if (!FSmtp.Username.isEmpty()) {
            lTransport->setProperty("options.need-authentication", true);
            lTransport->setProperty("auth.username", utf8(FSmtp.Username));
            lTransport->setProperty("auth.password", utf8(FSmtp.Password));
        }
        auto lVerifier = vmime::make_shared<vmime::security::cert::defaultCertificateVerifier>();
        // An empty CAFile falls back to the system bundle; a missing or certificate-free file
        // raises before any connection is made.
        lVerifier->setX509RootCAs(loadCertificates(CAFile()));
        lTransport->setCertificateVerifier(lVerifier);
        lTransport->setTimeoutHandlerFactory(vmime::make_shared<TkzSmtpTimeoutFactory>());
        // Sockets come from TkzSmtpSocketFactory, which polls in short slices and applies the
        // timeout handler.
        lTransport->setSocketFactory(vmime::make_shared<TkzSmtpSocketFactory>());
        // With implicit TLS the handshake begins with the first byte, so the phase starts before
        // connect.
        lPhase->Started = lImplicit;
        lTransport->setTracerFactory(vmime::make_shared<TkzSmtpPhaseTracerFactory>(lPhase, lImplicit));

        lTransport->connect();
        if (!lTransport->isConnected())
            RaiseSendError(mfConnect, QStringLiteral("keine Verbindung"));
        // Generated here without the server's SMTPUTF8 offer: headers stay 7-bit (RFC 2047 words).
        vmime::generationContext lContext(vmime::generationContext::getDefaultContext());
        lContext.setInternationalizedEmailSupport(false);
        std::string lRaw;
        vmime::utility::outputStreamStringAdapter lOut(lRaw);
        lMessage->generate(lContext, lOut);
        lOut.flush();
        // The transport ends the data with CR LF "." CR LF itself.
        if (lRaw.size() >= 2 && lRaw.compare(lRaw.size() - 2, 2, "\r\n") == 0)
            lRaw.resize(lRaw.size() - 2);
        vmime::utility::inputStreamStringAdapter lIn(lRaw);
        vmime::mailboxList lRecipients;
        for (const QString &a : FMessage.To)
            lRecipients.appendMailbox(vmime::make_shared<vmime::mailbox>(vmime::emailAddress(utf8(a))));
        // The envelope sender is the bare address without the display name; the recipients repeat
        // FMessage.To.
        lTransport->send(vmime::mailbox(vmime::emailAddress(utf8(FMessage.FromEmail))), lRecipients, lIn, lRaw.size());
        // A failure while disconnecting still goes through the mapping in the catch.
        lTransport->disconnect();
        return Self();
    } catch (const EkzException &) {
        // Exceptions of the project's own type, including those RaiseSendError throws inside the
        // try, pass through unchanged rather than being mapped again below.
        throw;
    } catch (const std::exception &e) {
        // Best effort only; an error here would hide the original failure.
        if (lTransport && lTransport->isConnected()) {
            try {
                lTransport->disconnect();
            } catch (const std::exception &) {
                // the connection is given up anyway
            }
        }
        const QString lWhat = QString::fromUtf8(e.what());
        // The checks run in a fixed order: certificate and TLS errors, SMTP command errors,
        // authentication, TLS phase, connection types, then the rest. A reset socket during the
        // STARTTLS handshake arrives as socket_exception, but because Started is set and Done is
        // not, it becomes mfTls and not mfConnect.
        if (dynamic_cast<const vmime::security::cert::certificateException *>(&e) ||
            dynamic_cast<const vmime::exceptions::tls_exception *>(&e))
            RaiseSendError(mfTls, lWhat);
        // The command name decides the category: STARTTLS counts as TLS, AUTH as login, and any
        // other command as rejected. The detail joins the command with the server's response.
        if (auto *c = dynamic_cast<const vmime::exceptions::command_error *>(&e)) {
            const QString lCommand = QString::fromStdString(c->command());
            const QString lDetail = QStringLiteral("%1 %2").arg(lCommand, QString::fromStdString(c->response()));
            if (lCommand.startsWith(QLatin1String("STARTTLS"), Qt::CaseInsensitive))
                RaiseSendError(mfTls, lDetail);
            if (lCommand.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
                RaiseSendError(mfLogin, lDetail);
            RaiseSendError(mfRejected, lDetail);
        }
        if (dynamic_cast<const vmime::exceptions::authentication_error *>(&e))
            RaiseSendError(mfLogin, lWhat);
        // The TLS layer passes socket failures on as plain exceptions.
        if (lPhase->Started && !lPhase->Done)
            RaiseSendError(mfTls, lWhat);
        if (dynamic_cast<const vmime::exceptions::connection_error *>(&e) ||
            dynamic_cast<const vmime::exceptions::connection_greeting_error *>(&e) ||
            dynamic_cast<const vmime::exceptions::operation_timed_out *>(&e) ||
            dynamic_cast<const vmime::exceptions::socket_exception *>(&e))
            RaiseSendError(mfConnect, lWhat);
        // Anything not matched above.
        RaiseSendError(mfOther, lWhat);
    }
}

// Each call gives a new, independent sender.
IkzMsgPtr kzMsgEmailSmtpIndy() { return std::make_shared<TkzMsgEmailSmtpIndy>(); }

} // namespace kz
