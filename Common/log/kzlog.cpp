#include "Common/log/kzlog.h"
#include "Common/log/kzlogviewer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/sinks/base_sink.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kz {

namespace {

// ---- masking ---------------------------------------------------------------------------

const QString kMask = QStringLiteral("***");
const QString kSecretWords = QStringLiteral("password|passwort|passwd|pwd|passphrase|token|secret|cookie|authorization|sessid");

const QRegularExpression &secretName()
{
    static const QRegularExpression lRe(QStringLiteral("(%1)").arg(kSecretWords),
                                        QRegularExpression::CaseInsensitiveOption);
    return lRe;
}

bool isSecretName(const QString &mName)
{
    return secretName().match(mName).hasMatch();
}

QString maskText(const QString &mText);

QJsonValue maskJson(const QJsonValue &mValue)
{
    if (mValue.isObject()) {
        QJsonObject lObj = mValue.toObject();
        for (auto it = lObj.begin(); it != lObj.end(); ++it)
            it.value() = isSecretName(it.key()) ? QJsonValue(kMask) : maskJson(it.value());
        return lObj;
    }
    if (mValue.isArray()) {
        QJsonArray lArr = mValue.toArray();
        for (qsizetype i = 0; i < lArr.size(); ++i)
            lArr[i] = maskJson(lArr[i]);
        return lArr;
    }
    if (mValue.isString())
        return maskText(mValue.toString());
    return mValue;
}

QString maskText(const QString &mText)
{
    if (mText.isEmpty())
        return mText;
    const QString lKey = QStringLiteral("[A-Za-z0-9_.\\-]*(?:%1)[A-Za-z0-9_.\\-]*").arg(kSecretWords);
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    // Header lines: everything after the colon.
    static const QRegularExpression lHeader(
        QStringLiteral("\\b((?:proxy-)?authorization|(?:set-)?cookie)([ \\t]*:[ \\t]*)[^\\r\\n]*"), ci);
    static const QRegularExpression lBearer(QStringLiteral("\\b(bearer|basic)\\s+[A-Za-z0-9._~+/=\\-]{6,}"), ci);
    // "key": "value" inside texts that are not whole JSON documents.
    static const QRegularExpression lJsonPair(
        QStringLiteral("(\"%1\"\\s*:\\s*)(\"(?:[^\"\\\\]|\\\\.)*\"|[^,}\\]\\s]+)").arg(lKey), ci);
    // "key: value" lines: the rest of the line, blanks included.
    static const QRegularExpression lLine(
        QStringLiteral("(?<![A-Za-z0-9_.\\-])(%1)([ \\t]*:[ \\t]*)[^\\r\\n]*").arg(lKey), ci);
    // key=value (connection strings, URLs, ini lines).
    static const QRegularExpression lPair(
        QStringLiteral("(?<![A-Za-z0-9_.\\-])(%1)(\\s*=\\s*)(\"[^\"]*\"|'[^']*'|[^\\s;&,\"'<>]*)").arg(lKey), ci);
    // <Password>value</Password>
    static const QRegularExpression lXml(QStringLiteral("(<(?:\\w+:)?(%1)\\b[^>]*>)[^<]*(</)").arg(lKey), ci);
    // scheme://user:password@host
    static const QRegularExpression lUserInfo(QStringLiteral("(://[^/\\s:@]*):[^@\\s/]*@"));
    // Query parameters of signed or one-time addresses (only after "?" or "&": "code" or "key"
    // elsewhere are ordinary words).
    static const QRegularExpression lQuery(
        QStringLiteral("([?&](?:sig|signature|key|code|credential|session|sid|auth|x-amz-[A-Za-z0-9_\\-]*)=)[^&#\\s\"'<>]*"), ci);

    QString lOut = mText;
    lOut.replace(lHeader, QStringLiteral("\\1\\2") + kMask);
    lOut.replace(lBearer, QStringLiteral("\\1 ") + kMask);
    lOut.replace(lJsonPair, QStringLiteral("\\1\"") + kMask + QStringLiteral("\""));
    lOut.replace(lLine, QStringLiteral("\\1\\2") + kMask);
    lOut.replace(lPair, QStringLiteral("\\1\\2") + kMask);
    lOut.replace(lXml, QStringLiteral("\\1") + kMask + QStringLiteral("\\3"));
    lOut.replace(lUserInfo, QStringLiteral("\\1:") + kMask + QStringLiteral("@"));
    lOut.replace(lQuery, QStringLiteral("\\1") + kMask);
    return lOut;
}

// ---- the TCP sink ----------------------------------------------------------------------

// Sends each line to host:port; connects on demand, drops lines while nothing listens and
// retries after a pause. Runs on the logger's worker thread, so the caller never waits.
class TkzTcpSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    TkzTcpSink(std::string mHost, quint16 mPort) : FHost(std::move(mHost)), FPort(mPort) {}
    ~TkzTcpSink() override { closeSocket(); }

protected:
    void sink_it_(const spdlog::details::log_msg &mMsg) override
    {
        if (FSocket < 0 && !connectNow())
            return;
        std::string lLine(mMsg.payload.data(), mMsg.payload.size());
        lLine += '\n';
        if (!sendAll(lLine))
            closeSocket();
    }
    void flush_() override {}

private:
    bool connectNow()
    {
        const auto lNow = std::chrono::steady_clock::now();
        if (lNow < FNextTry)
            return false;
        FNextTry = lNow + std::chrono::seconds(3);
        addrinfo lHints{};
        lHints.ai_family = AF_UNSPEC;
        lHints.ai_socktype = SOCK_STREAM;
        addrinfo *lList = nullptr;
        const std::string lPort = std::to_string(FPort);
        if (getaddrinfo(FHost.c_str(), lPort.c_str(), &lHints, &lList) != 0)
            return false;
        for (addrinfo *a = lList; a && FSocket < 0; a = a->ai_next) {
            int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0)
                continue;
            int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
            if (rc != 0 && errno == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                int err = 0;
                socklen_t len = sizeof(err);
                if (poll(&p, 1, 500) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                    rc = 0;
            }
            if (rc == 0)
                FSocket = fd;
            else
                ::close(fd);
        }
        freeaddrinfo(lList);
        return FSocket >= 0;
    }

    bool sendAll(const std::string &mData)
    {
        size_t lDone = 0;
        while (lDone < mData.size()) {
            ssize_t n = ::send(FSocket, mData.data() + lDone, mData.size() - lDone, MSG_NOSIGNAL);
            if (n > 0) {
                lDone += size_t(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{FSocket, POLLOUT, 0};
                if (poll(&p, 1, 1000) == 1)
                    continue;
            }
            return false;
        }
        return true;
    }

    void closeSocket()
    {
        if (FSocket >= 0)
            ::close(FSocket);
        FSocket = -1;
    }

    std::string FHost;
    quint16 FPort;
    int FSocket = -1;
    std::chrono::steady_clock::time_point FNextTry{};
};

struct TkzLogState
{
    std::mutex Lock;
    TkzLog::TkzLogSink TestSink;
    std::shared_ptr<spdlog::details::thread_pool> Pool;
    std::shared_ptr<spdlog::async_logger> Network;
    QString Target;
};

// Never destroyed: logging stays possible from static destructors; the network sink is
// stopped (and its queue sent) by an exit handler instead.
TkzLogState &state()
{
    static TkzLogState *lState = new TkzLogState;
    return *lState;
}

std::string jsonLine(const char *mLevel, const QString &mTitle, const QString &mValue)
{
    nlohmann::ordered_json j;
    j["time"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    j["level"] = mLevel;
    j["title"] = mTitle.toStdString();
    j["value"] = mValue.toStdString();
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void emitLine(const char *mLevel, const QString &mTitle, const QString &mValue, bool mToStderr)
{
    const QString lTitle = TkzLog::Mask(mTitle);
    const QString lValue = TkzLog::Mask(mValue);
    const std::string lLine = jsonLine(mLevel, lTitle, lValue);
    TkzLog::TkzLogSink lSink;
    std::shared_ptr<spdlog::async_logger> lNetwork;
    {
        auto &s = state();
        std::lock_guard<std::mutex> lLock(s.Lock);
        lSink = s.TestSink;
        lNetwork = s.Network;
    }
    if (mToStderr) {
        const QByteArray lText = (lValue.isEmpty() ? lTitle : lTitle + QStringLiteral(": ") + lValue).toUtf8();
        std::fprintf(stderr, "%s: %s\n", mLevel, lText.constData());
    }
    if (lNetwork)
        lNetwork->info(lLine);
    if (lSink)
        lSink(QString::fromStdString(lLine));
}

} // namespace

QString TkzLog::Mask(const QString &mText)
{
    const QString lTrimmed = mText.trimmed();
    if (lTrimmed.startsWith(QLatin1Char('{')) || lTrimmed.startsWith(QLatin1Char('['))) {
        QJsonParseError lError{};
        const QJsonDocument lDoc = QJsonDocument::fromJson(lTrimmed.toUtf8(), &lError);
        if (lError.error == QJsonParseError::NoError) {
            const QJsonValue lMasked = maskJson(lDoc.isObject() ? QJsonValue(lDoc.object()) : QJsonValue(lDoc.array()));
            const QJsonDocument lOut = lMasked.isObject() ? QJsonDocument(lMasked.toObject()) : QJsonDocument(lMasked.toArray());
            return QString::fromUtf8(lOut.toJson(QJsonDocument::Compact));
        }
    }
    return maskText(mText);
}

void kzLogViewerClear()
{
    emitLine("clear", QStringLiteral("Log-Anzeige geleert"), QString(), false);
}

void TkzLog::Send(const QString &mTitle, const QString &mValue)
{
    emitLine("info", mTitle, mValue, false);
}

void TkzLog::SendWarning(const QString &mMessage)
{
    emitLine("warning", mMessage, QString(), true);
}

void TkzLog::SendError(const QString &mMessage)
{
    emitLine("error", mMessage, QString(), true);
}

void TkzLog::SendException(const QString &mTitle, const std::exception &mError)
{
    emitLine("exception", mTitle, QString::fromUtf8(mError.what()), true);
}

void TkzLog::SendStrings(const QString &mTitle, const QStringList &mLines)
{
    QStringList lMasked;
    lMasked.reserve(mLines.size());
    for (const QString &l : mLines)
        lMasked << Mask(l);
    emitLine("info", mTitle, lMasked.join(QLatin1Char('\n')), false);
}

void TkzLog::SetTestSink(TkzLogSink mSink)
{
    auto &s = state();
    std::lock_guard<std::mutex> lLock(s.Lock);
    s.TestSink = std::move(mSink);
}

void TkzCodeSite::InitTcp(const QString &mIP)
{
    QString lHost = mIP.trimmed();
    {
        // Host and every module library start logging; the same destination stays as it is.
        auto &s = state();
        std::lock_guard<std::mutex> lLock(s.Lock);
        if (s.Network && s.Target == lHost)
            return;
    }
    Stop();
    quint16 lPort = DefaultPort;
    static const QRegularExpression lWithPort(QStringLiteral("^(\\[[^\\]]+\\]|[^:]+):(\\d{1,5})$"));
    const auto m = lWithPort.match(lHost);
    if (m.hasMatch()) {
        const uint p = m.captured(2).toUInt();
        if (p > 0 && p < 65536) {
            lHost = m.captured(1);
            lPort = quint16(p);
        }
    }
    if (lHost.startsWith(QLatin1Char('[')) && lHost.endsWith(QLatin1Char(']')))
        lHost = lHost.mid(1, lHost.size() - 2);
    if (lHost.isEmpty())
        return;
    static std::once_flag lExitHandler;
    std::call_once(lExitHandler, [] { std::atexit([] { TkzCodeSite::Stop(); }); });
    auto lPool = std::make_shared<spdlog::details::thread_pool>(8192, 1);
    auto lSink = std::make_shared<TkzTcpSink>(lHost.toStdString(), lPort);
    auto lLogger = std::make_shared<spdlog::async_logger>("kzcodesite", lSink, lPool,
                                                          spdlog::async_overflow_policy::overrun_oldest);
    lLogger->set_level(spdlog::level::trace);
    auto &s = state();
    std::lock_guard<std::mutex> lLock(s.Lock);
    s.Pool = lPool;
    s.Network = lLogger;
    s.Target = mIP.trimmed();
}

void TkzCodeSite::Stop()
{
    std::shared_ptr<spdlog::details::thread_pool> lPool;
    std::shared_ptr<spdlog::async_logger> lLogger;
    {
        auto &s = state();
        std::lock_guard<std::mutex> lLock(s.Lock);
        lPool = std::move(s.Pool);
        lLogger = std::move(s.Network);
        s.Target.clear();
    }
    // Releasing the pool lets its worker send what is queued, then join.
    lLogger.reset();
    lPool.reset();
}

} // namespace kz
