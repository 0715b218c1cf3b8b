// IkzKVMapping: a small ordered map from text keys to text values. Keys compare exactly;
// pairs keep the order in which their keys were first added (replacing a value keeps its
// place, a key deleted and added again goes last); lookups are O(1).
#pragma once

#include "Common/commonexport.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace kz {

class IkzSList;
class IkzDataset;
class TkzDataSet;
class TkzJsonNode;
class IkzKVMapping;
using IkzKVMappingPtr = std::shared_ptr<IkzKVMapping>;

using TkzKVMappingProc = std::function<void(const QString &mKey, const QString &mValue)>;
using TkzKVPair = QPair<QString, QString>;

class ZT_COMMON_EXPORT IkzKVMapping
{
public:
    virtual ~IkzKVMapping() = default;

    // Adds the pair or replaces the value of a present key (keeping its place).
    virtual IkzKVMappingPtr Add(const QString &mKey, const QString &mValue) = 0;
    virtual IkzKVMappingPtr Add(const QString &mKey, qint64 mValue) = 0;
    IkzKVMappingPtr Add(const QString &mKey, int mValue) { return Add(mKey, qint64(mValue)); }
    IkzKVMappingPtr Add(const QString &mKey, const char *mValue) { return Add(mKey, QString::fromUtf8(mValue)); }
    // False leaves mValue empty.
    virtual bool KeyExists(const QString &mKey, QString &mValue) const = 0;
    // False sets mValue to mDefault.
    virtual bool KeyExistsDef(const QString &mKey, const QString &mDefault, QString &mValue) const = 0;
    // Stores both separators, then gives AsString.
    virtual QString Join(const QString &mKVDelim, const QString &mDelim) = 0;
    virtual QString ValueOrKey(const QString &mKey) const = 0;

    // Splits at the first mChar (without it the whole text is the key, the value empty).
    virtual IkzKVMappingPtr AddPair(const QString &mKeyValue, const QString &mChar) = 0;
    virtual IkzKVMappingPtr Delete(const QString &mKey) = 0;
    virtual IkzKVMappingPtr Clear() = 0;
    virtual IkzKVMappingPtr Delim(const QString &mDelim) = 0;
    virtual IkzKVMappingPtr KVDelim(const QString &mDelim) = 0;
    // key + KVDelim + value per pair, pairs separated by Delim.
    virtual QString AsString() const = 0;
    // value + mKVDelim + key per pair (the stored separators stay).
    virtual QString JoinValueKey(const QString &mKVDelim, const QString &mDelim) const = 0;
    // A new JSON object with one string member per pair.
    virtual std::shared_ptr<TkzJsonNode> AsJsonSOArray() const = 0;
    virtual std::shared_ptr<IkzSList> Keys() const = 0;
    virtual std::shared_ptr<IkzSList> Values() const = 0;
    virtual QString ValueOrDef(const QString &mKey, const QString &mDefault) const = 0;
    virtual IkzKVMappingPtr ForEach(const TkzKVMappingProc &mProc) = 0;
    // Value -> key for every pair, in order (a later equal value wins).
    virtual IkzKVMappingPtr CloneReversed() const = 0;
    // Items split at mFieldDelim, each split at its first "_" (mAssignDelim is not read).
    virtual IkzKVMappingPtr ImportStr(const QString &mValue, const QString &mFieldDelim,
                                      const QString &mAssignDelim, bool mReverse) = 0;
    // Every record: text of mKeyField -> text of mValueField.
    virtual IkzKVMappingPtr Init(TkzDataSet *mDataset, const QString &mKeyField, const QString &mValueField) = 0;
    // String and integer members of a JSON object; others are skipped.
    virtual IkzKVMappingPtr Init(const std::shared_ptr<TkzJsonNode> &mEnv) = 0;
    // The key=value entries of a section of a settings file, in file order.
    virtual IkzKVMappingPtr InitByIniSection(const QString &mSection, const QString &mIniFile) = 0;
    // "key=value" lines; a missing file leaves the map empty; a line without value maps to itself.
    virtual IkzKVMappingPtr LoadFile(const QString &mFilename) = 0;
    // LoadFile of the file found as "<name>.map" in the program's "mapping" folder; raises when none.
    virtual IkzKVMappingPtr ByFilename(const QString &mFilename) = 0;
    virtual IkzKVMappingPtr SaveToFile(const QString &mFilename) = 0;
    // Raises "not yet implemented".
    virtual IkzKVMappingPtr LoadStr(const QString &mValue, QChar mDelim) = 0;
    // No layout yet: gives no dataset.
    virtual std::shared_ptr<IkzDataset> AsDataset(const QString &mKeyname, const QString &mValuename) = 0;

    virtual QString GetValue(const QString &mKey) const = 0;
    virtual void SetValue(const QString &mKey, const QString &mValue) = 0;
    virtual int Count() const = 0;
    // The pairs in order.
    virtual QList<TkzKVPair> Dic() const = 0;
};

IkzKVMappingPtr kzKVMapping();

} // namespace kz
