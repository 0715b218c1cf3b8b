// The ini engine behind IkzIniFile: one parsed copy per file, written through at once,
// comments, order, line endings and encoding kept.
#include "Common/ini/kzinifile.h"

#include "Common/base/kzexception.h"
#include "Common/encode/kztextfile.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSaveFile>
#include <sys/stat.h>

namespace kz {

namespace {

// Set by refresh from the bytes it read. save writes the same way, except that Cp1252 becomes
// Utf8Bom when a character does not fit.
enum class TkzIniEncoding { Utf8, Utf8Bom, Cp1252 };

struct TkzIniKey
{
    QString Name;
    QString Value;
    // Line is an index into Private::Lines and stays valid until the next parse.
    int Line = -1;
};

struct TkzIniSection
{
    QString Name;
    // Header is the index of the bracket line. End grows over every following line, including
    // blank and comment lines, up to the next header.
    int Header = -1;
    int End = 0; // one past the section's last line
    QList<TkzIniKey> Keys;
};

// Compared on each access to tell whether the file changed on disk; the inode also catches a
// replaced file with equal size and time.
struct TkzFileStamp
{
    bool Exists = false;
    qint64 Size = 0;
    qint64 MTimeNs = 0;
    quint64 Inode = 0;
    bool operator==(const TkzFileStamp &o) const
    {
        return Exists == o.Exists && Size == o.Size && MTimeNs == o.MTimeNs && Inode == o.Inode;
    }
};

TkzFileStamp stampOf(const QString &mFile)
{
    TkzFileStamp lStamp;
    struct stat lStat;
    // A file that cannot be examined yields Exists false with zeros, so both its removal and its
    // creation count as changes.
    if (::stat(QFile::encodeName(mFile).constData(), &lStat) == 0) {
        lStamp.Exists = true;
        lStamp.Size = qint64(lStat.st_size);
        lStamp.MTimeNs = qint64(lStat.st_mtim.tv_sec) * 1000000000LL + lStat.st_mtim.tv_nsec;
        lStamp.Inode = quint64(lStat.st_ino);
    }
    return lStamp;
}

// Trimmed, and one pair of matching quotes taken off, as the Windows reader does.
QString unquote(const QString &mValue)
{
    // "\"a b\"" gives a b, while "\"a'" stays as it is and a single quote character is kept.
    QString lValue = mValue.trimmed();
    if (lValue.size() >= 2 && lValue.front() == lValue.back() &&
        (lValue.front() == QLatin1Char('"') || lValue.front() == QLatin1Char('\'')))
        lValue = lValue.mid(1, lValue.size() - 2);
    return lValue;
}

// The text to write so that the reader gives mValue back.
QString quoteForWrite(const QString &mValue)
{
    // " x" is written as "\" x\"", and 'a' as "\"'a'\"", which unquote turns back into 'a'. Other
    // values are written unchanged.
    const bool lQuoted = mValue.size() >= 2 && mValue.front() == mValue.back() &&
                         (mValue.front() == QLatin1Char('"') || mValue.front() == QLatin1Char('\''));
    if (mValue != mValue.trimmed() || lQuoted)
        return QLatin1Char('"') + mValue + QLatin1Char('"');
    return mValue;
}

// Weak pointers keyed by absolute path let every Open of one file share a store while any user
// holds it. gStoresMutex guards the map.
QMutex gStoresMutex;
QHash<QString, std::weak_ptr<TkzIniStore>> gStores;

} // namespace

// Lines holds the file text and is the only thing written back; Sections is an index into it that
// parse rebuilds. The public methods call refresh, parse and save only while holding Mutex.
struct TkzIniStore::Private
{
    QString FileName;
    QMutex Mutex;
    TkzFileStamp Stamp;
    bool Loaded = false;
    QStringList Lines;
    // These defaults are used for a file that does not exist yet.
    QString Eol = QStringLiteral("\r\n");
    bool FinalEol = true;
    TkzIniEncoding Encoding = TkzIniEncoding::Utf8;
    QList<TkzIniSection> Sections;

    void parse()
    {
        Sections.clear();
        TkzIniSection *lCurrent = nullptr;
        for (int i = 0; i < Lines.size(); ++i) {
            const QString lTrimmed = Lines.at(i).trimmed();
            if (lTrimmed.startsWith(QLatin1Char('['))) {
                const qsizetype lClose = lTrimmed.indexOf(QLatin1Char(']'));
                TkzIniSection lSection;
                // The name is the text between '[' and the first ']', or the rest of the line
                // without a ']'. "[ Db ] ;x" gives Db.
                lSection.Name = (lClose < 0 ? lTrimmed.mid(1) : lTrimmed.mid(1, lClose - 1)).trimmed();
                lSection.Header = i;
                lSection.End = i + 1;
                // Duplicate headers become separate entries, and section() finds the first.
                Sections.append(lSection);
                // The pointer is taken after the append and replaced at the next header, so a
                // later append never leaves it pointing into moved storage.
                lCurrent = &Sections.last();
                continue;
            }
            if (!lCurrent)
                continue; // lines before the first section belong to none
            lCurrent->End = i + 1;
            if (lTrimmed.isEmpty() || lTrimmed.startsWith(QLatin1Char(';')) || lTrimmed.startsWith(QLatin1Char('#')))
                continue;
            const qsizetype lEq = lTrimmed.indexOf(QLatin1Char('='));
            // A line without '=' or starting with it is not a key. "a=b=c" gives key a with value
            // b=c.
            if (lEq <= 0)
                continue;
            lCurrent->Keys.append({lTrimmed.left(lEq).trimmed(), unquote(lTrimmed.mid(lEq + 1)), i});
        }
    }

    // Reads the file again when it changed on disk since the last look.
    void refresh()
    {
        const TkzFileStamp lStamp = stampOf(FileName);
        // An unchanged stamp means the parsed copy is current; otherwise every format setting is
        // reset before reading.
        if (Loaded && lStamp == Stamp)
            return;
        Loaded = true;
        Stamp = lStamp;
        Lines.clear();
        Encoding = TkzIniEncoding::Utf8;
        Eol = QStringLiteral("\r\n");
        FinalEol = true;
        if (lStamp.Exists) {
            QFile lFile(FileName);
            if (lFile.open(QIODevice::ReadOnly)) {
                const QByteArray lBytes = lFile.readAll();
                // A leading BOM gives Utf8Bom, and bytes that are not valid UTF-8 give Cp1252.
                if (lBytes.startsWith("\xEF\xBB\xBF"))
                    Encoding = TkzIniEncoding::Utf8Bom;
                else if (!TkzTextCodec::IsValidUtf8(lBytes))
                    Encoding = TkzIniEncoding::Cp1252;
                const QString lText = TkzTextCodec::Decode(lBytes);
                // The first line break decides the line ending used for every written line.
                const qsizetype lLf = lText.indexOf(QLatin1Char('\n'));
                if (lLf >= 0)
                    Eol = (lLf > 0 && lText.at(lLf - 1) == QLatin1Char('\r')) ? QStringLiteral("\r\n")
                                                                              : QStringLiteral("\n");
                // An empty file counts as ending in a line break.
                FinalEol = lText.isEmpty() || lText.endsWith(QLatin1Char('\n')) || lText.endsWith(QLatin1Char('\r'));
                Lines = TkzTextFile::SplitLines(lText);
            } else {
                // The stamp is already recorded, so an unreadable file is treated as empty and not
                // read again until its stamp changes.
                TkzLog::SendWarning(QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen werden: %2")
                                        .arg(FileName, lFile.errorString()));
            }
        }
        parse();
    }

    TkzIniSection *section(const QString &mName)
    {
        for (TkzIniSection &lSection : Sections)
            if (kzSameTextAZ(lSection.Name, mName))
                return &lSection;
        return nullptr;
    }

    static const TkzIniKey *key(const TkzIniSection *mSection, const QString &mName)
    {
        if (mSection)
            for (const TkzIniKey &lKey : mSection->Keys)
                if (kzSameTextAZ(lKey.Name, mName))
                    return &lKey;
        return nullptr;
    }

    void save()
    {
        QString lText = Lines.join(Eol);
        // The final line break is added only if the file had one and has lines.
        if (FinalEol && !Lines.isEmpty())
            lText += Eol;
        QByteArray lBytes;
        if (Encoding == TkzIniEncoding::Cp1252) {
            bool lLossless = true;
            lBytes = TkzTextCodec::ToCp1252(lText, &lLossless);
            if (!lLossless) {
                // Windows-1252 lacks a character now in the file: keep every character.
                Encoding = TkzIniEncoding::Utf8Bom;
                lBytes = lText.toUtf8();
            }
        } else {
            lBytes = lText.toUtf8();
        }
        if (Encoding == TkzIniEncoding::Utf8Bom)
            lBytes.prepend("\xEF\xBB\xBF");

        QFileInfo lInfo(FileName);
        // Writing to the link target keeps the link in place, since QSaveFile replaces the file it
        // writes on commit.
        const QString lTarget = lInfo.isSymLink() ? lInfo.symLinkTarget() : FileName;
        const bool lIsNew = !QFileInfo::exists(lTarget);
        // A new file gets owner read and write only; an existing one gets its previous permissions
        // back after the commit.
        const QFileDevice::Permissions lPermissions =
            lIsNew ? (QFileDevice::ReadOwner | QFileDevice::WriteOwner) : QFileInfo(lTarget).permissions();
        QSaveFile lFile(lTarget);
        // QSaveFile writes a temporary file and renames it on commit, so a failed write leaves the
        // old file whole.
        if (!lFile.open(QIODevice::WriteOnly) || lFile.write(lBytes) != lBytes.size() || !lFile.commit())
            kzRaise(QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht geschrieben werden: %2")
                        .arg(FileName, lFile.errorString()));
        QFile::setPermissions(lTarget, lPermissions);
        // The fresh stamp lets the next refresh accept this write without reading it again. parse
        // rebuilds the line indices shifted by inserts and removals.
        Stamp = stampOf(FileName);
        parse();
    }
};

TkzIniStorePtr TkzIniStore::Open(const QString &mFilename)
{
    // Keying by absolute path makes relative and absolute names of one file share a store.
    const QString lName = QFileInfo(mFilename).absoluteFilePath();
    QMutexLocker lLock(&gStoresMutex);
    if (TkzIniStorePtr lStore = gStores.value(lName).lock())
        return lStore;
    // The constructor is private, so make_shared cannot reach it.
    TkzIniStorePtr lStore(new TkzIniStore(lName));
    gStores.insert(lName, lStore);
    return lStore;
}

TkzIniStore::TkzIniStore(const QString &mFilename) : d(std::make_unique<Private>()) { d->FileName = mFilename; }

TkzIniStore::~TkzIniStore()
{
    QMutexLocker lLock(&gStoresMutex);
    auto lIt = gStores.find(d->FileName);
    // Only an expired entry is erased; if Open already stored a new store for the same path, that
    // entry stays.
    if (lIt != gStores.end() && lIt->expired())
        gStores.erase(lIt);
}

QString TkzIniStore::FileName() const { return d->FileName; }

bool TkzIniStore::SectionExists(const QString &mSection)
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    return d->section(mSection) != nullptr;
}

bool TkzIniStore::ValueExists(const QString &mSection, const QString &mIdent)
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    return Private::key(d->section(mSection), mIdent) != nullptr;
}

QString TkzIniStore::ReadString(const QString &mSection, const QString &mIdent, const QString &mDefault, bool *mFound)
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    const TkzIniKey *lKey = Private::key(d->section(mSection), mIdent);
    if (mFound)
        *mFound = lKey != nullptr;
    return lKey ? lKey->Value : mDefault;
}

QStringList TkzIniStore::Sections()
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    QStringList lNames;
    // Duplicate sections are listed once, ignoring A-Z case, in file order with the first
    // spelling.
    for (const TkzIniSection &lSection : d->Sections) {
        bool lSeen = false;
        for (const QString &lName : lNames)
            lSeen = lSeen || kzSameTextAZ(lName, lSection.Name);
        if (!lSeen)
            lNames.append(lSection.Name);
    }
    return lNames;
}

QStringList TkzIniStore::Keys(const QString &mSection)
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    QStringList lKeys;
    if (const TkzIniSection *lSection = d->section(mSection))
        for (const TkzIniKey &lKey : lSection->Keys)
            lKeys.append(lKey.Name);
    return lKeys;
}

void TkzIniStore::WriteString(const QString &mSection, const QString &mIdent, const QString &mValue)
{
    // Checked before locking: each value must fit on one line.
    if (mValue.contains(QLatin1Char('\n')) || mValue.contains(QLatin1Char('\r')))
        kzRaise(QStringLiteral("Der Wert von [%1] %2 enthält einen Zeilenumbruch und kann nicht in die "
                               "Einstellungsdatei geschrieben werden.")
                    .arg(mSection, mIdent));
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    const QString lValue = quoteForWrite(mValue);
    TkzIniSection *lSection = d->section(mSection);
    // A missing section is appended at the end of the file together with its key.
    if (!lSection) {
        d->Lines.append(QLatin1Char('[') + mSection + QLatin1Char(']'));
        d->Lines.append(mIdent + QLatin1Char('=') + lValue);
    } else if (const TkzIniKey *lKey = Private::key(lSection, mIdent)) {
        const QString &lLine = d->Lines.at(lKey->Line);
        // Everything up to the first '=' and the spaces or tabs after it is kept, and the rest is
        // replaced. "Port = 3306 ; old" with value 3307 becomes "Port = 3307".
        qsizetype lEnd = lLine.indexOf(QLatin1Char('=')) + 1;
        while (lEnd < lLine.size() && (lLine.at(lEnd) == QLatin1Char(' ') || lLine.at(lEnd) == QLatin1Char('\t')))
            ++lEnd;
        const QString lNewLine = lLine.left(lEnd) + lValue;
        // An unchanged line skips the write, so the file is not touched.
        if (lNewLine == lLine)
            return;
        d->Lines[lKey->Line] = lNewLine;
    } else {
        // A new key goes before the section's trailing blank lines. With the header at 4, keys at
        // 5 and 6, a blank line at 7 and End 8, the key is inserted at 7, so the blank line still
        // separates the sections.
        int lAt = lSection->End;
        while (lAt > lSection->Header + 1 && d->Lines.at(lAt - 1).trimmed().isEmpty())
            --lAt;
        d->Lines.insert(lAt, mIdent + QLatin1Char('=') + lValue);
    }
    d->save();
}

void TkzIniStore::DeleteKey(const QString &mSection, const QString &mIdent)
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    const TkzIniKey *lKey = Private::key(d->section(mSection), mIdent);
    if (!lKey)
        return;
    // Only the line of the first matching key in the first matching section is removed.
    d->Lines.removeAt(lKey->Line);
    d->save();
}

void TkzIniStore::EraseSection(const QString &mSection)
{
    QMutexLocker lLock(&d->Mutex);
    d->refresh();
    const TkzIniSection *lSection = d->section(mSection);
    if (!lSection)
        return;
    // Removes the first matching section from its header through End, so comment and blank lines
    // before the next header go too.
    d->Lines.remove(lSection->Header, lSection->End - lSection->Header);
    d->save();
}

// Empty because every write has already reached the disk.
void TkzIniStore::UpdateFile() {}

} // namespace kz
