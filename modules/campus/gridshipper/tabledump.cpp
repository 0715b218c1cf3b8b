#include "modules/campus/gridshipper/tabledump.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"

#include <QIODevice>
#include <QSaveFile>

#include <errmsg.h>
#include <mysql.h>

#include <array>
#include <atomic>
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

void libraryInit()
{
    static std::once_flag lOnce;
    std::call_once(lOnce, [] { mysql_library_init(0, nullptr, nullptr); });
}

QString serverError(MYSQL *mConn)
{
    return QString::fromUtf8(mysql_error(mConn));
}

std::string quoted(const QString &mName)
{
    return QuoteIdentifier(mName).toStdString();
}

void run(MYSQL *mConn, const std::string &mSql)
{
    if (mysql_real_query(mConn, mSql.data(), mSql.size()) != 0)
        kz::kzRaise(QStringLiteral("Fehler des Datenbankservers: %1").arg(serverError(mConn)));
}

// A small result read whole (structure queries, never table data).
struct TSmallResult
{
    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> Rows;
};

TSmallResult fetchAll(MYSQL *mConn, const std::string &mSql)
{
    run(mConn, mSql);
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
    l.CAFile = mConnection.CAFile;
    l.Origin = mConnection.Origin;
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

TTableDump::TTableDump(TDumpLogin mLogin) : FImpl(std::make_unique<TImpl>()), FLogin(std::move(mLogin)) {}

TTableDump::~TTableDump() = default;

void TTableDump::Connect()
{
    if (FImpl->Conn)
        return;
    if (FLogin.Database.isEmpty())
        kz::kzRaise(QStringLiteral("Für den Export ist keine Datenbank angegeben."));
    libraryInit();
    MYSQL *lConn = mysql_init(nullptr);
    if (!lConn)
        kz::kzRaise(QStringLiteral("Zu wenig Speicher für die Exportverbindung."));
    const unsigned lTimeout = 10;
    mysql_options(lConn, MYSQL_OPT_CONNECT_TIMEOUT, &lTimeout);
    // A stalled server or tunnel ends the dump instead of blocking it for ever.
    mysql_options(lConn, MYSQL_OPT_READ_TIMEOUT, &FReadTimeout);
    mysql_options(lConn, MYSQL_OPT_WRITE_TIMEOUT, &FReadTimeout);
    mysql_options(lConn, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    QByteArray lHost;
    try {
        // Allowed login plugins and TLS as for every database connection of the system.
        lHost = kz::TkzConnection::MySQLHostOptions(FLogin.Host, FLogin.CAFile).toUtf8();
    } catch (...) {
        mysql_close(lConn);
        throw;
    }
    const QByteArray lUser = FLogin.User.toUtf8(), lPassword = FLogin.Password.toUtf8(), lDB = FLogin.Database.toUtf8();
    if (!mysql_real_connect(lConn, lHost.constData(), lUser.constData(), lPassword.constData(), lDB.constData(),
                            unsigned(FLogin.Port), nullptr, 0)) {
        const QString lError = kz::TkzConnection::MySQLLoginError(int(mysql_errno(lConn)), serverError(lConn), FLogin.Host,
                                                                  FLogin.Port, FLogin.User, FLogin.Database,
                                                                  FLogin.CAFile);
        mysql_close(lConn);
        kz::kzRaise(QStringLiteral("Verbindung zur Datenbank %1 auf %2 für den Export fehlgeschlagen: %3")
                        .arg(FLogin.Database, FLogin.ServerName(), lError));
    }
    {
        std::lock_guard lLock(FImpl->ConnMutex);
        FImpl->Conn = lConn;
    }
    try {
        // Times as stored, identifiers always quoted in SHOW CREATE, no mode that changes quoting.
        run(lConn, "SET SESSION time_zone='+00:00', SESSION sql_mode='', SESSION sql_quote_show_create=1, "
                   "SESSION net_write_timeout=600");
        run(lConn, "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    } catch (...) {
        FImpl->Close();
        throw;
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
    Connect();
    FImpl->Cancelled = false;
    TCancelWatch lWatch(FCancelCheck, [this] { FImpl->Cancel(); });
    MYSQL *const lConn = FImpl->Conn;
    const std::string lName = quoted(mTable);
    TWriter w(mOut);
    qint64 lRows = 0;

    bool lInTransaction = false;
    MYSQL_RES *lRes = nullptr;
    try {
        run(lConn, "START TRANSACTION WITH CONSISTENT SNAPSHOT");
        lInTransaction = true;

        const TSmallResult lCreate = fetchAll(lConn, "SHOW CREATE TABLE " + lName);
        if (lCreate.Rows.empty() || lCreate.Rows[0].size() < 2)
            kz::kzRaise(QStringLiteral("Die Tabelle \"%1\" wurde nicht gefunden.").arg(mTable));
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
                           " AND EXTRA NOT LIKE '%GENERATED%' ORDER BY ORDINAL_POSITION");
            std::string lColumnList;
            for (const auto &lCol : lColumns.Rows) {
                if (!lColumnList.empty())
                    lColumnList.push_back(',');
                lColumnList += quoted(QString::fromStdString(lCol[0]));
            }
            if (lColumnList.empty())
                kz::kzRaise(QStringLiteral("Die Tabelle \"%1\" hat keine Spalten zum Exportieren.").arg(mTable));
            const std::string lInsert = "INSERT INTO " + lName + " (" + lColumnList + ") VALUES\n";

            run(lConn, "SELECT " + lColumnList + " FROM " + lName);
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
            while (MYSQL_ROW lRow = mysql_fetch_row(lRes)) {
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
                kz::kzRaise(QStringLiteral("Fehler beim Lesen der Tabelle \"%1\": %2").arg(mTable, serverError(lConn)));
            mysql_free_result(lRes);
            lRes = nullptr;
            if (lOpen)
                b.append(";\n");
            b.append("\n");
        }
        run(lConn, "COMMIT");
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
        if (kz::TkzConnection::IsConnectionLostError(int(lError))) {
            try {
                throw;
            } catch (const EDumpCancelled &) {
                throw;
            } catch (const std::exception &e) {
                kz::kzRaise(QStringLiteral("Die Verbindung zum Datenbankserver %1 wurde unterbrochen: %2")
                                .arg(FLogin.ServerName(), QString::fromUtf8(e.what())));
            }
        }
        throw;
    }
    if (mProgress && !mProgress(lRows))
        throw EDumpCancelled();
    return lRows;
}

qint64 TTableDump::DumpToFile(const QString &mTable, const QString &mFileName, const TDumpProgress &mProgress)
{
    QSaveFile lFile(mFileName);
    if (!lFile.open(QIODevice::WriteOnly))
        kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht angelegt werden: %2").arg(mFileName, lFile.errorString()));
    lFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const qint64 lRows = Dump(mTable, lFile, mProgress);
    if (!lFile.commit())
        kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2").arg(mFileName, lFile.errorString()));
    return lRows;
}

} // namespace gridshipper
