// The settings file of the system: our own ini engine (text-compatible with files written on
// Windows) plus the per-machine redirection by the local IPv4 address: "[LocalIP]" chooses
// another file, "[local]" a suffix for section names.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/system/kzutils.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;

namespace kz {

// One parsed ini file, shared by every object on the same file and parsed again when the
// file changes on disk. Names compare ignoring A-Z case; values are trimmed and unquoted;
// writes go to the file at once and change only the lines they concern.
class TkzIniStore;
using TkzIniStorePtr = std::shared_ptr<TkzIniStore>;

class ZT_COMMON_EXPORT TkzIniStore
{
public:
    // The shared copy for the file (the same object for every caller while one is held).
    static TkzIniStorePtr Open(const QString &mFilename);

    QString FileName() const;
    bool SectionExists(const QString &mSection);
    bool ValueExists(const QString &mSection, const QString &mIdent);
    // mFound tells whether the key exists.
    QString ReadString(const QString &mSection, const QString &mIdent, const QString &mDefault,
                       bool *mFound = nullptr);
    QStringList Sections();
    // Key names of the section in file order.
    QStringList Keys(const QString &mSection);
    // Raise EkzException when the file cannot be written.
    void WriteString(const QString &mSection, const QString &mIdent, const QString &mValue);
    void DeleteKey(const QString &mSection, const QString &mIdent);
    void EraseSection(const QString &mSection);
    // Nothing is pending: every write is on disk already.
    void UpdateFile();

    ~TkzIniStore();

private:
    explicit TkzIniStore(const QString &mFilename);
    struct Private;
    std::unique_ptr<Private> d;
};

class IkzIniFile;
using IkzIniFilePtr = std::shared_ptr<IkzIniFile>;

class ZT_COMMON_EXPORT IkzIniFile
{
public:
    virtual ~IkzIniFile() = default;
    virtual QString LocalIPSuffix() = 0;
    virtual void DeleteKey(const QString &Section, const QString &Ident) = 0;
    virtual void EraseSection(const QString &Section) = 0;
    virtual void ForEachSection(const TkzIterateStringProc &mProc) = 0;
    virtual TkzIniStorePtr Obj() = 0;
    // Hexadecimal text into the stream; the number of bytes written.
    virtual int ReadBinaryStream(const QString &Section, const QString &Name, QIODevice *mValue) = 0;
    virtual bool ReadBool(const QString &Section, const QString &Ident, bool Default) = 0;
    // "resultvar" of section "Settings"; mCommands is left as it is.
    virtual QString ReadCmdSet(QStringList &mCommands) = 0;
    virtual TDateTime ReadDate(const QString &Section, const QString &Name, TDateTime Default) = 0;
    virtual TDateTime ReadDateTime(const QString &Section, const QString &Name, TDateTime Default) = 0;
    virtual double ReadFloat(const QString &Section, const QString &Name, double Default) = 0;
    virtual int ReadInteger(const QString &Section, const QString &Ident, int Default) = 0;
    // The first key that exists; 0 when none does.
    virtual int ReadInteger(const QString &Section, const QStringList &mIdents) = 0;
    // Provider, Database and (unless the Provider argument is "SQLite") Server, Port, Username,
    // Password; login prompt off. The connection is not opened.
    virtual TkzConnectionPtr ReadUniConnection(const QString &Section, const TkzConnectionPtr &mConnection,
                                               const QString &mProvider) = 0;
    virtual void ReadSection(const QString &Section, QStringList &mStrings) = 0;
    virtual QMap<QString, QString> ReadSection(const QString &Section) = 0;
    // Full names of the sections below Section ("Section.Sub").
    virtual void ReadSections(const QString &Section, QStringList &mStrings) = 0;
    virtual void ReadSections(QStringList &mStrings) = 0;
    virtual void ReadSectionValues(const QString &Section, QStringList &mStrings) = 0;
    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) = 0;
    virtual QString ReadString(const QString &Section, const QStringList &mIdents, const QString &Default) = 0;
    // Names below Section without its prefix; only the next level unless Recurse.
    virtual void ReadSubSections(const QString &Section, QStringList &mStrings, bool Recurse = false) = 0;
    virtual TDateTime ReadTime(const QString &Section, const QString &Name, TDateTime Default) = 0;
    virtual void ReadTreeListFields(const QString &Section, TkzTreeListFieldnames &mFields) = 0;
    virtual bool SectionExists(const QString &Section) = 0;
    virtual void Obj(const TkzIniStorePtr &mValue) = 0;
    virtual void UpdateFile() = 0;
    virtual bool ValueExists(const QString &Section, const QString &Ident) = 0;
    virtual void WriteBinaryStream(const QString &Section, const QString &Name, QIODevice *mValue) = 0;
    virtual void WriteBool(const QString &Section, const QString &Ident, bool Value) = 0;
    virtual void WriteDate(const QString &Section, const QString &Name, TDateTime Value) = 0;
    virtual void WriteDateTime(const QString &Section, const QString &Name, TDateTime Value) = 0;
    virtual void WriteFloat(const QString &Section, const QString &Name, double Value) = 0;
    virtual void WriteInteger(const QString &Section, const QString &Ident, int Value) = 0;
    virtual void WriteString(const QString &Section, const QString &Ident, const QString &Value) = 0;
    virtual void WriteTime(const QString &Section, const QString &Name, TDateTime Value) = 0;
    virtual void WriteTreeListFields(const QString &Section, const TkzTreeListFieldnames &mFields) = 0;
};

// The program's settings file (TkzPath::AppIniFilename).
IkzIniFilePtr kzIniFile();
IkzIniFilePtr kzIniFile(const QString &mFilename);

class ZT_COMMON_EXPORT TkzIniFile : public IkzIniFile
{
public:
    TkzIniFile();
    explicit TkzIniFile(const QString &mFilename);

    QString LocalIPSuffix() override;
    void DeleteKey(const QString &Section, const QString &Ident) override;
    void EraseSection(const QString &Section) override;
    void ForEachSection(const TkzIterateStringProc &mProc) override;
    TkzIniStorePtr Obj() override;
    int ReadBinaryStream(const QString &Section, const QString &Name, QIODevice *mValue) override;
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) override;
    QString ReadCmdSet(QStringList &mCommands) override;
    TDateTime ReadDate(const QString &Section, const QString &Name, TDateTime Default) override;
    TDateTime ReadDateTime(const QString &Section, const QString &Name, TDateTime Default) override;
    double ReadFloat(const QString &Section, const QString &Name, double Default) override;
    int ReadInteger(const QString &Section, const QString &Ident, int Default) override;
    int ReadInteger(const QString &Section, const QStringList &mIdents) override;
    TkzConnectionPtr ReadUniConnection(const QString &Section, const TkzConnectionPtr &mConnection,
                                       const QString &mProvider) override;
    void ReadSection(const QString &Section, QStringList &mStrings) override;
    QMap<QString, QString> ReadSection(const QString &Section) override;
    void ReadSections(const QString &Section, QStringList &mStrings) override;
    void ReadSections(QStringList &mStrings) override;
    void ReadSectionValues(const QString &Section, QStringList &mStrings) override;
    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) override;
    QString ReadString(const QString &Section, const QStringList &mIdents, const QString &Default) override;
    void ReadSubSections(const QString &Section, QStringList &mStrings, bool Recurse = false) override;
    TDateTime ReadTime(const QString &Section, const QString &Name, TDateTime Default) override;
    void ReadTreeListFields(const QString &Section, TkzTreeListFieldnames &mFields) override;
    bool SectionExists(const QString &Section) override;
    void Obj(const TkzIniStorePtr &mValue) override;
    void UpdateFile() override;
    bool ValueExists(const QString &Section, const QString &Ident) override;
    void WriteBinaryStream(const QString &Section, const QString &Name, QIODevice *mValue) override;
    void WriteBool(const QString &Section, const QString &Ident, bool Value) override;
    void WriteDate(const QString &Section, const QString &Name, TDateTime Value) override;
    void WriteDateTime(const QString &Section, const QString &Name, TDateTime Value) override;
    void WriteFloat(const QString &Section, const QString &Name, double Value) override;
    void WriteInteger(const QString &Section, const QString &Ident, int Value) override;
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    void WriteTime(const QString &Section, const QString &Name, TDateTime Value) override;
    void WriteTreeListFields(const QString &Section, const TkzTreeListFieldnames &mFields) override;

    // The section name followed by FSuffix when that longer section exists.
    QString AddSuffix(const QString &mSection);
    // The file in use (after "LocalIP" redirection).
    QString FileInUse() const;

private:
    QString FFilename;
    TkzIniStorePtr FIniFile;
    QString FSuffix;
};

} // namespace kz
