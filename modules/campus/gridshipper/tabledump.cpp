#include "modules/campus/gridshipper/tabledump.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"

#include <QIODevice>
#include <QSaveFile>

#include <errmsg.h>
#include <mysql.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace gridshipper {

namespace {

// Statement bytes collected before they go to the device.
constexpr qsizetype cWriteChunk = 1024 * 1024;
constexpr qint64 cProgressEvery = 4096;
// How long a connect waits for the server before it asks the cancel check again.
constexpr int cConnectSliceMs = 100;
// Stack of the driver's non-blocking calls (its default is tight for a TLS handshake).
constexpr size_t cConnectStack = 256 * 1024;

void libraryInit()
{
    static std::once_flag lOnce;
    std::call_once(lOnce, [] { mysql_library_init(0, nullptr, nullptr); });
}

QString serverError(MYSQL *mConn)
{
    return QString::fromUtf8(mysql_error(mConn));
}

// The events (MYSQL_WAIT_*) that a non-blocking call waiting for mStatus may go on with, or 0
// when none came within mSliceMs.
int waitSlice(MYSQL *mConn, int mStatus, int mSliceMs)
{
    const int lSocketEvents = mStatus & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
    pollfd p{};
    p.fd = int(mysql_get_socket(mConn)); // none yet: poll only sleeps
    if (mStatus & MYSQL_WAIT_READ)
        p.events |= POLLIN;
    if (mStatus & MYSQL_WAIT_WRITE)
        p.events |= POLLOUT;
    if (mStatus & MYSQL_WAIT_EXCEPT)
        p.events |= POLLPRI;
    const int r = ::poll(&p, 1, mSliceMs);
    if (r == 0 || (r < 0 && errno == EINTR))
        return 0;
    if (r < 0)
        return lSocketEvents ? lSocketEvents : MYSQL_WAIT_TIMEOUT; // the driver finds the error
    int lEvents = 0;
    if (p.revents & POLLIN)
        lEvents |= MYSQL_WAIT_READ;
    if (p.revents & POLLOUT)
        lEvents |= MYSQL_WAIT_WRITE;
    if (p.revents & POLLPRI)
        lEvents |= MYSQL_WAIT_EXCEPT;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
        lEvents |= lSocketEvents;
    return lEvents & lSocketEvents;
}

// Ends a non-blocking connect that is still waiting: the socket is shut and every wait after
// it reported as timed out, so the driver fails the connect and unwinds; then the handle goes.
void abandonConnect(MYSQL *mConn, int mStatus)
{
    const int lSocket = int(mysql_get_socket(mConn));
    if (lSocket >= 0)
        ::shutdown(lSocket, SHUT_RDWR);
    MYSQL *lResult = nullptr;
    for (int i = 0; mStatus != 0 && i < 1000; ++i)
        mStatus = mysql_real_connect_cont(&lResult, mConn, MYSQL_WAIT_TIMEOUT);
    mysql_close(mConn);
}

std::string quoted(const QString &mName)
{
    return QuoteIdentifier(mName).toStdString();
}

// When the call that may wait for the server began: a lost connection's error tells by the time
// waited whether the server was silent for the read timeout or closed the connection.
class TWait
{
public:
    void Mark() { FStart = std::chrono::steady_clock::now(); }
    qint64 Ms() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count();
    }

private:
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};

void run(MYSQL *mConn, const std::string &mSql, TWait &mWait)
{
    mWait.Mark();
    if (mysql_real_query(mConn, mSql.data(), mSql.size()) != 0)
        kz::kzRaise(QStringLiteral("Fehler des Datenbankservers: %1").arg(serverError(mConn)));
}

// A small result read whole (structure queries, never table data).
struct TSmallResult
{
    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> Rows;
};

TSmallResult fetchAll(MYSQL *mConn, const std::string &mSql, TWait &mWait)
{
    run(mConn, mSql, mWait);
    mWait.Mark();
    MYSQL_RES *lRes = mysql_store_result(mConn);
    if (!lRes)
        kz::kzRaise(QStringLiteral("Fehler des Datenbankservers: %1").arg(serverError(mConn)));
    TSmallResult lOut;
    const unsigned lCols = mysql_num_fields(lRes);
    const MYSQL_FIELD *lFields = mysql_fetch_fields(lRes);
    for (unsigned c = 0; c < lCols; ++c)
        lOut.Names.emplace_back(lFields[c].name);
    while (MYSQL_ROW lRow = mysql_fetch_row(lRes)) {
        const unsigned long *lLen = mysql_fetch_lengths(lRes);
        std::vector<std::string> lValues;
        for (unsigned c = 0; c < lCols; ++c)
            lValues.emplace_back(lRow[c] ? std::string(lRow[c], lLen[c]) : std::string());
        lOut.Rows.push_back(std::move(lValues));
    }
    mysql_free_result(lRes);
    return lOut;
}

std::string literal(MYSQL *mConn, const QString &mText)
{
    const QByteArray lUtf8 = mText.toUtf8();
    std::string lOut(size_t(lUtf8.size()) * 2 + 3, '\0');
    lOut[0] = '\'';
    const unsigned long n = mysql_real_escape_string(mConn, lOut.data() + 1, lUtf8.constData(), lUtf8.size());
    lOut.resize(n + 1);
    lOut.push_back('\'');
    return lOut;
}

enum class TValueKind { Number, Text, Binary };

TValueKind kindOf(const MYSQL_FIELD &mField)
{
    switch (mField.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR:
        return TValueKind::Number;
    case MYSQL_TYPE_BIT:
        return TValueKind::Binary;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
        // Character set 63 is "binary": bytes, not text.
        return mField.charsetnr == 63 ? TValueKind::Binary : TValueKind::Text;
    default:
        // Dates and times, ENUM, SET, JSON: quoted text.
        return TValueKind::Text;
    }
}

// The escape letter of every byte that needs one in a quoted literal, 0 for the rest.
constexpr auto cEscapes = [] {
    std::array<char, 256> a{};
    a[0] = '0';
    a['\n'] = 'n';
    a['\r'] = 'r';
    a['\\'] = '\\';
    a['\''] = '\'';
    a['"'] = '"';
    a[0x1a] = 'Z';
    return a;
}();

void appendEscaped(std::string &mOut, const char *mData, unsigned long mLength)
{
    mOut.push_back('\'');
    const char *lStart = mData;
    const char *const lEnd = mData + mLength;
    for (const char *p = mData; p < lEnd; ++p) {
        const char lEscape = cEscapes[static_cast<unsigned char>(*p)];
        if (!lEscape)
            continue;
        mOut.append(lStart, size_t(p - lStart));
        mOut.push_back('\\');
        mOut.push_back(lEscape);
        lStart = p + 1;
    }
    mOut.append(lStart, size_t(lEnd - lStart));
    mOut.push_back('\'');
}

void appendHex(std::string &mOut, const char *mData, unsigned long mLength)
{
    if (mLength == 0) {
        mOut.append("''");
        return;
    }
    static const char cDigits[] = "0123456789ABCDEF";
    const size_t lAt = mOut.size();
    mOut.resize(lAt + 2 + size_t(mLength) * 2);
    char *o = mOut.data() + lAt;
    *o++ = '0';
    *o++ = 'x';
    for (unsigned long i = 0; i < mLength; ++i) {
        const auto b = static_cast<unsigned char>(mData[i]);
        *o++ = cDigits[b >> 4];
        *o++ = cDigits[b & 15];
    }
}

class TWriter
{
public:
    explicit TWriter(QIODevice &mOut) : FOut(mOut) { FBuffer.reserve(size_t(cWriteChunk) + 64 * 1024); }
    std::string &Buffer() { return FBuffer; }
    void Append(const std::string &mText) { FBuffer.append(mText); }
    void Append(const char *mText) { FBuffer.append(mText); }
    void FlushIfFull()
    {
        if (qsizetype(FBuffer.size()) >= cWriteChunk)
            Flush();
    }
    void Flush()
    {
        if (FBuffer.empty())
            return;
        if (FOut.write(FBuffer.data(), qint64(FBuffer.size())) != qint64(FBuffer.size()))
            kz::kzRaise(QStringLiteral("Fehler beim Schreiben der Exportdatei: %1").arg(FOut.errorString()));
        FBuffer.clear();
    }

private:
    QIODevice &FOut;
    std::string FBuffer;
};

const char *const cHeaderSettings =
    "SET NAMES utf8mb4;\n"
    "SET @OLD_TIME_ZONE=@@TIME_ZONE, TIME_ZONE='+00:00';\n"
    "SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';\n"
    "SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0;\n\n";

const char *const cFooterSettings =
    "SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS;\n"
    "SET SQL_MODE=@OLD_SQL_MODE;\n"
    "SET TIME_ZONE=@OLD_TIME_ZONE;\n";

} // namespace

QString QuoteIdentifier(const QString &mName)
{
    QString lName = mName;
    lName.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + lName + QLatin1Char('`');
}

QString CommentText(const QString &mText)
{
    QString lText = mText;
    for (QChar &c : lText) {
        const QChar::Category lCategory = c.category();
        if (lCategory == QChar::Other_Control || lCategory == QChar::Separator_Line || lCategory == QChar::Separator_Paragraph)
            c = QLatin1Char('?');
    }
    return lText;
}

TDumpLogin TDumpLogin::FromConnection(const kz::TkzConnection &mConnection)
{
    TDumpLogin l;
    l.Host = mConnection.Server;
    l.Port = mConnection.Port > 0 ? mConnection.Port : kz::TkzConnection::DefaultPort(QStringLiteral("MySQL"));
    l.User = mConnection.Username;
    l.Password = mConnection.Password;
    l.Database = mConnection.Database;
    l.ConnectTimeout = unsigned(std::max(1, mConnection.ConnectTimeoutSeconds));
    l.ReadTimeout = unsigned(std::max(1, mConnection.ReadTimeoutSeconds));
    l.WriteTimeout = unsigned(std::max(1, mConnection.WriteTimeoutSeconds));
    l.CAFile = mConnection.CAFile;
    l.TunnelTarget = mConnection.TunnelTarget;
    l.Origin = mConnection.Origin;
    l.LostTunnel = mConnection.LostTunnel;
    l.TunnelRefusal = mConnection.TunnelRefusal;
    return l;
}

QString TDumpLogin::ServerName() const
{
    return Origin.isEmpty() ? QStringLiteral("%1:%2").arg(Host).arg(Port) : Origin;
}

struct TTableDump::TImpl
{
    MYSQL *Conn = nullptr;
    std::mutex ConnMutex; // Conn against the cancel watcher
    std::atomic_bool Cancelled{false};
    ~TImpl() { Close(); }
    void Close()
    {
        MYSQL *lConn = nullptr;
        {
            std::lock_guard lLock(ConnMutex);
            std::swap(lConn, Conn);
        }
        if (lConn)
            mysql_close(lConn);
    }
    void Cancel()
    {
        Cancelled = true;
        std::lock_guard lLock(ConnMutex);
        // Shuts the socket: a read that waits for the server returns at once with an error.
        if (Conn)
            mariadb_cancel(Conn);
    }
    // Ends the connection without reading what the server still sends: freeing an unfinished
    // result reads the rest of the table, detached from its connection it only frees memory.
    // Closing sends COM_QUIT and drops the socket; the server ends the query.
    void Abandon(MYSQL_RES *mResult)
    {
        if (mResult) {
            mResult->handle = nullptr;
            mysql_free_result(mResult);
        }
        Close();
    }
};

TTableDump::TTableDump(TDumpLogin mLogin)
    : FImpl(std::make_unique<TImpl>()), FLogin(std::move(mLogin)), FReadTimeout(FLogin.ReadTimeout)
{
}

TTableDump::~TTableDump() = default;

TTableDump::TTimeouts TTableDump::ConnectionTimeouts() const
{
    TTimeouts t;
    std::lock_guard lLock(FImpl->ConnMutex);
    if (FImpl->Conn) {
        mysql_get_option(FImpl->Conn, MYSQL_OPT_READ_TIMEOUT, &t.Read);
        mysql_get_option(FImpl->Conn, MYSQL_OPT_WRITE_TIMEOUT, &t.Write);
    }
    return t;
}

kz::TkzConnectionPtr TTableDump::wording() const
{
    const kz::TkzConnectionPtr c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("MySQL");
    c->Server = FLogin.Host;
    c->Port = FLogin.Port;
    c->Origin = FLogin.Origin;
    c->CAFile = FLogin.CAFile;
    c->TunnelTarget = FLogin.TunnelTarget;
    c->ConnectTimeoutSeconds = int(FLogin.ConnectTimeout);
    c->ReadTimeoutSeconds = int(FReadTimeout);
    c->WriteTimeoutSeconds = int(FLogin.WriteTimeout);
    c->LostTunnel = FLogin.LostTunnel;
    c->TunnelRefusal = FLogin.TunnelRefusal;
    return c;
}

void TTableDump::rethrowWorded(unsigned mCode, qint64 mWaitedMs) const
{
    try {
        throw;
    } catch (const EDumpCancelled &) {
        throw;
    } catch (const std::exception &e) {
        if (!kz::TkzConnection::IsConnectionLostError(int(mCode)))
            throw;
        kz::kzRaise(wording()->StatementError(int(mCode), QString::fromUtf8(e.what()), mWaitedMs));
    }
}

void TTableDump::Connect()
{
    FImpl->Cancelled = false;
    open();
}

bool TTableDump::cancelRequested() const
{
    return FImpl->Cancelled || (FCancelCheck && FCancelCheck());
}

MYSQL *TTableDump::connectAbandonable(MYSQL *mConn, const char *mHost, const char *mUser, const char *mPassword,
                                      const char *mDB, unsigned mPort, const char *mSocket, unsigned long mFlags)
{
    MYSQL *lConnected = nullptr;
    int lStatus = mysql_real_connect_start(&lConnected, mConn, mHost, mUser, mPassword, mDB, mPort, mSocket, mFlags);
    while (lStatus != 0) {
        // The driver's own timeouts (connect, read) run out as it asked; the cancel check is
        // asked between short waits.
        const bool lTimed = lStatus & MYSQL_WAIT_TIMEOUT;
        const auto lDeadline = std::chrono::steady_clock::now()
                               + std::chrono::milliseconds(lTimed ? mysql_get_timeout_value_ms(mConn) : 0);
        int lEvents = 0;
        while (lEvents == 0) {
            if (cancelRequested()) {
                abandonConnect(mConn, lStatus);
                throw EDumpCancelled();
            }
            int lSlice = cConnectSliceMs;
            if (lTimed) {
                const auto lLeft = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       lDeadline - std::chrono::steady_clock::now())
                                       .count();
                if (lLeft <= 0) {
                    lEvents = MYSQL_WAIT_TIMEOUT;
                    break;
                }
                lSlice = int(std::min<long long>(lSlice, lLeft));
            }
            lEvents = waitSlice(mConn, lStatus, lSlice);
        }
        lStatus = mysql_real_connect_cont(&lConnected, mConn, lEvents);
    }
    return lConnected;
}

void TTableDump::open()
{
    if (FImpl->Conn)
        return;
    if (FLogin.Database.isEmpty())
        kz::kzRaise(QStringLiteral("Für den Export ist keine Datenbank angegeben."));
    libraryInit();
    MYSQL *lConn = mysql_init(nullptr);
    if (!lConn)
        kz::kzRaise(QStringLiteral("Zu wenig Speicher für die Exportverbindung."));
    mysql_options(lConn, MYSQL_OPT_CONNECT_TIMEOUT, &FLogin.ConnectTimeout);
    // A stalled server or tunnel ends the dump instead of blocking it for ever.
    mysql_options(lConn, MYSQL_OPT_READ_TIMEOUT, &FReadTimeout);
    mysql_options(lConn, MYSQL_OPT_WRITE_TIMEOUT, &FLogin.WriteTimeout);
    mysql_options(lConn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Non-blocking, so that a cancel ends even a connect that waits for a silent server.
    mysql_options(lConn, MYSQL_OPT_NONBLOCK, &cConnectStack);
    QByteArray lHost;
    try {
        // Allowed login plugins and TLS as for every database connection of the system.
        lHost = kz::TkzConnection::MySQLHostOptions(FLogin.Host, FLogin.CAFile, FLogin.TunnelTarget).toUtf8();
    } catch (...) {
        mysql_close(lConn);
        throw;
    }
    const QByteArray lUser = FLogin.User.toUtf8(), lPassword = FLogin.Password.toUtf8(), lDB = FLogin.Database.toUtf8();
    const auto lStarted = std::chrono::steady_clock::now();
    if (!connectAbandonable(lConn, lHost.constData(), lUser.constData(), lPassword.constData(), lDB.constData(),
                            unsigned(FLogin.Port), nullptr, 0)) {
        // Worded as every connect of the system: a refused forward, the connect timeout, a refused plugin.
        const QString lError = wording()->ConnectError(int(mysql_errno(lConn)), serverError(lConn), lStarted);
        mysql_close(lConn);
        kz::kzRaise(QStringLiteral("Verbindung zur Datenbank %1 auf %2 für den Export fehlgeschlagen: %3")
                        .arg(FLogin.Database, FLogin.ServerName(), lError));
    }
    {
        std::lock_guard lLock(FImpl->ConnMutex);
        FImpl->Conn = lConn;
    }
    TWait lWait;
    try {
        // A cancel from now on shuts the socket (Cancel); one that came before is seen here.
        if (FImpl->Cancelled)
            throw EDumpCancelled();
        // Times as stored, identifiers always quoted in SHOW CREATE, no mode that changes quoting.
        run(lConn, "SET SESSION time_zone='+00:00', SESSION sql_mode='', SESSION sql_quote_show_create=1, "
                   "SESSION net_write_timeout=600", lWait);
        run(lConn, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ", lWait);
    } catch (...) {
        const unsigned lError = mysql_errno(lConn);
        FImpl->Close();
        if (FImpl->Cancelled)
            throw EDumpCancelled();
        rethrowWorded(lError, lWait.Ms());
    }
}

namespace {
// Asks the cancel check while a dump runs and cancels the dump when it says so.
class TCancelWatch
{
public:
    TCancelWatch(const std::function<bool()> &mCheck, const std::function<void()> &mCancel)
    {
        if (!mCheck)
            return;
        FThread = std::thread([this, mCheck, mCancel] {
            std::unique_lock lLock(FMutex);
            while (!FStop) {
                if (FWake.wait_for(lLock, std::chrono::milliseconds(100), [this] { return FStop; }))
                    break;
                if (mCheck()) {
                    mCancel();
                    break;
                }
            }
        });
    }
    ~TCancelWatch()
    {
        if (!FThread.joinable())
            return;
        {
            std::lock_guard lLock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }

private:
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FStop = false;
    std::thread FThread;
};
} // namespace

qint64 TTableDump::Dump(const QString &mTable, QIODevice &mOut, const TDumpProgress &mProgress)
{
    if (mTable.isEmpty())
        kz::kzRaise(QStringLiteral("Kein Tabellenname für den Export."));
    // The watch runs from the connect on: a server that went silent before it answers neither.
    FImpl->Cancelled = false;
    TCancelWatch lWatch(FCancelCheck, [this] { FImpl->Cancel(); });
    open();
    MYSQL *const lConn = FImpl->Conn;
    const std::string lName = quoted(mTable);
    TWriter w(mOut);
    qint64 lRows = 0;

    bool lInTransaction = false;
    MYSQL_RES *lRes = nullptr;
    TWait lWait;
    try {
        run(lConn, "START TRANSACTION WITH CONSISTENT SNAPSHOT", lWait);
        lInTransaction = true;

        const TSmallResult lCreate = fetchAll(lConn, "SHOW CREATE TABLE " + lName, lWait);
        if (lCreate.Rows.empty() || lCreate.Rows[0].size() < 2)
            kz::kzRaise(QStringLiteral("Die Tabelle „%1“ wurde nicht gefunden.").arg(mTable));
        const bool lView = lCreate.Names[0] == "View";

        // Names and the server's text in a "--" comment: a line break would end it.
        w.Append("-- Zentrive Tabellenexport\n-- Datenbank: ");
        w.Append(CommentText(QuoteIdentifier(FLogin.Database)).toStdString());
        w.Append(lView ? ", Sicht: " : ", Tabelle: ");
        w.Append(CommentText(QuoteIdentifier(mTable)).toStdString());
        w.Append("\n-- Server: ");
        w.Append(CommentText(QString::fromUtf8(mysql_get_server_info(lConn))).toStdString());
        w.Append("\n\n");
        w.Append(cHeaderSettings);
        w.Append(lView ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ");
        w.Append(lName);
        w.Append(";\n");
        w.Append(lCreate.Rows[0][1]);
        w.Append(";\n\n");

        if (!lView) {
            // Generated columns are computed again on restore and cannot be inserted.
            const TSmallResult lColumns = fetchAll(
                lConn, "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                       "AND TABLE_NAME = " + literal(lConn, mTable) +
                           " AND EXTRA NOT LIKE '%GENERATED%' ORDER BY ORDINAL_POSITION",
                lWait);
            std::string lColumnList;
            for (const auto &lCol : lColumns.Rows) {
                if (!lColumnList.empty())
                    lColumnList.push_back(',');
                lColumnList += quoted(QString::fromStdString(lCol[0]));
            }
            if (lColumnList.empty())
                kz::kzRaise(QStringLiteral("Die Tabelle „%1“ hat keine Spalten zum Exportieren.").arg(mTable));
            const std::string lInsert = "INSERT INTO " + lName + " (" + lColumnList + ") VALUES\n";

            run(lConn, "SELECT " + lColumnList + " FROM " + lName, lWait);
            lWait.Mark();
            lRes = mysql_use_result(lConn);
            if (!lRes)
                kz::kzRaise(QStringLiteral("Fehler des Datenbankservers: %1").arg(serverError(lConn)));
            const unsigned lCols = mysql_num_fields(lRes);
            const MYSQL_FIELD *lFields = mysql_fetch_fields(lRes);
            std::vector<TValueKind> lKinds(lCols);
            for (unsigned c = 0; c < lCols; ++c)
                lKinds[c] = kindOf(lFields[c]);

            std::string &b = w.Buffer();
            size_t lStatementStart = 0;
            bool lOpen = false;
            for (;;) {
                lWait.Mark();
                const MYSQL_ROW lRow = mysql_fetch_row(lRes);
                if (!lRow)
                    break;
                const unsigned long *lLen = mysql_fetch_lengths(lRes);
                if (!lOpen) {
                    lStatementStart = b.size();
                    b.append(lInsert);
                    lOpen = true;
                } else {
                    b.append(",\n");
                }
                b.push_back('(');
                for (unsigned c = 0; c < lCols; ++c) {
                    if (c)
                        b.push_back(',');
                    if (!lRow[c]) {
                        b.append("NULL");
                        continue;
                    }
                    switch (lKinds[c]) {
                    case TValueKind::Number: b.append(lRow[c], lLen[c]); break;
                    case TValueKind::Binary: appendHex(b, lRow[c], lLen[c]); break;
                    case TValueKind::Text: appendEscaped(b, lRow[c], lLen[c]); break;
                    }
                }
                b.push_back(')');
                ++lRows;
                if (qsizetype(b.size() - lStatementStart) >= FStatementLimit) {
                    b.append(";\n");
                    lOpen = false;
                    w.FlushIfFull();
                }
                if (mProgress && lRows % cProgressEvery == 0 && !mProgress(lRows))
                    throw EDumpCancelled();
            }
            if (mysql_errno(lConn) != 0)
                kz::kzRaise(QStringLiteral("Fehler beim Lesen der Tabelle „%1“: %2").arg(mTable, serverError(lConn)));
            mysql_free_result(lRes);
            lRes = nullptr;
            if (lOpen)
                b.append(";\n");
            b.append("\n");
        }
        run(lConn, "COMMIT", lWait);
        lInTransaction = false;

        w.Append(cFooterSettings);
        w.Append("-- Ende des Exports: " + std::to_string(lRows) + (lRows == 1 ? " Zeile\n" : " Zeilen\n"));
        w.Flush();
    } catch (...) {
        const unsigned lError = mysql_errno(lConn);
        if (lRes) {
            // Freeing an unfinished result would read the rest of the table: the connection
            // goes instead, and the next dump connects again.
            FImpl->Abandon(lRes);
        } else if (lError == CR_SERVER_GONE_ERROR || lError == CR_SERVER_LOST) {
            FImpl->Close();
        } else if (lInTransaction) {
            mysql_real_query(lConn, "ROLLBACK", 8);
        }
        if (FImpl->Cancelled) {
            FImpl->Close(); // its socket is shut
            throw EDumpCancelled();
        }
        // A server silent for the read timeout, a lost tunnel, a closed connection: as the host says it.
        rethrowWorded(lError, lWait.Ms());
    }
    if (mProgress && !mProgress(lRows))
        throw EDumpCancelled();
    return lRows;
}

qint64 TTableDump::DumpToFile(const QString &mTable, const QString &mFileName, const TDumpProgress &mProgress)
{
    QSaveFile lFile(mFileName);
    if (!lFile.open(QIODevice::WriteOnly))
        kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: %2").arg(mFileName, lFile.errorString()));
    lFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 lRows = Dump(mTable, lFile, mProgress);
    if (!lFile.commit())
        kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(mFileName, lFile.errorString()));
    return lRows;
}

} // namespace gridshipper
