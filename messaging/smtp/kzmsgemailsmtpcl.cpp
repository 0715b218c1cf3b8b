/*
 * libcurl transport. The setters fill FSmtp with the connection and FMessage with the mail. Send
 * builds one curl easy handle per call from both (URL, TLS, login, envelope, header lines and a
 * single MIME text part), performs it, and maps a curl failure to one of the German error texts.
 * With Debug on, a trace callback logs the SMTP dialogue with the login masked.
 */
#include "messaging/smtp/kzmsgemailsmtpcl.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kz {

namespace {

// curl_global_init runs once per process, in the first constructor.
std::once_flag gCurlInit;

// The debug trace of one connection: commands and responses, the login exchange left out.
struct TkzSmtpTrace
{
    // Set by an outgoing AUTH line and cleared by a final reply other than 334, so the client's
    // answers to server challenges are logged as stars.
    bool InAuth = false;
    QStringList Response;
};

QList<QByteArray> traceLines(const char *mData, size_t mSize)
{
    QList<QByteArray> lLines;
    // "250-a" CRLF "250 b" CRLF splits into "250-a" and "250 b"; empty lines are dropped.
    for (QByteArray l : QByteArray(mData, qsizetype(mSize)).split('\n')) {
        while (l.endsWith('\r'))
            l.chop(1);
        if (!l.isEmpty())
            lLines << l;
    }
    return lLines;
}

int traceCallback(CURL *, curl_infotype mType, char *mData, size_t mSize, void *mUser)
{
    auto *lTrace = static_cast<TkzSmtpTrace *>(mUser);
    switch (mType) {
    case CURLINFO_TEXT: {
        const QByteArray lText = QByteArray(mData, qsizetype(mSize)).trimmed();
        if (lText.startsWith("Connected to "))
            TkzLog::Send(QStringLiteral("Connection opened"), QString::fromUtf8(lText));
        break;
    }
    case CURLINFO_HEADER_OUT:
        for (const QByteArray &l : traceLines(mData, mSize)) {
            // "AUTH PLAIN xyz" is logged as "AUTH PLAIN ***": the mechanism stays and the initial
            // response is hidden.
            if (l.left(5).toUpper() == "AUTH ") {
                lTrace->InAuth = true;
                const QByteArray lMechanism = l.mid(5).split(' ').value(0);
                TkzLog::Send(QStringLiteral("cmd"), QStringLiteral("AUTH %1 ***").arg(QString::fromLatin1(lMechanism)));
            } else if (lTrace->InAuth) {
                TkzLog::Send(QStringLiteral("cmd"), QStringLiteral("***"));
            } else {
                TkzLog::Send(QStringLiteral("cmd"), QString::fromUtf8(l));
            }
        }
        break;
    case CURLINFO_HEADER_IN:
        for (const QByteArray &l : traceLines(mData, mSize)) {
            const QString lLine = QString::fromUtf8(l);
            TkzLog::Send(QStringLiteral("ReceiveResponse"), lLine);
            lTrace->Response << lLine;
            // A reply ends at a line shorter than four characters or with a space after the code:
            // "250-SIZE" and then "250 OK" are logged together, with code 250.
            if (l.size() < 4 || l.at(3) == ' ') {
                const QString lCode = lLine.left(3);
                TkzLog::Send(QStringLiteral("AResponse"), lTrace->Response.join(QLatin1Char('\n')));
                TkzLog::Send(QStringLiteral("AResponseCode"), lCode);
                lTrace->Response.clear();
                if (lCode != QLatin1String("334"))
                    lTrace->InAuth = false;
            }
        }
        break;
    default:
        // Message data and TLS records are not traced.
        break;
    }
    return 0;
}

// One deleter for the three curl types, chosen by overload, so each unique_ptr frees its object
// with the matching curl function.
struct TkzCurlFree
{
    void operator()(CURL *p) const { curl_easy_cleanup(p); }
    void operator()(curl_slist *p) const { curl_slist_free_all(p); }
    void operator()(curl_mime *p) const { curl_mime_free(p); }
};

QByteArray crlfText(const QString &mText)
{
    QByteArray lText = mText.toUtf8();
    // CRLF is turned into LF first so it is not doubled, lone CRs become LF, and then every LF
    // becomes CRLF: "a", CR, "b", CRLF, "c", LF ends as a, b and c, each followed by CRLF.
    lText.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    return lText;
}

} // namespace

TkzMsgEmailSmtpCl::TkzMsgEmailSmtpCl()
{
    std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    FDebug = false;
}

TkzMsgEmailSmtpCl::~TkzMsgEmailSmtpCl() = default;

IkzMsgPtr TkzMsgEmailSmtpCl::InitByIni(const QString &, const QString &) { return Self(); }

IkzMsgPtr TkzMsgEmailSmtpCl::Host(const QString &mHost)
{
    FSmtp.Server = mHost;
    FSmtp.HostName = mHost;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::Password(const QString &mPassword)
{
    FSmtp.Password = mPassword;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::Port(int mPort)
{
    FSmtp.Port = mPort;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::Sender(const QString &mEmail, const QString &mName)
{
    // Name and address are both checked before either is stored; an empty address is accepted
    // here, but CheckSendable refuses it at Send.
    const QString lEmail = mEmail.trimmed();
    CheckHeaderText(mName);
    if (!lEmail.isEmpty())
        CheckAddress(lEmail);
    FMessage.FromName = mName;
    FMessage.FromEmail = lEmail;
    // MailFrom is the envelope sender used in MAIL FROM; FromEmail goes into the From header.
    FSmtp.MailFrom = lEmail;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::Username(const QString &mUsername)
{
    FSmtp.UserName = mUsername;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::UseTls(bool mUseTls)
{
    // True selects STARTTLS and false selects none; implicit TLS is reachable only through
    // TlsMode.
    FSmtp.TlsMode = mUseTls ? tmExplicitTls : tmNoTls;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::TlsMode(TkzMsgTlsMode mMode)
{
    FSmtp.TlsMode = mMode;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::Recipients(const QString &mList)
{
    // SplitRecipients raises before the assignment, so a bad list leaves the old one in place;
    // with Debug on, each piece is logged.
    const QStringList lList = SplitRecipients(mList, FDebug);
    FMessage.To = lList;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtpCl::Send()
{
    CheckSendable();
    FSmtp.MailAgent = QStringLiteral("Clever Internet Suite");
    FSmtp.TlsFlags = 63;
    FSmtp.UseEhlo = true;

    if (FDebug) {
        TkzLog::Send(QStringLiteral("FMessage"), DescribeMail(FMessage));
        QJsonObject o;
        o[QStringLiteral("Server")] = FSmtp.Server;
        o[QStringLiteral("Port")] = FSmtp.Port;
        o[QStringLiteral("UserName")] = FSmtp.UserName;
        o[QStringLiteral("TlsMode")] = int(FSmtp.TlsMode);
        o[QStringLiteral("TlsFlags")] = FSmtp.TlsFlags;
        o[QStringLiteral("MailAgent")] = FSmtp.MailAgent;
        o[QStringLiteral("UseEhlo")] = FSmtp.UseEhlo;
        o[QStringLiteral("MailFrom")] = FSmtp.MailFrom;
        o[QStringLiteral("CAFile")] = CAFile();
        TkzLog::Send(QStringLiteral("FSmtp"), QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
    }

    // A fresh handle for each Send, freed by its deleter on return and on every raise below.
    std::unique_ptr<CURL, TkzCurlFree> lCurl(curl_easy_init());
    if (!lCurl)
        RaiseSendError(mfOther, QStringLiteral("libcurl"));
    CURL *c = lCurl.get();
    char lError[CURL_ERROR_SIZE] = {0};

    const QByteArray lScheme = FSmtp.TlsMode == tmImplicitTls ? "smtps" : "smtp";
    const QByteArray lUrl = lScheme + "://" + FSmtp.Server.toUtf8() + ":" + QByteArray::number(FSmtp.Port);
    curl_easy_setopt(c, CURLOPT_URL, lUrl.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, lError);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
    // CURLUSESSL_ALL makes STARTTLS mandatory, and the transfer fails if the server cannot
    // upgrade; with smtps the TLS comes from the scheme.
    curl_easy_setopt(c, CURLOPT_USE_SSL, FSmtp.TlsMode == tmExplicitTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    // At least TLS 1.2, with the certificate chain and the host name verified.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray lCAFile = CAFile().toLocal8Bit();
    // Only a CA file that is set overrides curl's default certificate store.
    if (!lCAFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, lCAFile.constData());

    const QByteArray lUser = FSmtp.UserName.toUtf8();
    const QByteArray lPassword = FSmtp.Password.toUtf8();
    // A login is sent only when there is a username; a password alone is not sent.
    if (!lUser.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, lUser.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, lPassword.constData());
    }

    const QByteArray lFrom = "<" + FSmtp.MailFrom.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, lFrom.constData());
    // The recipient and header lists must outlive curl_easy_perform, because curl keeps the list
    // pointers.
    std::unique_ptr<curl_slist, TkzCurlFree> lRcpt;
    QByteArrayList lTo;
    for (const QString &lAddress : FMessage.To) {
        const QByteArray a = lAddress.toUtf8();
        // Ownership passes to curl_slist_append, and the head it returns is owned again.
        lRcpt.reset(curl_slist_append(lRcpt.release(), ("<" + a + ">").constData()));
        lTo << a;
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, lRcpt.get());

    std::unique_ptr<curl_slist, TkzCurlFree> lHeaders;
    // Date is local time in RFC 2822 form, and the From name and Subject are encoded as needed. To
    // is folded with CRLF plus a space once the comma-joined list exceeds 900 characters.
    const QByteArrayList lHeaderLines = {
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1(),
        "From: " + EncodeMailbox(FMessage.FromEmail, FMessage.FromName),
        // Folded when long: a header line stays below the 998 characters SMTP allows.
        "To: " + lTo.join(lTo.join(", ").size() > 900 ? ",\r\n " : ", "),
        "Subject: " + EncodeHeaderText(FMessage.Subject),
        "Message-ID: " + NewMessageId(FMessage.FromEmail),
        "X-Mailer: " + FSmtp.MailAgent.toUtf8(),
    };
    for (const QByteArray &h : lHeaderLines)
        lHeaders.reset(curl_slist_append(lHeaders.release(), h.constData()));
    // libcurl sends these lines as the mail header of the MIME post.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, lHeaders.get());

    // One text/plain UTF-8 part; quoted-printable keeps the transferred body 7-bit with short
    // lines.
    std::unique_ptr<curl_mime, TkzCurlFree> lMime(curl_mime_init(c));
    curl_mimepart *lPart = curl_mime_addpart(lMime.get());
    const QByteArray lBody = crlfText(FMessage.Body);
    curl_mime_data(lPart, lBody.constData(), size_t(lBody.size()));
    curl_mime_type(lPart, "text/plain; charset=UTF-8");
    curl_mime_encoder(lPart, "quoted-printable");
    curl_easy_setopt(c, CURLOPT_MIMEPOST, lMime.get());

    TkzSmtpTrace lTrace;
    if (FDebug) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, traceCallback);
        // The trace lives on the stack until after the perform call that uses it.
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, &lTrace);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }

    const CURLcode lResult = curl_easy_perform(c);
    if (lResult == CURLE_OK)
        return Self();

    // The error buffer is used first; when curl left it empty, the generic text for the code is
    // used.
    const QString lDetail = lError[0] ? QString::fromUtf8(lError) : QString::fromUtf8(curl_easy_strerror(lResult));
    // The cases need no break, because RaiseSendError never returns.
    switch (lResult) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        RaiseSendError(mfConnect, lDetail);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
        RaiseSendError(mfTls, lDetail);
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        RaiseSendError(mfLogin, lDetail);
    case CURLE_SEND_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
        // Send, receive and odd-reply errors whose detail mentions "failed:" or "DATA" count as a
        // rejection; all others fall to mfOther.
        if (lDetail.contains(QLatin1String("failed:")) || lDetail.contains(QLatin1String("DATA")))
            RaiseSendError(mfRejected, lDetail);
        RaiseSendError(mfOther, lDetail);
    default:
        RaiseSendError(mfOther, lDetail);
    }
}

// make_shared provides the owner that Self needs.
IkzMsgPtr kzMsgEmailSmtpCl() { return std::make_shared<TkzMsgEmailSmtpCl>(); }

} // namespace kz
