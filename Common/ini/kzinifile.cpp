/*
 * Implements TkzIniFile, a typed front end over a shared TkzIniStore. Each Read* turns stored text
 * into a value and falls back to Default when the key is absent; malformed text also falls back,
 * after a logged warning. Each Write* formats its value as text. The constructor opens the store
 * for the named file and may switch to a per-machine file named in that file's [LocalIP] section.
 * It then takes a section-name suffix from [local]. ReadString, ValueExists and WriteString pass
 * section names through AddSuffix, so the typed members built on them see the suffixed section,
 * while the remaining members call FIniFile with the name as given.
 */
#include "Common/ini/kzinifile.h"

#include "Common/base/kzformat.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "Common/path/kzpathcomposer.h"
#include "Common/strings/kzstr.h"
#include "Common/system/kzsystem.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <cmath>

namespace kz {

namespace {

// Section names looked up by matchLocalAddress: [LocalIP] picks a per-machine file and [local] a
// section suffix.
const QString kLocalIP = QStringLiteral("LocalIP");
const QString kLocal = QStringLiteral("local");

// The value of the first key of mSection whose text occurs in the local address.
bool matchLocalAddress(const TkzIniStorePtr &mStore, const QString &mSection, QString &mValue)
{
    if (!mStore->SectionExists(mSection))
        return false;
    // With no local address there is no match, whatever keys the section holds.
    const QString lAddress = TkzSystem::IPAddress();
    if (lAddress.isEmpty())
        return false;
    for (const QString &lKey : mStore->Keys(mSection)) {
        if (!lKey.isEmpty() && lAddress.contains(lKey)) {
            // The value is taken even when empty, and mValue is set only on a match.
            mValue = mStore->ReadString(mSection, lKey, QString());
            return true;
        }
    }
    return false;
}

void warnMalformed(const QString &mFile, const QString &mSection, const QString &mIdent, const QString &mKind)
{
    TkzLog::SendWarning(QStringLiteral("Der Wert von [%1] %2 in \"%3\" ist kein gültiger %4; der Vorgabewert wird "
                                       "verwendet.")
                            .arg(mSection, mIdent, mFile, mKind));
}

bool parseTime(const QString &mText, TDateTime &mValue)
{
    // Accepts H:M or H:M:S after trimming. " 8:30 " gives fields 8, 30, 0, while "8" and
    // "8:30:15:00" are rejected; range checks are left to TryEncodeTime.
    const QStringList lParts = mText.trimmed().split(QLatin1Char(':'));
    if (lParts.size() < 2 || lParts.size() > 3)
        return false;
    int lFields[3] = {0, 0, 0};
    // A field not given stays 0; one field that is not an integer rejects the whole text.
    for (qsizetype i = 0; i < lParts.size(); ++i)
        if (!TryStrToInt(lParts.at(i), lFields[i]))
            return false;
    return TkzDateTime::TryEncodeTime(lFields[0], lFields[1], lFields[2], 0, mValue);
}

} // namespace

// Each call makes a new front end, but the parsed file itself is shared through TkzIniStore::Open.
IkzIniFilePtr kzIniFile() { return std::make_shared<TkzIniFile>(); }

IkzIniFilePtr kzIniFile(const QString &mFilename) { return std::make_shared<TkzIniFile>(mFilename); }

TkzIniFile::TkzIniFile() : TkzIniFile(kzPath()->AppIniFilename()) {}

TkzIniFile::TkzIniFile(const QString &mFilename) : FFilename(mFilename)
{
    // The store is first opened on the named file, so [LocalIP] is always read from that file and
    // never from a redirected one.
    FIniFile = TkzIniStore::Open(mFilename);
    QString lValue;
    if (matchLocalAddress(FIniFile, kLocalIP, lValue)) {
        // The candidate lies in the same directory, named from the file name with '_' and the
        // matched value appended. If no such file exists, the original store stays in use without
        // a message.
        const QString lCandidate = kzPathComposer(mFilename)
                                       ->DirWithBackslash()
                                       ->SimpleFilename()
                                       ->Append(QLatin1Char('_') + lValue)
                                       ->Ext(QString())
                                       ->AsString();
        if (QFileInfo::exists(lCandidate)) {
            FIniFile = TkzIniStore::Open(lCandidate);
            TkzLog::Send(QStringLiteral("Einstellungsdatei für diesen Rechner"), lCandidate);
        }
    }
    // [local] is read from the file in use after redirection, so a per-machine file can carry its
    // own suffix. lValue changes only on a match.
    if (matchLocalAddress(FIniFile, kLocal, lValue))
        FSuffix = QLatin1Char('_') + lValue;
}

QString TkzIniFile::AddSuffix(const QString &mSection)
{
    // The suffix is used only when that section exists. With FSuffix "_PC7", a read of [Db] uses
    // [Db_PC7] if present and [Db] otherwise, and a write to [Db] likewise lands in [Db] while
    // [Db_PC7] is absent.
    if (!FSuffix.isEmpty() && FIniFile->SectionExists(mSection + FSuffix))
        return mSection + FSuffix;
    return mSection;
}

QString TkzIniFile::FileInUse() const { return FIniFile->FileName(); }

QString TkzIniFile::LocalIPSuffix()
{
    QString lValue;
    // Opens the store of FFilename, the file named at construction, so it reports that file's
    // [LocalIP] match even after redirection; empty when nothing matches.
    return matchLocalAddress(TkzIniStore::Open(FFilename), kLocalIP, lValue) ? lValue : QString();
}

void TkzIniFile::DeleteKey(const QString &Section, const QString &Ident) { FIniFile->DeleteKey(Section, Ident); }

void TkzIniFile::EraseSection(const QString &Section) { FIniFile->EraseSection(Section); }

void TkzIniFile::ForEachSection(const TkzIterateStringProc &mProc)
{
    kzSListFromStrings(FIniFile->Sections())->ForEach(mProc);
}

TkzIniStorePtr TkzIniFile::Obj() { return FIniFile; }

void TkzIniFile::Obj(const TkzIniStorePtr &mValue)
{
    // A null store is ignored, so FIniFile is not replaced by null here.
    if (mValue)
        FIniFile = mValue;
}

int TkzIniFile::ReadBinaryStream(const QString &Section, const QString &Name, QIODevice *mValue)
{
    const QString lText = FIniFile->ReadString(Section, Name, QString());
    QByteArray lBytes;
    // Reads pairs of hex digits up to the first pair that does not parse, and an odd last digit is
    // dropped. "0AFF" gives the bytes 0A and FF.
    for (qsizetype i = 0; i + 1 < lText.size(); i += 2) {
        bool lOk = false;
        const int lByte = lText.mid(i, 2).toInt(&lOk, 16);
        if (!lOk)
            break;
        lBytes.append(char(lByte));
    }
    // With no device or no bytes, nothing is written and 0 is returned. A failed write returns -1,
    // which qMax turns into 0.
    if (!mValue || lBytes.isEmpty())
        return 0;
    return int(qMax<qint64>(0, mValue->write(lBytes)));
}

bool TkzIniFile::ReadBool(const QString &Section, const QString &Ident, bool Default)
{
    // Stored as an integer, so "1" is true, "0" false, and any other nonzero integer also true;
    // malformed text warns and yields Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

QString TkzIniFile::ReadCmdSet(QStringList &mCommands)
{
    Q_UNUSED(mCommands);
    return FIniFile->ReadString(QStringLiteral("Settings"), QStringLiteral("resultvar"), QString());
}

TDateTime TkzIniFile::ReadDate(const QString &Section, const QString &Name, TDateTime Default)
{
    // Parsed exactly as ReadDateTime, though WriteDate stores only the dd.mm.yyyy part.
    return ReadDateTime(Section, Name, Default);
}

TDateTime TkzIniFile::ReadDateTime(const QString &Section, const QString &Name, TDateTime Default)
{
    const QString lText = ReadString(Section, Name, QString());
    // An absent key and an empty value both give Default without a warning; only non-empty text
    // that fails to parse is logged.
    if (lText.isEmpty())
        return Default;
    TDateTime lValue = 0;
    if (TkzDateTime::TryStrToDateTime(lText, lValue))
        return lValue;
    warnMalformed(FileInUse(), Section, Name, QStringLiteral("Zeitpunkt"));
    return Default;
}

double TkzIniFile::ReadFloat(const QString &Section, const QString &Name, double Default)
{
    const QString lText = ReadString(Section, Name, QString());
    if (lText.isEmpty())
        return Default;
    double lValue = 0;
    // Tried first with the default format settings, then with the invariant ones.
    if (TryStrToFloat(lText, lValue) || TryStrToFloat(lText, lValue, TkzFormatSettings::Invariant()))
        return lValue;
    warnMalformed(FileInUse(), Section, Name, QStringLiteral("Zahlenwert"));
    return Default;
}

int TkzIniFile::ReadInteger(const QString &Section, const QString &Ident, int Default)
{
    QString lText = ReadString(Section, Ident, QString());
    if (lText.isEmpty())
        return Default;
    // A 0x or 0X prefix becomes '$' before TryStrToInt, so "0x1F" is passed on as "$1F". A bare
    // "0x" is left as it is because the length must exceed 2.
    if (lText.size() > 2 && lText.at(0) == QLatin1Char('0') && (lText.at(1) == QLatin1Char('x') || lText.at(1) == QLatin1Char('X')))
        lText = QLatin1Char('$') + lText.mid(2);
    int lValue = 0;
    if (TryStrToInt(lText, lValue))
        return lValue;
    warnMalformed(FileInUse(), Section, Ident, QStringLiteral("Integerwert"));
    return Default;
}

int TkzIniFile::ReadInteger(const QString &Section, const QStringList &mIdents)
{
    // ValueExists applies AddSuffix just as the ReadInteger it leads to does, so both look at the
    // same section. A present but malformed value yields 0 after a warning.
    for (const QString &lIdent : mIdents)
        if (ValueExists(Section, lIdent))
            return ReadInteger(Section, lIdent, 0);
    return 0;
}

TkzConnectionPtr TkzIniFile::ReadUniConnection(const QString &Section, const TkzConnectionPtr &mConnection,
                                               const QString &mProvider)
{
    // A null connection is returned unchanged, and nothing is read.
    if (!mConnection)
        return mConnection;
    mConnection->ProviderName = ReadString(Section, QStringLiteral("Provider"), mProvider);
    mConnection->Database = ReadString(Section, QStringLiteral("Database"), QString());
    // Decided by the mProvider argument, not by the Provider value just read. For SQLite only
    // ProviderName and Database are set, and the other fields keep what they held.
    if (kzSameTextAZ(mProvider, QStringLiteral("SQLite")))
        return mConnection;
    mConnection->Server = ReadString(Section, QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    // The default port follows the Provider read from the file: MySQL gives 3306, any other
    // provider 0.
    const int lDefaultPort = kzSameTextAZ(mConnection->ProviderName, QStringLiteral("MySQL")) ? 3306 : 0;
    mConnection->Port = ReadInteger(Section, QStringLiteral("Port"), lDefaultPort);
    mConnection->LoginPrompt = false;
    mConnection->Username = ReadString(Section, QStringLiteral("Username"), QStringLiteral("root"));
    mConnection->Password = ReadString(Section, QStringLiteral("Password"), QString());
    // A relative CA file lies beside the settings file.
    const QString lCAFile = ReadString(Section, QStringLiteral("CAFile"), QString()).trimmed();
    // absoluteFilePath leaves an absolute CAFile as it is and resolves a relative one against the
    // directory of FFilename; a blank entry gives an empty path.
    mConnection->CAFile = lCAFile.isEmpty() ? QString() : QFileInfo(FFilename).dir().absoluteFilePath(lCAFile);
    return mConnection;
}

// Key names come in file order straight from the store: no suffix is applied and duplicates are
// kept.
void TkzIniFile::ReadSection(const QString &Section, QStringList &mStrings) { mStrings = FIniFile->Keys(Section); }

QMap<QString, QString> TkzIniFile::ReadSection(const QString &Section)
{
    TkzLog::Send(QStringLiteral("vor Section"));
    QMap<QString, QString> lMap;
    // QMap sorts and compares keys case-sensitively, while the store matches names ignoring A-Z
    // case. Each value is therefore the one of the first key with that name.
    for (const QString &lKey : FIniFile->Keys(Section))
        if (!lMap.contains(lKey))
            lMap.insert(lKey, FIniFile->ReadString(Section, lKey, QString()));
    TkzLog::Send(QStringLiteral("nach Section"));
    return lMap;
}

void TkzIniFile::ReadSections(const QString &Section, QStringList &mStrings)
{
    mStrings.clear();
    // Only names longer than "Section." that start with it, ignoring A-Z case, are taken. For "Db"
    // that means "Db.Main" and "db.x.y", but not "Db" or "Dbx".
    const QString lPrefix = Section + QLatin1Char('.');
    for (const QString &lName : FIniFile->Sections())
        if (lName.size() > lPrefix.size() && kzSameTextAZ(lName.left(lPrefix.size()), lPrefix))
            mStrings.append(lName);
}

void TkzIniFile::ReadSections(QStringList &mStrings) { mStrings = FIniFile->Sections(); }

void TkzIniFile::ReadSectionValues(const QString &Section, QStringList &mStrings)
{
    mStrings.clear();
    // Each entry is Name=Value, with the value already trimmed and unquoted by the store.
    for (const QString &lKey : FIniFile->Keys(Section))
        mStrings.append(lKey + QLatin1Char('=') + FIniFile->ReadString(Section, lKey, QString()));
}

QString TkzIniFile::ReadString(const QString &Section, const QString &Ident, const QString &Default)
{
    return FIniFile->ReadString(AddSuffix(Section), Ident, Default);
}

QString TkzIniFile::ReadString(const QString &Section, const QStringList &mIdents, const QString &Default)
{
    // Same lookup as the list form of ReadInteger, but Default is returned when no key exists.
    for (const QString &lIdent : mIdents)
        if (ValueExists(Section, lIdent))
            return ReadString(Section, lIdent, Default);
    return Default;
}

void TkzIniFile::ReadSubSections(const QString &Section, QStringList &mStrings, bool Recurse)
{
    mStrings.clear();
    // An empty Section makes every section count as lying below it.
    const QString lPrefix = Section.isEmpty() ? QString() : Section + QLatin1Char('.');
    for (const QString &lName : FIniFile->Sections()) {
        if (lName.size() <= lPrefix.size() || !kzSameTextAZ(lName.left(lPrefix.size()), lPrefix))
            continue;
        QString lSub = lName.mid(lPrefix.size());
        // Without Recurse only the first level is kept: sections Db.A.B, Db.A.C and Db.B give A
        // and B. With Recurse they give A.B, A.C and B.
        if (!Recurse)
            lSub = lSub.section(QLatin1Char('.'), 0, 0);
        // An empty level, as in "Db..x", is skipped. Names already listed are dropped ignoring A-Z
        // case, and the first spelling is kept.
        bool lSeen = lSub.isEmpty();
        for (const QString &lHave : mStrings)
            lSeen = lSeen || kzSameTextAZ(lHave, lSub);
        if (!lSeen)
            mStrings.append(lSub);
    }
}

TDateTime TkzIniFile::ReadTime(const QString &Section, const QString &Name, TDateTime Default)
{
    const QString lText = ReadString(Section, Name, QString());
    if (lText.isEmpty())
        return Default;
    TDateTime lValue = 0;
    // Parsed with parseTime, so only the H:M and H:M:S forms are accepted.
    if (parseTime(lText, lValue))
        return lValue;
    warnMalformed(FileInUse(), Section, Name, QStringLiteral("Zeitwert"));
    return Default;
}

void TkzIniFile::ReadTreeListFields(const QString &Section, TkzTreeListFieldnames &mFields)
{
    // Reads go straight to the store without AddSuffix, and each field falls back to its own
    // lower-case name.
    auto lRead = [&](const char *mKey, const char *mDefault) {
        return FIniFile->ReadString(Section, QLatin1String(mKey), QLatin1String(mDefault));
    };
    mFields.caption = lRead("Caption", "caption");
    mFields.id = lRead("ID", "id");
    mFields.db_id = lRead("DB_ID", "db_id");
    mFields.parentid = lRead("ParentID", "parentid");
    mFields.db_Parentid = lRead("DB_ParentID", "db_parentid");
    mFields.nodetype = lRead("NodeType", "nodetype");
    mFields.seq = lRead("Seq", "seq");
}

bool TkzIniFile::SectionExists(const QString &Section) { return FIniFile->SectionExists(Section); }

void TkzIniFile::UpdateFile() { FIniFile->UpdateFile(); }

bool TkzIniFile::ValueExists(const QString &Section, const QString &Ident)
{
    // Uses AddSuffix, so it agrees with ReadString about which section is meant.
    return FIniFile->ValueExists(AddSuffix(Section), Ident);
}

void TkzIniFile::WriteBinaryStream(const QString &Section, const QString &Name, QIODevice *mValue)
{
    // readAll takes the bytes from the device's current position to its end, and a null device
    // stores an empty value. The upper-case hex is what ReadBinaryStream parses back.
    const QByteArray lBytes = mValue ? mValue->readAll() : QByteArray();
    FIniFile->WriteString(Section, Name, QString::fromLatin1(lBytes.toHex().toUpper()));
}

void TkzIniFile::WriteBool(const QString &Section, const QString &Ident, bool Value)
{
    // "1" and "0" read back through ReadInteger in ReadBool.
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TkzIniFile::WriteDate(const QString &Section, const QString &Name, TDateTime Value)
{
    WriteString(Section, Name, TkzDateTime::FormatDateTime(QStringLiteral("dd.mm.yyyy"), Value));
}

void TkzIniFile::WriteDateTime(const QString &Section, const QString &Name, TDateTime Value)
{
    WriteString(Section, Name, TkzDateTime::DateTimeToStr(Value));
}

void TkzIniFile::WriteFloat(const QString &Section, const QString &Name, double Value)
{
    WriteString(Section, Name, FloatToStr(Value));
}

void TkzIniFile::WriteInteger(const QString &Section, const QString &Ident, int Value)
{
    WriteString(Section, Ident, QString::number(Value));
}

// The store raises EkzException when the value holds a line break or the file cannot be written.
void TkzIniFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    FIniFile->WriteString(AddSuffix(Section), Ident, Value);
}

void TkzIniFile::WriteTime(const QString &Section, const QString &Name, TDateTime Value)
{
    // The hh:nn:ss shape written here is one that parseTime reads back.
    WriteString(Section, Name, TkzDateTime::FormatDateTime(QStringLiteral("hh:nn:ss"), Value));
}

void TkzIniFile::WriteTreeListFields(const QString &Section, const TkzTreeListFieldnames &mFields)
{
    // Written without AddSuffix, like ReadTreeListFields reads them.
    FIniFile->WriteString(Section, QStringLiteral("Caption"), mFields.caption);
    FIniFile->WriteString(Section, QStringLiteral("ID"), mFields.id);
    FIniFile->WriteString(Section, QStringLiteral("DB_ID"), mFields.db_id);
    FIniFile->WriteString(Section, QStringLiteral("ParentID"), mFields.parentid);
    FIniFile->WriteString(Section, QStringLiteral("DB_ParentID"), mFields.db_Parentid);
    FIniFile->WriteString(Section, QStringLiteral("NodeType"), mFields.nodetype);
    FIniFile->WriteString(Section, QStringLiteral("Seq"), mFields.seq);
}

} // namespace kz
