/*
 * Runs SQL queries as a dataset on Qt SQL: "&name" macros are expanded into the text, ":name"
 * parameters are bound as positional "?" markers, result rows are read into the dataset, and
 * inserts, updates and deletes are written back to one detected table. DoOpen drives the read
 * path. FinalSQL builds the text, SingleTable picks the table to write to, SQLite may get a hidden
 * rowid column, and then either OpenMysqlNative or a QSqlQuery run by RunQuery produces the rows.
 * Column types come from the Qt record and are refined by ReadNativeMetadata; rows are read with
 * direct sqlite3 calls when possible, else through QSqlQuery::next. Writes go through
 * CheckCanModify, which needs DetectKey to have found key fields; KeyWhere builds the row
 * condition from old values or from the hidden rowid stored after the visible fields. The sqlite3
 * functions are looked up at run time with dlopen/dlsym, and one prepared INSERT is cached in
 * FInsert until DoClose drops it.
 */
#include "Common/data/kzsqlquery.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/log/kzlog.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <charconv>
#include <dlfcn.h>
#include <mysql.h>

namespace kz {

using namespace kz::data;

namespace {

// Alias of the hidden rowid column that DoOpen and RefreshRecord insert before FROM on SQLite; it
// also serves as the only key field name in that case.
const QString kRowIdAlias = QStringLiteral("kz__rowid");

// ---- SQL scanning: placeholders and macros outside quotes and comments

struct TkzSqlToken
{
    // Pos and Len span the whole token including its ':' or '&', so replacing that span removes
    // the sigil too; Name holds only the characters after it.
    int Pos;
    int Len;
    QString Name;
    bool Macro;  // "&name" (else ":name")
};

// Only a letter or underscore may start a name, so ":1" or "&2" are never taken as a parameter or
// macro, while digits may follow inside the name.
bool IsNameStart(QChar c) { return c.isLetter() || c == '_'; }
bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Moves i past a "--" or "/* */" comment starting at i; false when none starts there.
bool SkipSqlComment(const QString &s, int &i)
{
    const int n = int(s.size());
    // A comment opener needs two characters, so the last character of the string never starts one.
    if (i + 1 >= n)
        return false;
    if (s[i] == '-' && s[i + 1] == '-') {
        // A "--" comment runs through its newline; without a newline it swallows the rest of the
        // string (i becomes n).
        const int e = int(s.indexOf('\n', i));
        i = e < 0 ? n : e + 1;
        return true;
    }
    if (s[i] == '/' && s[i + 1] == '*') {
        const int e = int(s.indexOf(QLatin1String("*/"), i + 2));
        i = e < 0 ? n : e + 2;
        return true;
    }
    return false;
}

} // namespace

// Moves i past a quoted string or a comment that starts at i and returns true; false leaves i
// untouched. Single and double quotes honour backslash escapes, backticks do not, and a doubled
// quote character inside counts as one literal quote. Example: for 'it''s', the scan meets the
// quote after "it", sees a second quote and jumps both, then stops at the closing quote. An
// unclosed quote leaves i at n + 1, which ends any loop that runs while i < n.
bool kzSqlSkipQuotedOrComment(const QString &s, int &i)
{
    const int n = int(s.size());
    if (i >= n)
        return false;
    const QChar c = s[i];
    if (c == '\'' || c == '"' || c == '`') {
        int j = i + 1;
        while (j < n) {
            // The backslash and the escaped character are skipped together, so \' does not close a
            // single-quoted string.
            if (s[j] == '\\' && c != '`' && j + 1 < n) {
                j += 2;
                continue;
            }
            if (s[j] == c) {
                // A doubled delimiter (two quotes in a row) is an escaped quote, not the end of
                // the literal.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                break;
            }
            ++j;
        }
        // i lands just after the closing quote.
        i = j + 1;
        return true;
    }
    return SkipSqlComment(s, i);
}

namespace {

// The ":name" parameters and "&name" macros outside quotes and comments.
QList<TkzSqlToken> ScanSql(const QString &s, bool mMacros, bool mParams)
{
    // Tokens come in order of occurrence, and repeated names appear once per occurrence; RunQuery
    // relies on that order for positional binding.
    QList<TkzSqlToken> r;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        // c is read before the skip; when the skip consumes a quote or comment, the loop restarts
        // at the new i.
        if (kzSqlSkipQuotedOrComment(s, i))
            continue;
        // A ':' right after another ':' is not a parameter, so a cast such as "x::int" yields no
        // token: the first ':' is followed by ':', and the second is preceded by one. The same
        // rule keeps "&&" out of the macro list.
        if (mParams && c == ':' && i + 1 < n && IsNameStart(s[i + 1]) && (i == 0 || s[i - 1] != ':')) {
            int j = i + 1;
            while (j < n && IsNameChar(s[j]))
                ++j;
            // Example: for ":Cust_1 " the token has Pos at the colon, Len 7 and Name "Cust_1".
            r << TkzSqlToken{i, j - i, s.mid(i + 1, j - i - 1), false};
            i = j;
            continue;
        }
        if (mMacros && c == '&' && i + 1 < n && IsNameStart(s[i + 1]) && (i == 0 || s[i - 1] != '&')) {
            int j = i + 1;
            while (j < n && IsNameChar(s[j]))
                ++j;
            r << TkzSqlToken{i, j - i, s.mid(i + 1, j - i - 1), true};
            i = j;
            continue;
        }
        ++i;
    }
    return r;
}

// Top-level words of a statement (outside quotes, comments and parentheses), with positions.
struct TkzWord
{
    // Pos is the offset in the scanned text; Raw is the exact source text. Text is the A-Z-lowered
    // word for plain names, the raw text for quoted identifiers, and just "'" for string literals.
    // Depth is the parenthesis nesting at the word.
    int Pos;
    QString Text;  // folded A-Z for keywords; raw for identifiers
    QString Raw;
    int Depth;
};

// Splits a statement into words, literals and single punctuation characters, tracking parenthesis
// depth; comments and whitespace produce nothing. Unlike kzSqlSkipQuotedOrComment, it also treats
// [bracketed] names as quoted identifiers.
QList<TkzWord> Words(const QString &s)
{
    QList<TkzWord> r;
    const int n = int(s.size());
    int i = 0, lDepth = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const QChar lEnd = c == '[' ? QChar(']') : c;
            int j = i + 1;
            while (j < n) {
                // Backslash escapes count only inside single-quoted literals here; double-quoted,
                // backticked and bracketed names take their content as written.
                if (s[j] == '\\' && c == '\'' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                if (s[j] == lEnd) {
                    // A doubled closing quote stays inside the name, but "]]" does not escape a
                    // bracket: the first ']' always ends it.
                    if (j + 1 < n && s[j + 1] == lEnd && c != '[') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const QString lRaw = s.mid(i, j + 1 - i);
            // Literals collapse to Text "'" so their content can never match a keyword such as
            // "from" in SingleTable.
            if (c != '\'')
                r << TkzWord{i, lRaw, lRaw, lDepth};
            else
                r << TkzWord{i, QStringLiteral("'"), lRaw, lDepth};
            i = j + 1;
            continue;
        }
        // Comments are skipped without producing a word.
        if (SkipSqlComment(s, i))
            continue;
        if (c == '(') {
            r << TkzWord{i, "(", "(", lDepth};
            ++lDepth;
            ++i;
            continue;
        }
        if (c == ')') {
            // The depth drops before ')' is recorded, so each ')' carries the same depth as its
            // '('.
            --lDepth;
            r << TkzWord{i, ")", ")", lDepth};
            ++i;
            continue;
        }
        // Names, keywords and numbers all become words; '$' counts as a name character.
        if (IsNameChar(c) || c == '$') {
            int j = i;
            while (j < n && (IsNameChar(s[j]) || s[j] == '$'))
                ++j;
            const QString lRaw = s.mid(i, j - i);
            r << TkzWord{i, kzLowerAZ(lRaw), lRaw, lDepth};
            i = j;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        // Any other character, such as '.', ',', ';' or '*', becomes a word of its own.
        r << TkzWord{i, QString(c), QString(c), lDepth};
        ++i;
    }
    return r;
}

// Strips one level of "...", `...` or [...] quoting and collapses doubled inner quotes (not for
// brackets): "a""b" becomes a"b. Anything else, including a single character, comes back
// unchanged.
QString Unquote(const QString &mIdent)
{
    if (mIdent.size() >= 2) {
        const QChar a = mIdent.front(), b = mIdent.back();
        if ((a == '"' && b == '"') || (a == '`' && b == '`') || (a == '[' && b == ']')) {
            QString r = mIdent.mid(1, mIdent.size() - 2);
            if (a != '[')
                r.replace(QString(a) + a, QString(a));
            return r;
        }
    }
    return mIdent;
}

// The single table of "SELECT ... FROM <table> [alias] [WHERE|ORDER|LIMIT ...]"; empty otherwise.
// mFromPos: position of the top-level FROM.
QString SingleTable(const QString &mSQL, int &mFromPos)
{
    // Reset first, so every empty return leaves mFromPos at -1.
    mFromPos = -1;
    const QList<TkzWord> w = Words(mSQL);
    // Only a statement whose first word is SELECT can name an update table.
    if (w.isEmpty() || w[0].Text != "select")
        return {};
    int lFrom = -1;
    // Only top-level words count, so keywords inside subqueries or function calls do not reject
    // the statement. At top level, DISTINCT, set operators, grouping, joins and INTO all make the
    // result unwritable. The first top-level FROM wins.
    for (int i = 1; i < w.size(); ++i) {
        if (w[i].Depth != 0)
            continue;
        const QString &t = w[i].Text;
        if (t == "distinct" || t == "union" || t == "intersect" || t == "except" || t == "group" || t == "having" ||
            t == "join" || t == "into")
            return {};
        if (t == "from" && lFrom < 0)
            lFrom = i;
    }
    if (lFrom < 0 || lFrom + 1 >= w.size())
        return {};
    int i = lFrom + 1;
    // A derived table "(SELECT ...)" or a string after FROM names no table.
    if (w[i].Text == "(" || w[i].Text == "'")
        return {};
    // Dotted names are collected part by part and unquoted: main."Orders" becomes "main.Orders".
    QStringList lParts{Unquote(w[i].Raw)};
    ++i;
    while (i + 1 < w.size() && w[i].Text == "." && w[i].Depth == 0) {
        lParts << Unquote(w[i + 1].Raw);
        i += 2;
    }
    // optional alias
    if (i < w.size() && w[i].Text == "as")
        i += 2;
    else if (i < w.size() && w[i].Depth == 0 && w[i].Text != "where" && w[i].Text != "order" && w[i].Text != "limit" &&
             w[i].Text != "for" && w[i].Text != "lock" && w[i].Text != ";" && (IsNameStart(w[i].Raw[0]) || w[i].Raw[0] == '`' || w[i].Raw[0] == '"'))
        ++i;
    // After the table and optional alias, only WHERE, ORDER, LIMIT, FOR, LOCK or ';' may follow;
    // anything else, such as a further table, rejects the statement.
    if (i < w.size()) {
        const QString &t = w[i].Text;
        if (t != "where" && t != "order" && t != "limit" && t != "for" && t != "lock" && t != ";")
            return {};
    }
    // A top-level comma or JOIN anywhere after FROM means more than one table, e.g. "SELECT * FROM
    // a, b" yields empty; this also rejects a comma that follows a WHERE condition at top level.
    for (int k = lFrom + 1; k < w.size(); ++k)
        if (w[k].Depth == 0 && (w[k].Text == "," || w[k].Text == "join"))
            return {};
    // The offset of the FROM keyword in mSQL; DoOpen and RefreshRecord insert the rowid column
    // there, right after the select list.
    mFromPos = w[lFrom].Pos;
    return lParts.join('.');
}

// ---- native metadata

void *SqliteSym(const char *mName)
{
    // The static lambda runs once per process. RTLD_NOLOAD first picks up the copy already loaded
    // by the Qt SQLite driver, so the same library instance serves its statement handles; only if
    // that fails is the library loaded explicitly.
    static void *lLib = [] {
        void *h = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        if (!h)
            h = dlopen("libsqlite3.so.0", RTLD_LAZY);
        return h;
    }();
    // Without the library every symbol is null, and every caller then keeps to the plain Qt path.
    return lLib ? dlsym(lLib, mName) : nullptr;
}

struct TkzColInfo
{
    // Name is the result column name; Origin the column name in its base table; Table the base
    // table. Known marks native metadata, which lets DoOpen tell an expression (Known, no table or
    // origin) from a column with no metadata at all.
    QString Name;
    QString Origin;
    QString Table;
    TkzFieldType Type = TkzFieldType::ftUnknown;
    int Size = 0;
    bool AutoInc = false;
    bool Known = false;  // native metadata was available
};

// Qt driver handles are QVariants holding a raw pointer; this reads the stored pointer and gives
// null for an empty or invalid variant.
void *HandlePtr(const QVariant &h)
{
    if (!h.isValid() || !h.constData())
        return nullptr;
    return *static_cast<void *const *>(h.constData());
}

// Maps an SQLite declared type by substring tests whose order matters: "bool" is tested before
// "int", and both before the text and date tests. Examples: "BIGINT" gives ftLargeint;
// "VARCHAR(40)" lowers to "varchar(40)", '(' at 7 and ')' at 10 give "40", so ftString with size
// 40; "VARCHAR" without a size gives ftMemo. "date" and "time" match only when they are the whole
// declared type. An empty declaration (expression columns) returns ftUnknown so the caller keeps
// the Qt-derived type; anything unrecognised becomes ftMemo.
TkzFieldType SqliteDeclType(const QString &mDecl, int &mSize)
{
    const QString d = kzLowerAZ(mDecl.trimmed());
    mSize = 0;
    if (d.isEmpty())
        return TkzFieldType::ftUnknown;
    if (d.contains("bool"))
        return TkzFieldType::ftBoolean;
    if (d.contains("int"))
        return TkzFieldType::ftLargeint;
    if (d.contains("char") || d.contains("varchar")) {
        const int a = d.indexOf('('), b = d.indexOf(')');
        if (a > 0 && b > a) {
            bool ok = false;
            mSize = d.mid(a + 1, b - a - 1).trimmed().toInt(&ok);
            if (ok)
                return TkzFieldType::ftString;
        }
        return TkzFieldType::ftMemo;
    }
    if (d.contains("timestamp") || d.contains("datetime") || d == "date")
        return TkzFieldType::ftDateTime;
    if (d == "time")
        return TkzFieldType::ftTime;
    if (d.contains("text") || d.contains("clob") || d.contains("memo"))
        return TkzFieldType::ftMemo;
    if (d.contains("blob"))
        return TkzFieldType::ftBlob;
    if (d.contains("real") || d.contains("floa") || d.contains("doub"))
        return TkzFieldType::ftFloat;
    if (d.contains("numeric") || d.contains("decimal") || d.contains("money") || d.contains("currency"))
        return TkzFieldType::ftCurrency;
    return TkzFieldType::ftMemo;
}

// Maps the Qt value type of a field. Strings and every other type not listed fall to ftMemo, which
// DoOpen may narrow to ftString when the driver reports a length.
TkzFieldType QtType(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Bool: return TkzFieldType::ftBoolean;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return TkzFieldType::ftLargeint;
    case QMetaType::Double: case QMetaType::Float: return TkzFieldType::ftFloat;
    case QMetaType::QDate: return TkzFieldType::ftDate;
    case QMetaType::QTime: return TkzFieldType::ftTime;
    case QMetaType::QDateTime: return TkzFieldType::ftDateTime;
    case QMetaType::QByteArray: return TkzFieldType::ftBlob;
    default: return TkzFieldType::ftMemo;
    }
}

// Fills the entries of mCols in column order, up to the smaller of the result's field count and
// mCols' size, and marks each as Known.
void ReadMysqlFields(MYSQL_RES *mRes, QVector<TkzColInfo> &mCols)
{
    const unsigned n = mysql_num_fields(mRes);
    MYSQL_FIELD *lFields = mysql_fetch_fields(mRes);
    for (unsigned i = 0; i < n && int(i) < mCols.size(); ++i) {
        const MYSQL_FIELD &f = lFields[i];
        TkzColInfo &c = mCols[int(i)];
        c.Known = true;
        c.Origin = QString::fromUtf8(f.org_name, int(f.org_name_length));
        c.Table = QString::fromUtf8(f.org_table, int(f.org_table_length));
        c.AutoInc = (f.flags & AUTO_INCREMENT_FLAG) != 0;
        unsigned lMbMax = 1;
        // Character set 63 is treated as binary, and no character width is looked up for it.
        // Otherwise the character set's widest character width turns the reported byte length into
        // characters. Example: a VARCHAR(10) in a 4-byte character set reports length 40, and 40 /
        // 4 gives Size 10.
        if (f.charsetnr != 63) {
            if (const MARIADB_CHARSET_INFO *cs = mariadb_get_charset_by_nr(f.charsetnr))
                lMbMax = qMax(1u, cs->char_maxlen);
        }
        const bool lBinary = f.charsetnr == 63;
        switch (f.type) {
        case MYSQL_TYPE_TINY:
            // A TINY column with display length 1 is taken as a boolean; any other TINY is an
            // integer.
            c.Type = f.length == 1 ? TkzFieldType::ftBoolean : TkzFieldType::ftLargeint;
            break;
        case MYSQL_TYPE_SHORT: case MYSQL_TYPE_LONG: case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR: case MYSQL_TYPE_BIT:
            c.Type = TkzFieldType::ftLargeint;
            break;
        case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL: case MYSQL_TYPE_FLOAT: case MYSQL_TYPE_DOUBLE:
            c.Type = TkzFieldType::ftFloat;
            break;
        case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE:
            c.Type = TkzFieldType::ftDate;
            break;
        case MYSQL_TYPE_TIME: case MYSQL_TYPE_TIME2:
            c.Type = TkzFieldType::ftTime;
            break;
        case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_DATETIME2: case MYSQL_TYPE_TIMESTAMP: case MYSQL_TYPE_TIMESTAMP2:
            c.Type = TkzFieldType::ftDateTime;
            break;
        case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB: case MYSQL_TYPE_BLOB:
            // Blob types with a text character set are memos; only binary ones become ftBlob.
            c.Type = lBinary ? TkzFieldType::ftBlob : TkzFieldType::ftMemo;
            break;
        case MYSQL_TYPE_VARCHAR: case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_STRING: case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
            if (lBinary) {
                c.Type = TkzFieldType::ftBlob;
            } else {
                c.Type = TkzFieldType::ftString;
                c.Size = int(f.length / lMbMax);
            }
            break;
        default:
            c.Type = TkzFieldType::ftMemo;
        }
    }
}

// The handle's type name tells which native structure sits behind the Qt result: a sqlite3
// statement, a MySQL result or a MySQL prepared statement. Each path overwrites the Qt-derived
// column details with the library's own; for any other handle, nothing changes.
void ReadNativeMetadata(const QSqlQuery &q, bool mSQLite, bool mMySQL, QVector<TkzColInfo> &mCols)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid())
        return;
    const QByteArray lTypeName = h.typeName() ? QByteArray(h.typeName()) : QByteArray();
    void *p = HandlePtr(h);
    if (!p)
        return;
    if (mSQLite && lTypeName.contains("sqlite3_stmt")) {
        using TStrFn = const char *(*)(void *, int);
        // Looked up once per process; each may be null when the library lacks that symbol.
        static auto fDecl = reinterpret_cast<TStrFn>(SqliteSym("sqlite3_column_decltype"));
        static auto fOrigin = reinterpret_cast<TStrFn>(SqliteSym("sqlite3_column_origin_name"));
        static auto fTable = reinterpret_cast<TStrFn>(SqliteSym("sqlite3_column_table_name"));
        // Without the declared-type function, no column is touched and Known stays false for all.
        if (!fDecl)
            return;
        for (int i = 0; i < mCols.size(); ++i) {
            TkzColInfo &c = mCols[i];
            const char *d = fDecl(p, i);
            int lSize = 0;
            const TkzFieldType t = SqliteDeclType(d ? QString::fromUtf8(d) : QString(), lSize);
            // An expression column has no declared type: it keeps the Qt type but still counts as
            // Known.
            if (t != TkzFieldType::ftUnknown) {
                c.Type = t;
                c.Size = lSize;
            }
            c.Known = true;
            // The origin and table are null for expression columns, leaving them empty, so DoOpen
            // gives such columns no Origin and never writes them back.
            if (fOrigin) {
                const char *o = fOrigin(p, i);
                c.Origin = o ? QString::fromUtf8(o) : QString();
            }
            if (fTable) {
                const char *t2 = fTable(p, i);
                c.Table = t2 ? QString::fromUtf8(t2) : QString();
            }
        }
        return;
    }
    if (mMySQL && (lTypeName.contains("MYSQL_RES") || lTypeName.contains("st_mysql_res"))) {
        ReadMysqlFields(static_cast<MYSQL_RES *>(p), mCols);
        return;
    }
    if (mMySQL && (lTypeName.contains("MYSQL_STMT") || lTypeName.contains("st_mysql_stmt"))) {
        // The prepared statement's result metadata is a separate structure and must be freed after
        // reading.
        MYSQL_RES *lMeta = mysql_stmt_result_metadata(static_cast<MYSQL_STMT *>(p));
        if (lMeta) {
            ReadMysqlFields(lMeta, mCols);
            mysql_free_result(lMeta);
        }
    }
}

// Storage kind of a field type.
int StorageType(TkzFieldType t)
{
    // The QVariant type each field type's values are stored as: integers as qint64, floats as
    // double, every date or time kind as QDateTime, blobs as QByteArray, everything else as
    // QString.
    if (IsIntegerType(t))
        return QMetaType::LongLong;
    if (t == TkzFieldType::ftBoolean)
        return QMetaType::Bool;
    if (IsFloatType(t))
        return QMetaType::Double;
    if (IsDateType(t))
        return QMetaType::QDateTime;
    if (t == TkzFieldType::ftBlob)
        return QMetaType::QByteArray;
    return QMetaType::QString;
}

// A value read from the driver in the field's storage kind; kept as read when it does not fit.
QVariant ReadValue(const TkzField *f, int mStorage, QVariant &&v)
{
    // Nulls become an invalid QVariant. A value already of the storage type is kept as read,
    // except QDateTime, which always goes through the field's Coerce. When Coerce throws
    // EkzException, the driver's value is kept as read.
    if (v.isNull())
        return QVariant();
    if (v.typeId() == mStorage && mStorage != QMetaType::QDateTime)
        return std::move(v);
    try {
        return f->Coerce(v);
    } catch (const EkzException &) {
        return std::move(v);
    }
}

} // namespace

// ---------------------------------------------------------------- TkzSqlQuery

TkzSqlQuery::TkzSqlQuery(const TkzConnectionPtr &mConnection, QObject *mParent)
    : TkzDataSet(mParent), FConnection(mConnection)
{
}

// The cached INSERT query is released explicitly as the first step of destruction.
TkzSqlQuery::~TkzSqlQuery() { FInsert.reset(); }

void TkzSqlQuery::SetConnection(const TkzConnectionPtr &mConnection)
{
    // Closing first means the dataset is never left open on rows read through the previous
    // connection.
    Close();
    FConnection = mConnection;
}

// Rebuilds the macro list from the new text. Values of macros whose name survives (compared after
// lowering A-Z) are kept, and new ones start empty. FMacroOrder keeps the first spelling in order
// of occurrence. Example: old {"tab": "orders"} and new SQL using &Tab and &where give {"tab":
// "orders", "where": ""} and order ["Tab", "where"]. Parameter values in FParams are not touched.
void TkzSqlQuery::SetSQL(const QString &mSQL)
{
    Close();
    FSQL = mSQL;
    QMap<QString, QString> lOld = FMacros;
    FMacros.clear();
    FMacroOrder.clear();
    for (const TkzSqlToken &t : ScanSql(FSQL, true, false)) {
        const QString k = kzLowerAZ(t.Name);
        if (!FMacros.contains(k)) {
            FMacros.insert(k, lOld.value(k));
            FMacroOrder << t.Name;
        }
    }
}

// Macros are replaced from the last token to the first, so the positions of the earlier ones stay
// valid while the string changes length. A value is inserted verbatim, and an unset macro expands
// to nothing.
QString TkzSqlQuery::FinalSQL() const
{
    QString r = FSQL;
    const QList<TkzSqlToken> lTokens = ScanSql(FSQL, true, false);
    for (int i = int(lTokens.size()) - 1; i >= 0; --i)
        r.replace(lTokens[i].Pos, lTokens[i].Len, FMacros.value(kzLowerAZ(lTokens[i].Name)));
    return r;
}

// A leading ':' is optional. The name is stored as given; RunQuery matches it case-insensitively
// against the SQL.
void TkzSqlQuery::SetParam(const QString &mName, const QVariant &mValue)
{
    QString n = mName;
    if (n.startsWith(':'))
        n.remove(0, 1);
    FParams.insert(n, mValue);
}

void TkzSqlQuery::SetParams(const QVariantMap &mParams)
{
    for (auto it = mParams.cbegin(); it != mParams.cend(); ++it)
        SetParam(it.key(), it.value());
}

// Scans the expanded text, so parameters written inside macro values are listed too. Each spelling
// appears once, in order of first occurrence; the duplicate test is case-sensitive.
QStringList TkzSqlQuery::ParamNames() const
{
    QStringList r;
    for (const TkzSqlToken &t : ScanSql(FinalSQL(), false, true))
        if (!r.contains(t.Name))
            r << t.Name;
    return r;
}

bool TkzSqlQuery::HasMacro(const QString &mName) const { return FMacros.contains(kzLowerAZ(mName)); }

// Names not found in the SQL are ignored. Setting the current value again keeps the dataset open;
// a different value closes it because the statement text changes.
void TkzSqlQuery::SetMacro(const QString &mName, const QString &mValue)
{
    const QString k = kzLowerAZ(mName);
    if (!FMacros.contains(k))
        return;
    if (FMacros.value(k) == mValue)
        return;
    Close();
    FMacros[k] = mValue;
}

QStringList TkzSqlQuery::MacroNames() const { return FMacroOrder; }

// Each dotted part is unquoted and then quoted again as a table name by the driver. Without a
// connection or driver, it falls back to double quotes with inner quotes doubled: my"tab becomes
// "my""tab".
QString TkzSqlQuery::QuoteIdent(const TkzConnectionPtr &mConnection, const QString &mName)
{
    QSqlDriver *d = mConnection ? mConnection->database().driver() : nullptr;
    QStringList lParts;
    for (const QString &p : mName.split('.')) {
        const QString u = Unquote(p.trimmed());
        if (d)
            lParts << d->escapeIdentifier(u, QSqlDriver::TableName);
        else
            lParts << "\"" + QString(u).replace("\"", "\"\"") + "\"";
    }
    return lParts.join('.');
}

QString TkzSqlQuery::QuoteLiteral(const TkzConnectionPtr &mConnection, const QString &mValue)
{
    QSqlDriver *d = mConnection ? mConnection->database().driver() : nullptr;
    // Raises unless a driver exists and the connection is open, because the escaping comes from
    // the driver's formatValue.
    if (!d || !mConnection->Connected())
        kzRaise(QStringLiteral("Ein Textwert kann nur mit einer geöffneten Verbindung sicher eingesetzt werden."));
    QSqlField f(QStringLiteral("v"), QMetaType(QMetaType::QString));
    f.setValue(mValue);
    return d->formatValue(f, true);
}

namespace {

QVariant BindValue(const TkzConnectionPtr &c, const QVariant &v, TkzFieldType t = TkzFieldType::ftUnknown)
{
    // Nulls are bound as a null QString variant, which carries a type, instead of an invalid
    // QVariant.
    if (!v.isValid() || v.isNull())
        return QVariant(QMetaType(QMetaType::QString));
    switch (v.typeId()) {
    case QMetaType::Bool:
        // Booleans are sent as 0 or 1 integers.
        return QVariant(qint64(v.toBool() ? 1 : 0));
    case QMetaType::QDateTime: {
        // naive date-times go as text: no driver applies a time zone
        const QDateTime d = v.toDateTime();
        // The field type picks the text form: time only, date only, or full date-time with
        // milliseconds kept only when they are non-zero; otherwise DbDateTimeText gives the
        // spelling.
        if (t == TkzFieldType::ftTime)
            return QVariant(d.time().toString(QStringLiteral("HH:mm:ss")));
        if (t == TkzFieldType::ftDate)
            return QVariant(d.date().toString(QStringLiteral("yyyy-MM-dd")));
        if (d.time().msec() != 0)
            return QVariant(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        return QVariant(DbDateTimeText(d));
    }
    case QMetaType::QDate:
        // SQLite gets dates as ISO "yyyy-MM-dd" text; other drivers get the QDate itself.
        if (c && c->isSQLite())
            return QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        return v;
    default:
        return v;
    }
}

// Runs a prepared SQLite INSERT on the driver's own statement handle: the values are bound the way
// the Qt driver binds them, without its per-value bookkeeping. False when the handle or the library
// is not at hand, or the step fails (the caller then runs the statement through QSqlQuery, which
// reports the error in its own words).
struct TkzSqliteApi
{
    using TStmtFn = int (*)(void *);
    using TBindNullFn = int (*)(void *, int);
    using TBindIntFn = int (*)(void *, int, int);
    using TBindInt64Fn = int (*)(void *, int, long long);
    using TBindDoubleFn = int (*)(void *, int, double);
    using TBindDataFn = int (*)(void *, int, const void *, int, void (*)(void *));
    using TDbFn = void *(*)(void *);
    using TRowIdFn = long long (*)(void *);
    // Each pointer is looked up when the single instance in Get() is built.
    TStmtFn Reset = reinterpret_cast<TStmtFn>(SqliteSym("sqlite3_reset"));
    TStmtFn ClearBindings = reinterpret_cast<TStmtFn>(SqliteSym("sqlite3_clear_bindings"));
    TStmtFn Step = reinterpret_cast<TStmtFn>(SqliteSym("sqlite3_step"));
    TStmtFn ParamCount = reinterpret_cast<TStmtFn>(SqliteSym("sqlite3_bind_parameter_count"));
    TBindNullFn BindNull = reinterpret_cast<TBindNullFn>(SqliteSym("sqlite3_bind_null"));
    TBindIntFn BindInt = reinterpret_cast<TBindIntFn>(SqliteSym("sqlite3_bind_int"));
    TBindInt64Fn BindInt64 = reinterpret_cast<TBindInt64Fn>(SqliteSym("sqlite3_bind_int64"));
    TBindDoubleFn BindDouble = reinterpret_cast<TBindDoubleFn>(SqliteSym("sqlite3_bind_double"));
    TBindDataFn BindText16 = reinterpret_cast<TBindDataFn>(SqliteSym("sqlite3_bind_text16"));
    TBindDataFn BindBlob = reinterpret_cast<TBindDataFn>(SqliteSym("sqlite3_bind_blob"));
    TDbFn DbHandle = reinterpret_cast<TDbFn>(SqliteSym("sqlite3_db_handle"));
    TRowIdFn LastRowId = reinterpret_cast<TRowIdFn>(SqliteSym("sqlite3_last_insert_rowid"));
    // Every function must exist; with even one missing, Get() returns null and inserts go through
    // QSqlQuery.
    bool Complete() const
    {
        return Reset && ClearBindings && Step && ParamCount && BindNull && BindInt && BindInt64 && BindDouble &&
               BindText16 && BindBlob && DbHandle && LastRowId;
    }
    static const TkzSqliteApi *Get()
    {
        static const TkzSqliteApi lApi;
        return lApi.Complete() ? &lApi : nullptr;
    }
};

// The Qt driver's notion of a null value
bool SqliteNull(const QVariant &v)
{
    // Counts invalid variants, null variants, null strings and byte arrays, and invalid dates or
    // times as null.
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime *>(v.constData())->isValid();
    case QMetaType::QDate: return !static_cast<const QDate *>(v.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime *>(v.constData())->isValid();
    default: return false;
    }
}

// Works only when the result handle is a sqlite3 statement whose parameter count equals mValues'
// size; mRowId is set only on success.
bool SqliteDirectInsert(QSqlQuery &q, const QVector<QVariant> &mValues, qint64 &mRowId)
{
    const TkzSqliteApi *a = TkzSqliteApi::Get();
    if (!a || !q.result())
        return false;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || !h.typeName() || !QByteArray(h.typeName()).contains("sqlite3_stmt"))
        return false;
    void *st = *static_cast<void *const *>(h.constData());
    if (!st || a->ParamCount(st) != mValues.size())
        return false;
    // A null destructor tells SQLite to use the buffer in place without copying, so it must live
    // until the step; -1 makes SQLite copy the data at once.
    auto *const kStatic = static_cast<void (*)(void *)>(nullptr);
    auto *const kTransient = reinterpret_cast<void (*)(void *)>(intptr_t(-1));
    // Reset and cleared first, so the reused statement carries nothing from its previous run.
    a->Reset(st);
    a->ClearBindings(st);
    // Reserved to the value count so emplaceBack never reallocates while earlier texts are already
    // bound in place.
    QVector<QString> lTexts;  // converted texts live until the step
    lTexts.reserve(mValues.size());
    auto text = [&](int i, const QString &t) {
        // The length is in bytes: a QString of 5 characters binds 10 bytes of UTF-16.
        return a->BindText16(st, i, t.unicode(), int(t.size() * sizeof(QChar)), kStatic);
    };
    for (int k = 0; k < mValues.size(); ++k) {
        const QVariant &v = mValues[k];
        const int i = k + 1;
        int r = 0;
        if (SqliteNull(v)) {
            r = a->BindNull(st, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const auto *b = static_cast<const QByteArray *>(v.constData());
                r = a->BindBlob(st, i, b->constData(), int(b->size()), kStatic);
                break;
            }
            case QMetaType::Int:
            // Ints and booleans bind as 32-bit integers.
            case QMetaType::Bool: r = a->BindInt(st, i, v.toInt()); break;
            case QMetaType::Double: r = a->BindDouble(st, i, v.toDouble()); break;
            // UInt goes through the 64-bit bind, so values above the 32-bit signed range keep
            // their value.
            case QMetaType::UInt:
            case QMetaType::LongLong: r = a->BindInt64(st, i, v.toLongLong()); break;
            case QMetaType::QDateTime:
                // Date-times and times bind as ISO text with milliseconds; the converted string is
                // kept in lTexts until the step.
                r = text(i, lTexts.emplaceBack(v.toDateTime().toString(Qt::ISODateWithMs)));
                break;
            case QMetaType::QTime:
                r = text(i, lTexts.emplaceBack(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz"))));
                break;
            // A QString binds straight from the variant's data, which lives in mValues for the
            // whole call.
            case QMetaType::QString: r = text(i, *static_cast<const QString *>(v.constData())); break;
            default: {
                const QString t = v.toString();
                // Any other type is converted into a temporary string, so SQLite must copy it.
                r = a->BindText16(st, i, t.unicode(), int(t.size() * sizeof(QChar)), kTransient);
                break;
            }
            }
        }
        // When a bind fails, the statement is reset and cleared and false returned, so the caller
        // reruns the insert through QSqlQuery.
        if (r != 0) {
            a->Reset(st);
            a->ClearBindings(st);
            return false;
        }
    }
    const int lStep = a->Step(st);
    // A step that yields a row also counts as success.
    const bool lOk = lStep == 101 /* SQLITE_DONE */ || lStep == 100 /* SQLITE_ROW */;
    if (lOk)
        mRowId = a->LastRowId(a->DbHandle(st));
    // Reset and cleared after each run, so the statement does not stay active between inserts.
    a->Reset(st);
    a->ClearBindings(st);
    return lOk;
}

// mWait: started when the failed call began to wait for the server.
[[noreturn]] void RaiseSql(const QSqlQuery &q, const QString &mWhat, const TkzConnectionPtr &c, const QElapsedTimer &mWait)
{
    // When there is error text and a connection, the connection's StatementError rewrites it from
    // the native error code and the time spent waiting. Empty text becomes a fixed "unknown error"
    // message.
    QString e = q.lastError().text().trimmed();
    if (c && !e.isEmpty())
        e = c->StatementError(q.lastError().nativeErrorCode().toInt(), e, mWait.elapsed());
    kzRaise(TkzSqlMonitor::Error(c.get(), QStringLiteral("%1: %2").arg(mWhat, e.isEmpty() ? QStringLiteral("unbekannter Fehler") : e)));
}

// The same for a statement run on libmariadb directly.
[[noreturn]] void RaiseMysql(MYSQL *m, const QString &mWhat, const TkzConnectionPtr &c, const QElapsedTimer &mWait)
{
    // Uses the libmariadb error number and text of m directly, since no QSqlQuery is involved; c
    // must not be null.
    kzRaise(TkzSqlMonitor::Error(c.get(), QStringLiteral("%1: %2").arg(mWhat, c->StatementError(int(mysql_errno(m)), QString::fromUtf8(mysql_error(m)), mWait.elapsed()))));
}

QSqlDatabase OpenDb(const TkzConnectionPtr &c)
{
    // Raises for a null connection and connects on demand, so callers never run against a closed
    // database.
    if (!c)
        kzRaise(QStringLiteral("Keine Datenbankverbindung angegeben."));
    if (!c->Connected())
        c->Connect();
    return c->database();
}

// Prepares and runs mSQL with the named parameters it uses (others ignored; unset -> Null).
void RunQuery(QSqlQuery &q, const TkzConnectionPtr &c, const QString &mSQL, const QVariantMap &mParams,
              const QString &mWhat)
{
    // Parameters are found in mSQL as given, so the caller passes text that has already been
    // macro-expanded.
    const QList<TkzSqlToken> lParams = ScanSql(mSQL, false, true);
    bool ok;
    QElapsedTimer lWait;
    lWait.start();
    if (lParams.isEmpty()) {
        // Without parameters, the text runs as it is, without a prepare.
        ok = q.exec(mSQL);
    } else {
        // positional binding (every driver supports "?"), in the order of occurrence
        QString lSql = mSQL;
        // Replacing from the last token keeps earlier offsets valid. Example: "a = :x AND b = :x"
        // becomes "a = ? AND b = ?" and binds x twice, in that order.
        for (int i = int(lParams.size()) - 1; i >= 0; --i)
            lSql.replace(lParams[i].Pos, lParams[i].Len, QStringLiteral("?"));
        if (!q.prepare(lSql))
            RaiseSql(q, mWhat, c, lWait);
        for (const TkzSqlToken &t : lParams) {
            QVariant v;
            // The value is looked up case-insensitively; a name missing from mParams stays an
            // invalid QVariant, which BindValue binds as null.
            for (auto it = mParams.cbegin(); it != mParams.cend(); ++it)
                if (kzSameTextAZ(it.key(), t.Name)) {
                    v = it.value();
                    break;
                }
            // Binds with no field type, so date-times take the full date-time form.
            q.addBindValue(BindValue(c, v));
        }
        // Restarted so the wait passed to RaiseSql measures only the exec, not the prepare and
        // binding.
        lWait.start();
        ok = q.exec();
    }
    if (!ok)
        RaiseSql(q, mWhat, c, lWait);
}

} // namespace

// Opens the connection if needed, runs mSQL with RunQuery and returns QSqlQuery::numRowsAffected,
// which is -1 when the driver cannot tell. When mLastInsertId is given, it receives the driver's
// last insert id, or 0 when there is none.
int TkzSqlQuery::ExecSQL(const TkzConnectionPtr &mConnection, const QString &mSQL, const QVariantMap &mParams,
                         qint64 *mLastInsertId)
{
    QSqlDatabase db = OpenDb(mConnection);
    QSqlQuery q(db);
    RunQuery(q, mConnection, mSQL, mParams, QStringLiteral("SQL-Fehler"));
    if (mLastInsertId) {
        const QVariant v = q.lastInsertId();
        *mLastInsertId = v.isValid() ? v.toLongLong() : 0;
    }
    return q.numRowsAffected();
}

namespace {

// The sqlite3 functions that read the rows of the driver's statement.
struct TkzSqliteReadApi
{
    using TStmtFn = int (*)(void *);
    using TColIntFn = int (*)(void *, int);
    using TColInt64Fn = long long (*)(void *, int);
    using TColDoubleFn = double (*)(void *, int);
    using TColPtrFn = const void *(*)(void *, int);
    using TErrFn = const char *(*)(void *);
    using TDbFn = void *(*)(void *);
    // Like TkzSqliteApi, but for reading the rows of an executed statement.
    TStmtFn Step = reinterpret_cast<TStmtFn>(SqliteSym("sqlite3_step"));
    TStmtFn DataCount = reinterpret_cast<TStmtFn>(SqliteSym("sqlite3_data_count"));
    TColIntFn Type = reinterpret_cast<TColIntFn>(SqliteSym("sqlite3_column_type"));
    TColInt64Fn Int64 = reinterpret_cast<TColInt64Fn>(SqliteSym("sqlite3_column_int64"));
    TColDoubleFn Double = reinterpret_cast<TColDoubleFn>(SqliteSym("sqlite3_column_double"));
    TColPtrFn Text = reinterpret_cast<TColPtrFn>(SqliteSym("sqlite3_column_text"));
    TColPtrFn Text16 = reinterpret_cast<TColPtrFn>(SqliteSym("sqlite3_column_text16"));
    TColPtrFn Blob = reinterpret_cast<TColPtrFn>(SqliteSym("sqlite3_column_blob"));
    TColIntFn Bytes = reinterpret_cast<TColIntFn>(SqliteSym("sqlite3_column_bytes"));
    TColIntFn Bytes16 = reinterpret_cast<TColIntFn>(SqliteSym("sqlite3_column_bytes16"));
    TDbFn DbHandle = reinterpret_cast<TDbFn>(SqliteSym("sqlite3_db_handle"));
    TErrFn ErrMsg = reinterpret_cast<TErrFn>(SqliteSym("sqlite3_errmsg"));
    bool Complete() const
    {
        return Step && DataCount && Type && Int64 && Double && Text && Text16 && Blob && Bytes && Bytes16 &&
               DbHandle && ErrMsg;
    }
    static const TkzSqliteReadApi *Get()
    {
        static const TkzSqliteReadApi lApi;
        return lApi.Complete() ? &lApi : nullptr;
    }
};

// Well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool ValidUtf8(const unsigned char *p, size_t n)
{
    // Checks UTF-8 so that only well-formed text goes into a cell as UTF-8 bytes; ReadSqliteRows
    // lets SQLite convert anything else.
    size_t i = 0;
    while (i < n) {
        // eight ASCII bytes at a time
        while (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t k;
        unsigned lo = 0x80, hi = 0xBF;
        // The lead byte fixes the number of continuation bytes k and the range of the first one:
        // C0 and C1 (overlong) are refused, E0 needs A0-BF, ED is kept below the surrogates with
        // 80-9F, F0 needs 90-BF, F4 is capped at 8F, and F5 and above are refused.
        if (c >= 0xC2 && c <= 0xDF) {
            k = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            k = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            k = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // A sequence cut off by the end of the buffer is invalid: its last byte would be at i + k.
        if (i + k >= n)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (size_t j = 2; j <= k; ++j)
            if (p[i + j] < 0x80 || p[i + j] > 0xBF)
                return false;
        i += k + 1;
    }
    return true;
}

// The plain database spellings "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss" (also with "T") of a
// valid date-time straight into a cell, as the date conversion of the field reads them.
bool PlainDateTimeCell(const char *p, int n, rows::TkzRowBuilder &b)
{
    // Reads exactly mCount decimal digits at mPos; any non-digit fails.
    auto digits = [p](int mPos, int mCount, int &mOut) {
        int v = 0;
        for (int i = 0; i < mCount; ++i) {
            const char c = p[mPos + i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        mOut = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0;
    // Only the exact 10- or 19-character spellings qualify; fractions, time zones and other
    // lengths return false, and the caller converts them the slower way.
    if ((n != 10 && n != 19) || p[4] != '-' || p[7] != '-' || !digits(0, 4, y) || !digits(5, 2, mo) ||
        !digits(8, 2, d))
        return false;
    if (n == 19 && ((p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':' || !digits(11, 2, h) ||
                    !digits(14, 2, mi) || !digits(17, 2, sec)))
        return false;
    const QDate lDate(y, mo, d);
    // Impossible values such as month 13 or hour 25 are refused rather than written.
    if (!lDate.isValid() || !QTime::isValid(h, mi, sec, 0))
        return false;
    // The cell gets the Julian day and milliseconds since midnight: 01:02:03 gives ((1 * 60 + 2) *
    // 60 + 3) * 1000 = 3723000.
    b.DateTimeUtc(lDate.toJulianDay(), ((h * 60 + mi) * 60 + sec) * 1000);
    return true;
}

} // namespace

// Reads every row of the executed SQLite statement straight from the library. False means the
// handle or library is unavailable and nothing was read, so the caller uses QSqlQuery::next. True
// means all rows were stored, or there were none.
bool TkzSqlQuery::ReadSqliteRows(QSqlQuery &q, const QVector<int> &mStorage, const QVector<const TkzField *> &mFields)
{
    const TkzSqliteReadApi *a = TkzSqliteReadApi::Get();
    if (!a || !q.result())
        return false;
    const QVariant h = q.result()->handle();
    if (!h.isValid() || !h.typeName() || !QByteArray(h.typeName()).contains("sqlite3_stmt"))
        return false;
    void *st = HandlePtr(h);
    if (!st)
        return false;
    const int lWidth = int(mStorage.size());
    // the driver has stepped to the first row already (none: no data)
    if (a->DataCount(st) == 0)
        return true;
    enum { kInt = 1, kFloat = 2, kText = 3, kBlob = 4, kNull = 5, kRow = 100, kDone = 101 };
    for (;;) {
        // Every row must have lWidth columns, the hidden rowid column included.
        if (a->DataCount(st) != lWidth)
            kzRaise(QStringLiteral("Fehler beim Lesen der Abfrage: unerwartete Spaltenzahl"));
        rows::TkzRowBuilder &b = BeginRow();
        for (int i = 0; i < lWidth; ++i) {
            const int t = a->Type(st, i);
            const int lStorage = mStorage[i];
            const TkzField *f = mFields[i];
            // the values the Qt driver hands out, kept when they are of the field's kind
            switch (t) {
            case kNull:
                b.Null();
                continue;
            case kInt:
                // A null field pointer marks the hidden rowid column, which is always stored as an
                // integer.
                if (lStorage == QMetaType::LongLong || !f) {
                    b.Int(a->Int64(st, i));
                    continue;
                }
                if (lStorage == QMetaType::Bool) {
                    b.Bool(a->Int64(st, i) != 0);
                    continue;
                }
                break;
            case kFloat:
                if (lStorage == QMetaType::Double || !f) {
                    b.Double(a->Double(st, i));
                    continue;
                }
                break;
            case kText:
                if (lStorage == QMetaType::QString) {
                    const auto *p = static_cast<const unsigned char *>(a->Text(st, i));
                    const int n = a->Bytes(st, i);
                    // Text that is not valid UTF-8 goes the generic way, through SQLite's UTF-16
                    // conversion.
                    if (p && ValidUtf8(p, size_t(n))) {
                        b.Text(reinterpret_cast<const char *>(p), n);
                        continue;
                    }
                } else if (lStorage == QMetaType::QDateTime && f) {
                    const auto *p = static_cast<const char *>(a->Text(st, i));
                    if (p && PlainDateTimeCell(p, a->Bytes(st, i), b))
                        continue;
                }
                break;
            case kBlob:
                if (lStorage == QMetaType::QByteArray) {
                    const char *p = static_cast<const char *>(a->Blob(st, i));
                    const int n = a->Bytes(st, i);
                    if (p)
                        b.Bytes(p, n);
                    else
                        b.Value(QVariant(QByteArray()));
                    continue;
                }
                break;
            default:
                break;
            }
            QVariant x;
            switch (t) {
            case kInt: x = QVariant(qint64(a->Int64(st, i))); break;
            case kFloat: x = QVariant(a->Double(st, i)); break;
            case kBlob: {
                const char *p = static_cast<const char *>(a->Blob(st, i));
                x = QVariant(QByteArray(p, a->Bytes(st, i)));
                break;
            }
            // Text, and any type that missed its fast path, is read as UTF-16; Bytes16 counts
            // bytes, so halving gives the character count.
            default: {
                const auto *p = static_cast<const QChar *>(a->Text16(st, i));
                x = QVariant(QString(p, a->Bytes16(st, i) / int(sizeof(QChar))));
                break;
            }
            }
            // Same rule as ReadValue: a matching non-date value is kept, the hidden column is kept
            // raw, and anything else is coerced by the field.
            if ((x.typeId() == lStorage && lStorage != QMetaType::QDateTime) || !f)
                b.Value(x);
            else
                b.Value(ReadValue(f, lStorage, std::move(x)));
        }
        EndRow();
        // The next row is fetched only after the current one is stored; any result other than a
        // row or done raises with SQLite's own message.
        const int r = a->Step(st);
        if (r == kDone)
            break;
        if (r != kRow)
            kzRaise(TkzSqlMonitor::Error(FConnection.get(), QStringLiteral("Fehler beim Lesen der Abfrage: %1")
                                                                .arg(QString::fromUtf8(a->ErrMsg(a->DbHandle(st))))));
    }
    return true;
}

void TkzSqlQuery::DoOpen()
{
    QSqlDatabase db = OpenDb(FConnection);
    const bool lSQLite = FConnection->isSQLite();
    const bool lMySQL = FConnection->isMySQL();
    QString lSql = FinalSQL();
    // A text that is empty after macro expansion raises before anything is sent.
    if (lSql.trimmed().isEmpty())
        kzRaise(QStringLiteral("Die Abfrage hat keinen SQL-Text."));

    // the table that posts write to
    int lFromPos = -1;
    // A forced read-only query gets no update table and thus never writes.
    FUpdateTable = FForceReadOnly ? QString() : SingleTable(lSql, lFromPos);
    FKeyFields.clear();
    FHasRowId = false;
    QStringList lPk;
    bool lPkKnown = false;
    // For SQLite the primary key is read now, because it decides whether the hidden rowid column
    // must be added before the query runs.
    if (!FUpdateTable.isEmpty() && lSQLite) {
        // SQLite: the key decides whether the rowid is fetched as a hidden column
        const QSqlIndex lIdx = db.primaryIndex(FUpdateTable);
        for (int i = 0; i < lIdx.count(); ++i)
            lPk << lIdx.fieldName(i);
        lPkKnown = true;
        // With no primary key, the rowid is used only for a real table that has rowids. Example:
        // "SELECT a FROM t" becomes "SELECT a , rowid AS kz__rowid FROM t".
        if (lPk.isEmpty() && lFromPos > 0) {
            // only a real table with rowids (not a view, not WITHOUT ROWID)
            QSqlQuery t(db);
            t.prepare(QStringLiteral("SELECT type, sql FROM sqlite_master WHERE name = ? COLLATE NOCASE"));
            // sqlite_master is searched by the bare table name, without any schema prefix.
            t.addBindValue(FUpdateTable.section('.', -1));
            if (t.exec() && t.next() && t.value(0).toString() == QLatin1String("table") &&
                !kzLowerAZ(t.value(1).toString()).contains(QLatin1String("without rowid"))) {
                lSql.insert(lFromPos, QStringLiteral(", rowid AS %1 ").arg(kRowIdAlias));
                FHasRowId = true;
            }
        }
    }

    // MySQL queries without parameters try the native libmariadb reader first; it returns false
    // when the driver handle is not a MYSQL connection, and the Qt path below then runs.
    if (lMySQL && ScanSql(lSql, false, true).isEmpty() && OpenMysqlNative(lSql))
        return;

    QSqlQuery q(db);
    // Forward-only, since rows are read once into the dataset.
    q.setForwardOnly(true);
    RunQuery(q, FConnection, lSql, FParams, QStringLiteral("Fehler beim Öffnen der Abfrage"));
    // A statement that produces no result set raises, even though it has already run.
    if (!q.isSelect())
        kzRaise(QStringLiteral("Die Abfrage liefert keine Datenmenge."));

    const QSqlRecord lRec = q.record();
    // The hidden rowid is the last column and gets no field.
    const int lCount = lRec.count() - (FHasRowId ? 1 : 0);
    QVector<TkzColInfo> lCols(lRec.count());
    for (int i = 0; i < lRec.count(); ++i) {
        const QSqlField f = lRec.field(i);
        lCols[i].Name = f.name();
        lCols[i].Type = QtType(f);
        lCols[i].AutoInc = f.isAutoValue();
        lCols[i].Origin = f.name();
        lCols[i].Table = f.tableName();
        // A memo whose length the driver reports below 65535 is treated as a sized string.
        if (lCols[i].Type == TkzFieldType::ftMemo && f.length() > 0 && f.length() < 65535) {
            lCols[i].Type = TkzFieldType::ftString;
            lCols[i].Size = f.length();
        }
    }
    // Native metadata, where available, overrides the Qt-derived type, size, origin and table.
    ReadNativeMetadata(q, lSQLite, lMySQL, lCols);

    QList<TkzFieldDesc> lDescs;
    for (int i = 0; i < lCount; ++i) {
        TkzFieldDesc d;
        d.Name = lCols[i].Name;
        d.Type = lCols[i].Type == TkzFieldType::ftUnknown ? TkzFieldType::ftMemo : lCols[i].Type;
        d.Size = lCols[i].Size;
        d.AutoIncrement = lCols[i].AutoInc;
        // a column of another table or an expression is not written back
        const bool lOwn = !lCols[i].Known || lCols[i].Table.isEmpty() ||
                          kzSameTextAZ(lCols[i].Table, FUpdateTable.section('.', -1));
        // Own columns write back under their origin name. Without an origin, a column with native
        // metadata gets no Origin (an expression), and one without metadata falls back to its
        // result name. Columns of other tables get no Origin and are never written.
        d.Origin = lOwn ? (lCols[i].Origin.isEmpty() ? (lCols[i].Known ? QString() : d.Name) : lCols[i].Origin)
                        : QString();
        lDescs << d;
    }
    // The second argument is 1 when the rowid column trails the fields, so each stored row then
    // holds one value more than FieldCount(); StoreInsertId and KeyWhere use that slot.
    SetFields(lDescs, FHasRowId ? 1 : 0);

    // the key (SQLite now, others when first needed)
    if (lPkKnown) {
        if (FHasRowId) {
            FKeyFields << kRowIdAlias;
        } else {
            for (const QString &k : lPk) {
                bool lFound = false;
                for (int i = 0; i < FieldCount(); ++i)
                    if (kzSameTextAZ(Field(i)->Origin(), k)) {
                        Field(i)->SetKey(true);
                        // A single integer primary key column is marked auto-increment, so
                        // StoreInsertId fills it with the new rowid after an insert.
                        if (lPk.size() == 1 && Field(i)->DataType() == TkzFieldType::ftLargeint)
                            Field(i)->SetAutoIncrement(true);  // INTEGER PRIMARY KEY = rowid
                        lFound = true;
                        break;
                    }
                if (!lFound) {
                    FKeyFields.clear();
                    break;
                }
                FKeyFields << k;
            }
        }
        if (FKeyFields.isEmpty())
            FUpdateTable.clear();
    }

    // rows
    const int lWidth = lRec.count();
    QVector<int> lStorage(lWidth);
    QVector<const TkzField *> lFieldPtr(lWidth);
    for (int i = 0; i < lWidth; ++i) {
        // The hidden column gets no field pointer and integer storage.
        lFieldPtr[i] = i < lCount ? Field(i) : nullptr;
        lStorage[i] = i < lCount ? StorageType(Field(i)->DataType()) : int(QMetaType::LongLong);
    }
    // If the direct SQLite read cannot use the handle, the generic loop below reads the same
    // result.
    if (lSQLite && ReadSqliteRows(q, lStorage, lFieldPtr))
        return;
    // size() is -1 when unknown, as it often is for forward-only results, so rows are reserved
    // only for a positive count.
    const int lSize = q.size();
    if (lSize > 0)
        ReserveRows(lSize);
    // A forward-only result reads from the server while it is fetched.
    QElapsedTimer lWait;
    lWait.start();
    while (q.next()) {
        QVector<QVariant> v(lWidth);
        for (int i = 0; i < lWidth; ++i) {
            QVariant x = q.value(i);
            // Nulls stay as invalid QVariants in the row.
            if (x.isNull())
                continue;
            if ((x.typeId() == lStorage[i] && lStorage[i] != QMetaType::QDateTime) || !lFieldPtr[i])
                v[i] = std::move(x);
            else
                v[i] = ReadValue(lFieldPtr[i], lStorage[i], std::move(x));
        }
        AddRow(std::move(v));
        // Restarted after each row, so a failed fetch reports only its own wait.
        lWait.start();
    }
    // next() returning false also ends the loop on error, so the error state is checked
    // afterwards.
    if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError)
        RaiseSql(q, QStringLiteral("Fehler beim Lesen der Abfrage"), FConnection, lWait);
}

void TkzSqlQuery::DoClose()
{
    // Drops the cached INSERT and its cache key, so the next DoInsert prepares a new statement.
    FInsert.reset();
    FInsertConnection.clear();
    FInsertTable.clear();
    FInsertColumns.clear();
}

namespace {

// How OpenMysqlNative turns each column's text into a cell; chosen once per column from its field
// type.
enum class TkzRawKind { Int, Bool, Double, DateTime, Time, Bit, String, Bytes };

// Needs exactly n decimal digits; signs and spaces fail.
inline bool Digits(const char *p, int n, int &v)
{
    v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    return true;
}

struct TkzRawStamp
{
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Msec = 0;
};

// The parts of "YYYY-MM-DD[ HH:MM:SS[.ffffff]]"; false when a digit is not where it belongs.
bool RawStampParts(const char *p, unsigned long n, TkzRawStamp &t)
{
    // Only the digit positions are checked, not the separators. The time part is read only when
    // there are at least 19 characters; shorter input keeps midnight.
    if (n < 10 || !Digits(p, 4, t.Year) || !Digits(p + 5, 2, t.Month) || !Digits(p + 8, 2, t.Day))
        return false;
    if (n >= 19 && (!Digits(p + 11, 2, t.Hour) || !Digits(p + 14, 2, t.Minute) || !Digits(p + 17, 2, t.Second)))
        return false;
    // Up to three fraction digits become milliseconds and shorter fractions are padded: ".5" gives
    // 5, then 50, then 500; ".123456" gives 123.
    if (n > 20 && p[19] == '.') {
        int f = 0, k = 0;
        for (unsigned long i = 20; i < n && k < 3; ++i, ++k)
            f = f * 10 + (p[i] - '0');
        while (k++ < 3)
            f *= 10;
        t.Msec = f;
    }
    return true;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]"; invalid (zero) dates give Null.
QVariant RawDateTime(const char *p, unsigned long n)
{
    TkzRawStamp t;
    // Text that does not parse is kept as a string; a parsed but impossible date, such as an
    // all-zero one, becomes Null. Results are UTC date-times.
    if (!RawStampParts(p, n, t))
        return QVariant(QString::fromUtf8(p, qsizetype(n)));
    const QDate lDate(t.Year, t.Month, t.Day);
    if (!lDate.isValid())
        return QVariant();
    return QVariant(QDateTime(lDate, QTime(t.Hour, t.Minute, t.Second, t.Msec), Qt::UTC));
}

QVariant RawTime(const char *p, unsigned long n)
{
    int h, mi, s;
    // Only "hh:mm:ss" with hours below 24 becomes a UTC date-time on 1899-12-30; durations like
    // "100:00:00" or negative times stay as text.
    if (n >= 8 && Digits(p, 2, h) && p[2] == ':' && Digits(p + 3, 2, mi) && Digits(p + 6, 2, s) && h < 24)
        return QVariant(QDateTime(QDate(1899, 12, 30), QTime(h, mi, s), Qt::UTC));
    return QVariant(QString::fromUtf8(p, qsizetype(n)));
}

// RawDateTime's date-times straight into a row cell; false for anything else.
bool RawDateTimeCell(const char *p, unsigned long n, rows::TkzRowBuilder &b)
{
    // Like RawDateTime, but writes the cell directly and returns false for text or invalid values,
    // which the caller then stores through RawDateTime.
    TkzRawStamp t;
    if (!RawStampParts(p, n, t))
        return false;
    const QDate lDate(t.Year, t.Month, t.Day);
    if (!lDate.isValid() || !QTime::isValid(t.Hour, t.Minute, t.Second, t.Msec))
        return false;
    b.DateTimeUtc(lDate.toJulianDay(), ((t.Hour * 60 + t.Minute) * 60 + t.Second) * 1000 + t.Msec);
    return true;
}

// A full 64-bit integer parse comes first. Values beyond that range, such as an unsigned 64-bit
// maximum, fail it and are read as a double; anything that parses as neither stays as text.
QVariant RawInt(const char *p, unsigned long n)
{
    qint64 v = 0;
    const auto r = std::from_chars(p, p + n, v);
    if (r.ec == std::errc() && r.ptr == p + n)
        return QVariant(v);
    double d = 0;
    const auto r2 = std::from_chars(p, p + n, d);
    if (r2.ec == std::errc())
        return QVariant(d);
    return QVariant(QString::fromUtf8(p, qsizetype(n)));
}

} // namespace

// Runs mSQL on the libmariadb connection behind the Qt driver and streams rows straight into the
// dataset, skipping QSqlQuery. Returns false without running anything when the driver handle is
// not a plain MYSQL connection; errors after that raise.
bool TkzSqlQuery::OpenMysqlNative(const QString &mSQL)
{
    QSqlDatabase db = FConnection->database();
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    const QByteArray lType = h.typeName() ? QByteArray(h.typeName()) : QByteArray();
    // Only a connection handle is accepted: type names that mention a result or a statement are
    // refused.
    if (!(lType.contains("MYSQL") || lType.contains("st_mysql")) || lType.contains("RES") || lType.contains("res") ||
        lType.contains("STMT") || lType.contains("stmt"))
        return false;
    MYSQL *m = static_cast<MYSQL *>(HandlePtr(h));
    if (!m)
        return false;
    const QByteArray lSql = mSQL.toUtf8();
    QElapsedTimer lWait;
    lWait.start();
    if (mysql_real_query(m, lSql.constData(), static_cast<unsigned long>(lSql.size())) != 0)
        RaiseMysql(m, QStringLiteral("Fehler beim Öffnen der Abfrage"), FConnection, lWait);
    // mysql_use_result streams rows unbuffered, so every row must be read or discarded before the
    // connection can run another command; the guard below makes sure of that.
    MYSQL_RES *lRes = mysql_use_result(m);
    if (!lRes) {
        // No result with a field count of 0 means a statement without a result set, which has
        // already run; that raises the "no dataset" error.
        if (mysql_field_count(m) == 0)
            kzRaise(QStringLiteral("Die Abfrage liefert keine Datenmenge."));
        RaiseMysql(m, QStringLiteral("Fehler beim Öffnen der Abfrage"), FConnection, lWait);
    }
    // On every exit, exceptions included, the guard drains and frees the remaining rows and any
    // further result sets, leaving the connection usable.
    struct TkzResGuard
    {
        MYSQL *M;
        MYSQL_RES *R;
        ~TkzResGuard()
        {
            if (R) {
                while (mysql_fetch_row(R))
                    ;
                mysql_free_result(R);
            }
            while (mysql_more_results(M) && mysql_next_result(M) == 0)
                if (MYSQL_RES *r = mysql_use_result(M)) {
                    while (mysql_fetch_row(r))
                        ;
                    mysql_free_result(r);
                }
        }
    } lGuard{m, lRes};

    const unsigned n = mysql_num_fields(lRes);
    MYSQL_FIELD *lFields = mysql_fetch_fields(lRes);
    QVector<TkzColInfo> lCols(static_cast<int>(n));
    for (unsigned i = 0; i < n; ++i)
        lCols[int(i)].Name = QString::fromUtf8(lFields[i].name, int(lFields[i].name_length));
    // Field names are set first because ReadMysqlFields fills everything else.
    ReadMysqlFields(lRes, lCols);
    QList<TkzFieldDesc> lDescs;
    QVector<TkzRawKind> lKinds(static_cast<int>(n));
    for (unsigned i = 0; i < n; ++i) {
        const TkzColInfo &c = lCols[int(i)];
        TkzFieldDesc d;
        d.Name = c.Name;
        d.Type = c.Type;
        d.Size = c.Size;
        d.AutoIncrement = c.AutoInc;
        // Native metadata is always present here, so an empty table name alone decides own-ness.
        const bool lOwn = c.Table.isEmpty() || kzSameTextAZ(c.Table, FUpdateTable.section('.', -1));
        d.Origin = lOwn ? c.Origin : QString();
        lDescs << d;
        TkzRawKind k;
        switch (c.Type) {
        case TkzFieldType::ftBoolean: k = TkzRawKind::Bool; break;
        // BIT columns arrive as raw bytes rather than digits and get their own decoding.
        case TkzFieldType::ftLargeint: k = lFields[i].type == MYSQL_TYPE_BIT ? TkzRawKind::Bit : TkzRawKind::Int; break;
        case TkzFieldType::ftFloat: k = TkzRawKind::Double; break;
        case TkzFieldType::ftDate: case TkzFieldType::ftDateTime: k = TkzRawKind::DateTime; break;
        case TkzFieldType::ftTime: k = TkzRawKind::Time; break;
        case TkzFieldType::ftBlob: k = TkzRawKind::Bytes; break;
        default: k = TkzRawKind::String;
        }
        lKinds[int(i)] = k;
    }
    SetFields(lDescs);
    const TkzRawKind *lKind = lKinds.constData();
    lWait.start();
    while (MYSQL_ROW r = mysql_fetch_row(lRes)) {
        const unsigned long *lLen = mysql_fetch_lengths(lRes);
        // the server's text kept as it arrives; numbers and dates parsed once
        rows::TkzRowBuilder &b = BeginRow();
        for (unsigned i = 0; i < n; ++i) {
            const char *p = r[i];
            if (!p) {
                b.Null();
                continue;
            }
            const unsigned long l = lLen[i];
            switch (lKind[i]) {
            case TkzRawKind::Int: {
                qint64 x = 0;
                const auto lRes2 = std::from_chars(p, p + l, x);
                // Integers that fail a full parse, for example out-of-range values, go through
                // RawInt.
                if (lRes2.ec == std::errc() && lRes2.ptr == p + l)
                    b.Int(x);
                else
                    b.Value(RawInt(p, l));
                break;
            }
            // Only the single character "0" is false; "1", "2" or any other text is true.
            case TkzRawKind::Bool: b.Bool(!(l == 1 && p[0] == '0')); break;
            case TkzRawKind::Double: {
                double x = 0;
                if (std::from_chars(p, p + l, x).ec == std::errc())
                    b.Double(x);
                else
                    b.Text(p, qsizetype(l));
                break;
            }
            case TkzRawKind::DateTime:
                // Spellings RawDateTimeCell refuses go through RawDateTime, which yields text or
                // Null.
                if (!RawDateTimeCell(p, l, b))
                    b.Value(RawDateTime(p, l));
                break;
            case TkzRawKind::Time: b.Value(RawTime(p, l)); break;
            case TkzRawKind::Bit: {
                qint64 x = 0;
                for (unsigned long k = 0; k < l; ++k)
                    x = (x << 8) | static_cast<unsigned char>(p[k]);
                b.Int(x);
                break;
            }
            case TkzRawKind::Bytes: b.Bytes(p, qsizetype(l)); break;
            case TkzRawKind::String: b.Text(p, qsizetype(l)); break;
            }
        }
        EndRow();
        // Restarted per row so a fetch error reports only its own wait.
        lWait.start();
    }
    // mysql_fetch_row returns null both at the end and on error; the error number tells the two
    // apart.
    if (mysql_errno(m) != 0)
        RaiseMysql(m, QStringLiteral("Fehler beim Lesen der Abfrage"), FConnection, lWait);
    return true;
}

void TkzSqlQuery::DetectKey()
{
    // Does nothing without an update table or once key fields are known, so the primary key is
    // queried at most once per open query.
    if (FUpdateTable.isEmpty() || !FKeyFields.isEmpty())
        return;
    QSqlDatabase db = OpenDb(FConnection);
    // Each primary key column must match a field by Origin, the last match winning. One unmatched
    // column, or no primary key at all, leaves FKeyFields empty and clears the update table,
    // making the query read-only.
    const QSqlIndex lIdx = db.primaryIndex(FUpdateTable);
    QStringList lKeys;
    for (int i = 0; i < lIdx.count(); ++i) {
        const QString k = lIdx.fieldName(i);
        TkzField *lFound = nullptr;
        for (int j = 0; j < FieldCount(); ++j)
            if (kzSameTextAZ(Field(j)->Origin(), k))
                lFound = Field(j);
        if (!lFound) {
            lKeys.clear();
            break;
        }
        lFound->SetKey(true);
        lKeys << k;
    }
    FKeyFields = lKeys;
    if (FKeyFields.isEmpty())
        FUpdateTable.clear();
}

void TkzSqlQuery::AnalyseUpdateTable() { DetectKey(); }

void TkzSqlQuery::CheckCanModify()
{
    // A forced read-only query is refused before any key lookup.
    if (FForceReadOnly)
        kzRaise(QStringLiteral("Die Abfrage ist schreibgeschützt."));
    DetectKey();
    // Raises unless CanModify holds after key detection.
    if (!CanModify())
        kzRaise(QStringLiteral("Die Abfrage kann nicht geändert werden: sie liest nicht aus genau einer Tabelle mit "
                               "Primärschlüssel."));
}

void TkzSqlQuery::DoInsert(QVector<QVariant> &mValues)
{
    CheckCanModify();
    QStringList lCols;
    QVector<int> lIdx;
    for (int i = 0; i < FieldCount(); ++i) {
        const TkzField *f = Field(i);
        // Only fields with an Origin and a non-null value are sent, so omitted columns take their
        // database defaults; the column list can differ from one row to the next.
        if (f->Origin().isEmpty() || !mValues[i].isValid() || mValues[i].isNull())
            continue;
        lIdx << i;
        lCols << f->Origin();
    }
    QSqlDatabase db = OpenDb(FConnection);
    const QString lConnName = FConnection->connectionName();
    // Builds and prepares the INSERT; with no columns, MySQL gets "() VALUES ()" and other
    // databases "DEFAULT VALUES". The statement and its cache key are stored only after prepare
    // succeeds.
    auto lPrepare = [&] {
        FInsert.reset();
        QStringList lQuoted, lMarks;
        for (const QString &c : lCols) {
            lQuoted << QuoteIdent(FConnection, c);
            lMarks << QStringLiteral("?");
        }
        const QString lTable = QuoteIdent(FConnection, FUpdateTable);
        QString lSql;
        if (lCols.isEmpty())
            lSql = FConnection->isMySQL() ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(lTable)
                                          : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(lTable);
        else
            lSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(lTable, lQuoted.join(", "), lMarks.join(", "));
        auto q = std::make_unique<QSqlQuery>(db);
        QElapsedTimer lWait;
        lWait.start();
        if (!q->prepare(lSql))
            RaiseSql(*q, QStringLiteral("SQL-Fehler"), FConnection, lWait);
        FInsert = std::move(q);
        FInsertConnection = lConnName;
        FInsertTable = FUpdateTable;
        FInsertColumns = lCols;
    };
    QElapsedTimer lWait;
    // Values bind positionally in column order, each in the form BindValue gives for its field
    // type.
    auto lExec = [&] {
        for (int k = 0; k < lIdx.size(); ++k)
            FInsert->bindValue(k, BindValue(FConnection, mValues[lIdx[k]], Field(lIdx[k])->DataType()));
        lWait.start();
        return FInsert->exec();
    };
    // The cached statement is reused only for the same connection name, table and exact column
    // list.
    const bool lReused = FInsert && FInsertConnection == lConnName && FInsertTable == FUpdateTable &&
                         FInsertColumns == lCols;
    if (!lReused)
        lPrepare();
    // SQLite first tries the direct bind-and-step on the prepared statement; any failure falls
    // through to the QSqlQuery run below.
    if (FConnection->isSQLite()) {
        // the prepared statement bound and run directly; any failure goes the QSqlQuery way below
        QVector<QVariant> lBound;
        lBound.reserve(lIdx.size());
        for (int k = 0; k < lIdx.size(); ++k)
            lBound << BindValue(FConnection, mValues[lIdx[k]], Field(lIdx[k])->DataType());
        qint64 lRowId = 0;
        if (SqliteDirectInsert(*FInsert, lBound, lRowId)) {
            StoreInsertId(mValues, lRowId);
            return;
        }
    }
    bool lOk = lExec();
    // The kept statement may have gone with a reconnect: prepare it once more. A connection lost
    // under it stays lost, and only the failed run can say why (the server's silence).
    if (!lOk && lReused && !FConnection->Lost()) {
        lPrepare();
        lOk = lExec();
    }
    if (!lOk) {
        const QSqlError e = FInsert->lastError();
        // The failed statement is discarded before raising, so the next insert prepares afresh.
        FInsert.reset();
        kzRaise(TkzSqlMonitor::Error(FConnection.get(), QStringLiteral("SQL-Fehler: %1").arg(FConnection->StatementError(e.nativeErrorCode().toInt(), e.text().trimmed(), lWait.elapsed()))));
    }
    const QVariant lIdVar = FInsert->lastInsertId();
    // finish() frees the result while the prepared statement stays cached.
    FInsert->finish();
    StoreInsertId(mValues, lIdVar.isValid() ? lIdVar.toLongLong() : 0);
}

void TkzSqlQuery::StoreInsertId(QVector<QVariant> &mValues, qint64 lId)
{
    // An id of 0 means none was reported and nothing is stored. Otherwise it fills the hidden
    // rowid slot, or else the first auto-increment integer field that is still null.
    if (lId != 0) {
        if (FHasRowId) {
            mValues[FieldCount()] = QVariant(lId);
        } else {
            for (int i = 0; i < FieldCount(); ++i) {
                const TkzField *f = Field(i);
                if (f->AutoIncrement() && IsIntegerType(f->DataType()) && (!mValues[i].isValid() || mValues[i].isNull())) {
                    mValues[i] = QVariant(lId);
                    break;
                }
            }
        }
    }
}

namespace {
// Returns the row condition joined with AND and adds its values to mParams. n is shared with the
// caller, so parameter names continue the caller's numbering. The rowid case compares "rowid" with
// the stored hidden value; otherwise each key field compares by its quoted origin name, and a null
// key value becomes "IS NULL". A key name with no matching field adds nothing.
QString KeyWhere(const TkzSqlQuery *q, const TkzConnectionPtr &c, const QVector<QVariant> &mOld, bool mHasRowId,
                 QVariantMap &mParams, int &n)
{
    QStringList lParts;
    if (mHasRowId) {
        const QString p = QStringLiteral("kzp%1").arg(n++);
        mParams.insert(p, mOld[q->FieldCount()]);
        return QStringLiteral("rowid = :%1").arg(p);
    }
    for (const QString &k : q->KeyFields()) {
        for (int i = 0; i < q->FieldCount(); ++i) {
            const TkzField *f = q->Field(i);
            if (!kzSameTextAZ(f->Origin(), k))
                continue;
            if (!mOld[i].isValid() || mOld[i].isNull()) {
                lParts << TkzSqlQuery::QuoteIdent(c, k) + " IS NULL";
            } else {
                const QString p = QStringLiteral("kzp%1").arg(n++);
                mParams.insert(p, BindValue(c, mOld[i], f->DataType()));
                lParts << QStringLiteral("%1 = :%2").arg(TkzSqlQuery::QuoteIdent(c, k), p);
            }
            break;
        }
    }
    return lParts.join(" AND ");
}
} // namespace

void TkzSqlQuery::DoUpdate(const QVector<QVariant> &mOld, QVector<QVariant> &mNew)
{
    CheckCanModify();
    QStringList lSets;
    QVariantMap lParams;
    int n = 0;
    // Only fields with an Origin whose value changed are written; null to null and equal values
    // are skipped. Example: old {1, "a"} and new {1, "b"} give SET name = :kzp0 and then WHERE id
    // = :kzp1, with the names quoted by the driver.
    for (int i = 0; i < FieldCount(); ++i) {
        const TkzField *f = Field(i);
        if (f->Origin().isEmpty())
            continue;
        const bool lOldNull = !mOld[i].isValid() || mOld[i].isNull();
        const bool lNewNull = !mNew[i].isValid() || mNew[i].isNull();
        if (lOldNull && lNewNull)
            continue;
        if (!lOldNull && !lNewNull && mOld[i] == mNew[i])
            continue;
        const QString p = QStringLiteral("kzp%1").arg(n++);
        lSets << QStringLiteral("%1 = :%2").arg(QuoteIdent(FConnection, f->Origin()), p);
        lParams.insert(p, BindValue(FConnection, mNew[i], f->DataType()));
    }
    // No SQL runs when nothing changed.
    if (lSets.isEmpty())
        return;  // nothing changed: nothing is sent
    const QString lWhere = KeyWhere(this, FConnection, mOld, FHasRowId, lParams, n);
    const QString lSql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                             .arg(QuoteIdent(FConnection, FUpdateTable), lSets.join(", "), lWhere);
    const int lRows = ExecSQL(FConnection, lSql, lParams);
    // Zero affected rows count as a missing record only on SQLite; other databases are not
    // checked.
    if (lRows == 0 && FConnection->isSQLite())
        kzRaise(QStringLiteral("Der Datensatz wurde nicht gefunden: er wurde inzwischen gelöscht oder sein Schlüssel "
                               "geändert."));
}

void TkzSqlQuery::DoDelete(const QVector<QVariant> &mValues)
{
    CheckCanModify();
    QVariantMap lParams;
    int n = 0;
    const QString lWhere = KeyWhere(this, FConnection, mValues, FHasRowId, lParams, n);
    const QString lSql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteIdent(FConnection, FUpdateTable), lWhere);
    // A delete that matches no row only logs a warning.
    if (ExecSQL(FConnection, lSql, lParams) == 0)
        TkzLog::SendWarning(QStringLiteral("Löschen: der Datensatz war in %1 nicht mehr vorhanden.").arg(FUpdateTable));
}

void TkzSqlQuery::RefreshRecord()
{
    // Nothing open or no current row: there is nothing to re-read.
    if (!Active() || IsEmpty())
        return;
    CheckBrowseMode();
    DetectKey();
    // Without a usable key, the current row cannot be singled out, so the whole query is
    // refreshed.
    if (!CanModify()) {
        Refresh();
        return;
    }
    // Starts from the query's own parameters so the wrapped query still binds them; the key values
    // are added under "kzk" names.
    QVariantMap lParams = FParams;
    int n = 0;
    const QVector<QVariant> lOld = RowValues(CurrentRow());
    QString lSql = FinalSQL();
    int lFromPos = -1;
    // Only the FROM position is needed; the table name is not.
    SingleTable(lSql, lFromPos);
    // The rowid column is added again so the wrapped query exposes the same hidden column that was
    // used at open.
    if (FHasRowId && lFromPos > 0)
        lSql.insert(lFromPos, QStringLiteral(", rowid AS %1 ").arg(kRowIdAlias));
    // key condition on the derived table's column names
    QStringList lParts;
    if (FHasRowId) {
        const QString p = QStringLiteral("kzk%1").arg(n++);
        lParams.insert(p, lOld[FieldCount()]);
        lParts << QStringLiteral("%1 = :%2").arg(kRowIdAlias, p);
    } else {
        for (int i = 0; i < FieldCount(); ++i) {
            if (!Field(i)->IsKey())
                continue;
            const QString p = QStringLiteral("kzk%1").arg(n++);
            lParams.insert(p, BindValue(FConnection, lOld[i], Field(i)->DataType()));
            // The wrapped query exposes result column names, not base columns, so the condition
            // uses FieldName qualified with the kz_r alias. Example: "SELECT * FROM (SELECT id,
            // name FROM t) kz_r WHERE kz_r.id = :kzk0", with the name quoted by the driver.
            lParts << QStringLiteral("kz_r.%1 = :%2").arg(QuoteIdent(FConnection, Field(i)->FieldName()), p);
        }
    }
    QString lBody = lSql.trimmed();
    // Trailing semicolons are removed so the statement can sit inside parentheses.
    while (lBody.endsWith(';'))
        lBody.chop(1);
    const QString lQuery =
        QStringLiteral("SELECT * FROM (%1) kz_r WHERE %2").arg(lBody, lParts.join(" AND "));
    QSqlQuery q(OpenDb(FConnection));
    q.setForwardOnly(true);
    RunQuery(q, FConnection, lQuery, lParams, QStringLiteral("Fehler beim Aktualisieren des Datensatzes"));
    // An empty result means the row is gone or no longer matches the query, and that raises.
    if (!q.next())
        kzRaise(QStringLiteral("Der Datensatz wurde nicht mehr gefunden."));
    QVector<QVariant> v(RowWidth());
    for (int i = 0; i < RowWidth(); ++i) {
        QVariant x = q.value(i);
        if (x.isNull())
            continue;
        // Values are converted like at open; the hidden rowid column is kept raw.
        v[i] = i < FieldCount() ? ReadValue(Field(i), StorageType(Field(i)->DataType()), std::move(x)) : x;
    }
    // The current row's values are replaced and its change announced, leaving the other rows as
    // read.
    ReplaceCurrentValues(v);
    NotifyRowChanged(CurrentRow());
}

} // namespace kz
