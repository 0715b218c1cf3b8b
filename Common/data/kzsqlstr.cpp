/*
 * Loads SQL text from .sql files and rewrites it through a chain of calls: every mutating method
 * changes the held text and returns the same shared object. LoadFromFile searches candidate paths,
 * decodes the bytes and rewrites every line end as CR LF. Param and ParamQuoted splice values
 * straight into the text. ParamBind turns a placeholder into a ":name" bind marker and records its
 * value in the map that Params returns. Unreplaced and CheckReplaced report "#name#" tokens still
 * left outside quotes and comments. A process-wide program folder, guarded by a mutex, is the
 * fallback search root.
 */
#include "Common/data/kzsqlstr.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzsqlquery.h"
#include "Common/encode/kztextfile.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace kz {

using namespace kz::data;

namespace {
// Override for the program folder; while empty, kzSqlProgramFolder falls back to the path helper's
// AppDir.
QString gProgramFolder;
QMutex gProgramFolderLock;

// Turns backslashes into forward slashes so Windows-style names can be handled by QDir and joined
// with "/".
QString Normalise(const QString &s)
{
    QString r = s;
    r.replace('\\', '/');
    return r;
}

bool IsAbsolute(const QString &s) { return QDir::isAbsolutePath(s); }

bool IsNameStart(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(QChar c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

struct TkzPlaceholder
{
    int Pos;
    int Len;
};

// "#name#" outside quotes and comments.
QList<TkzPlaceholder> HashPlaceholders(const QString &s)
{
    QList<TkzPlaceholder> r;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        // When this returns true the loop continues without advancing, so it relies on the helper
        // having moved i past the quoted text or comment.
        if (kzSqlSkipQuotedOrComment(s, i))
            continue;
        // A name must start with a letter or underscore, so "##" and "#1#" are not reported.
        if (s[i] == '#' && i + 1 < n && IsNameStart(s[i + 1])) {
            int j = i + 1;
            while (j < n && IsNameChar(s[j]))
                ++j;
            // An unterminated "#abc" is not a placeholder; scanning resumes one character after
            // the "#". Example: "a #id# b" gives Pos 2, Len 4.
            if (j < n && s[j] == '#') {
                r << TkzPlaceholder{i, j + 1 - i};
                i = j + 1;
                continue;
            }
        }
        ++i;
    }
    return r;
}

// mRelative below mBase, matching each name without A-Z case when the exact one is missing.
QString Resolve(const QString &mBase, const QString &mRelative)
{
    if (IsAbsolute(mRelative))
        return QDir::cleanPath(mRelative);
    return TkzPath::ResolveName(mBase, mRelative);
}

// Every chained method returns shared_from_this(), so an instance must already be owned by a
// shared_ptr, as kzSqlStr creates it.
class TkzSqlStr : public IkzSqlStr, public std::enable_shared_from_this<TkzSqlStr>
{
public:
    QString AsString() const override { return FStr; }

    IkzSqlStrPtr LoadFromFile(const QString &mFileName) override
    {
        const QString lGiven = Normalise(mFileName);
        QString lFound;
        QString lName = lGiven;
        // An existing absolute file is taken as given, even without the ".sql" ending; otherwise
        // the name gets ".sql" and is searched.
        if (IsAbsolute(lGiven) && QFileInfo(lGiven).isFile()) {
            lFound = lGiven;
        } else {
            if (!lName.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
                lName += ".sql";
            QStringList lCandidates;
            if (IsAbsolute(lName)) {
                lCandidates << lName;
            } else {
                // Candidate order is start folder, program folder, then <program>/SQL; the first
                // existing file wins.
                if (!FStartDir.isEmpty())
                    lCandidates << Resolve(FStartDir, lName);
                const QString lProg = kzSqlProgramFolder();
                lCandidates << Resolve(lProg, lName) << Resolve(lProg, "SQL/" + lName);
            }
            for (const QString &c : lCandidates)
                if (QFileInfo(c).isFile()) {
                    lFound = c;
                    break;
                }
        }
        // The message names the searched name with ".sql" appended, not the caller's original
        // text.
        if (lFound.isEmpty())
            kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + lName);
        QFile f(lFound);
        if (!f.open(QIODevice::ReadOnly))
            kzRaise(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(lFound, f.errorString()));
        const QString lText = TkzTextCodec::Decode(f.readAll());
        QString r;
        if (!lText.isEmpty()) {
            QString t = lText;
            // CR LF and lone CR both become LF first, so files with mixed line ends split the same
            // way.
            t.replace("\r\n", "\n");
            t.replace('\r', '\n');
            QStringList lLines = t.split('\n');
            // A final line end yields an empty last piece, which is dropped so no extra blank line
            // is added: "a\nb\n" becomes "a\r\nb\r\n", and "\n" alone becomes one "\r\n".
            if (lLines.size() > 1 && lLines.last().isEmpty())
                lLines.removeLast();
            for (const QString &l : lLines)
                r += l + "\r\n";
        }
        // Loading replaces the current text; it is not appended.
        FStr = r;
        return shared_from_this();
    }

    IkzSqlStrPtr Param(const QString &mPlaceholder, const QString &mValue) override
    {
        // An empty needle would match at every position without advancing lPos.
        if (mPlaceholder.isEmpty())
            return shared_from_this();
        // Matches are searched in folded copies but the pieces are copied from FStr, so the
        // folding must keep every character at its position. Example: "WHERE id=#ID#" with
        // Param("#id#", "5") gives "WHERE id=5". Quotes and comments are not skipped here.
        const QString lNeedle = kzLowerAZ(mPlaceholder);
        const QString lFolded = kzLowerAZ(FStr);
        QString r;
        qsizetype lPos = 0;
        while (true) {
            const qsizetype p = lFolded.indexOf(lNeedle, lPos);
            if (p < 0)
                break;
            r += QStringView(FStr).mid(lPos, p - lPos);
            r += mValue;
            // Searching resumes after the match in the original text, so an inserted value is
            // never scanned again.
            lPos = p + lNeedle.size();
        }
        r += QStringView(FStr).mid(lPos);
        FStr = r;
        return shared_from_this();
    }
    IkzSqlStrPtr Param(const QString &mPlaceholder, int mValue) override
    {
        return Param(mPlaceholder, QString::number(mValue));
    }
    IkzSqlStrPtr Param(const QString &mPlaceholder, qint64 mValue) override
    {
        return Param(mPlaceholder, QString::number(mValue));
    }

    IkzSqlStrPtr ParamQuoted(const QString &mPlaceholder, const QString &mValue,
                             const TkzConnectionPtr &mConnection) override
    {
        if (mConnection) {
            // Connects on demand so the driver can quote the value.
            if (!mConnection->Connected())
                mConnection->Connect();
            return Param(mPlaceholder, TkzSqlQuery::QuoteLiteral(mConnection, mValue));
        }
        if (mValue.contains('\\'))
            kzRaise(QStringLiteral("Ein Wert mit einem umgekehrten Schrägstrich kann ohne Verbindung nicht sicher in "
                                   "SQL eingesetzt werden."));
        QString v = mValue;
        // Without a driver, quotes are doubled: O'Brien becomes 'O''Brien'.
        v.replace('\'', "''");
        return Param(mPlaceholder, "'" + v + "'");
    }

    IkzSqlStrPtr ParamBind(const QString &mPlaceholder, const QVariant &mValue) override
    {
        // The bind name is the placeholder without its surrounding "#": "#id#" gives "id".
        QString lName = mPlaceholder;
        while (lName.startsWith('#'))
            lName.remove(0, 1);
        while (lName.endsWith('#'))
            lName.chop(1);
        // The name must form an identifier, since it is written after ":" as a bind marker.
        bool lValid = !lName.isEmpty() && IsNameStart(lName[0]);
        for (const QChar c : lName)
            lValid = lValid && IsNameChar(c);
        if (!lValid)
            kzRaise(QStringLiteral("Der Platzhalter %1 kann nicht als Parameter gebunden werden.").arg(mPlaceholder));
        const QString lNeedle = kzLowerAZ(mPlaceholder);
        const QString lFolded = kzLowerAZ(FStr);
        QString r;
        int lPos = 0;
        int i = 0;
        const int n = int(FStr.size());
        while (i < n) {
            const int lStart = i;
            if (kzSqlSkipQuotedOrComment(FStr, i)) {
                // The skipped span counts as a comment when it starts with "-" or "/". A
                // placeholder inside a comment is left alone; one inside quotes raises.
                const bool lComment = FStr[lStart] == '-' || FStr[lStart] == '/';
                if (!lComment && lFolded.mid(lStart, i - lStart).contains(lNeedle))
                    kzRaise(QStringLiteral("Der Platzhalter %1 steht im SQL-Text in Anführungszeichen und kann "
                                           "nicht gebunden werden.").arg(mPlaceholder));
                continue;
            }
            // Each match outside quotes becomes ":name", for example "#ID#" becomes ":id".
            if (QStringView(lFolded).mid(i).startsWith(lNeedle)) {
                r += QStringView(FStr).mid(lPos, i - lPos);
                r += ':' + lName;
                i += int(lNeedle.size());
                lPos = i;
                continue;
            }
            ++i;
        }
        r += QStringView(FStr).mid(lPos);
        FStr = r;
        // Binding the same name again overwrites the earlier value.
        FParams.insert(lName, mValue);
        return shared_from_this();
    }

    QVariantMap Params() const override { return FParams; }

    // Tokens are returned with their "#" signs, in text order, with duplicates kept.
    QStringList Unreplaced() const override
    {
        QStringList r;
        for (const TkzPlaceholder &p : HashPlaceholders(FStr))
            r << FStr.mid(p.Pos, p.Len);
        return r;
    }

    IkzSqlStrPtr CheckReplaced() override
    {
        const QStringList lLeft = Unreplaced();
        if (!lLeft.isEmpty())
            kzRaise(QStringLiteral("Im SQL-Text ist der Platzhalter %1 nicht ersetzt.").arg(lLeft.join(QStringLiteral(", "))));
        return shared_from_this();
    }

    IkzSqlStrPtr StartDir(const QString &mFolder) override
    {
        const QString f = Normalise(mFolder);
        // An empty folder clears the start folder. A relative one is resolved once against the
        // program folder, so later changes to that folder do not move it.
        FStartDir = f.isEmpty() ? QString() : (IsAbsolute(f) ? QDir::cleanPath(f) : Resolve(kzSqlProgramFolder(), f));
        return shared_from_this();
    }

    IkzSqlStrPtr ToCodeSite(const QString &mCaption) override
    {
        TkzLog::Send(mCaption, FStr);
        return shared_from_this();
    }

    QString StartFolder() const override { return FStartDir; }

private:
    QString FStr;
    QString FStartDir;
    QVariantMap FParams;
};
} // namespace

QString kzSqlProgramFolder()
{
    {
        // The lock covers only the read; the AppDir fallback is called after it is released.
        QMutexLocker l(&gProgramFolderLock);
        if (!gProgramFolder.isEmpty())
            return gProgramFolder;
    }
    return kzPath()->AppDir(false);
}

void kzSetSqlProgramFolder(const QString &mFolder)
{
    QMutexLocker l(&gProgramFolderLock);
    gProgramFolder = mFolder;
}

QString kzSqlIdentMySQL(const QString &mName)
{
    // Wraps a table name in MySQL backticks and doubles any backtick inside it: my`tab becomes
    // `my``tab`. Empty names, NUL characters and more than 64 characters raise.
    if (mName.isEmpty())
        kzRaise(QStringLiteral("Ein leerer Name ist kein gültiger Tabellenname."));
    if (mName.contains(QChar(0)))
        kzRaise(QStringLiteral("Ein Tabellenname darf kein NUL-Zeichen enthalten."));
    if (mName.size() > 64)
        kzRaise(QStringLiteral("Der Tabellenname ist länger als 64 Zeichen: %1").arg(mName.left(64)));
    QString r = mName;
    r.replace('`', QStringLiteral("``"));
    return '`' + r + '`';
}

IkzSqlStrPtr kzSqlStr(const QString &mFileName)
{
    auto s = std::make_shared<TkzSqlStr>();
    // An empty file name gives an object with empty text, ready for LoadFromFile or StartDir.
    if (!mFileName.isEmpty())
        s->LoadFromFile(mFileName);
    return s;
}

} // namespace kz
