/*
 * Keeps an insertion-ordered map of string keys to string values behind the IkzKVMapping
 * interface. It can be filled from delimited strings, INI sections, datasets, JSON nodes and '='
 * text files, and exported the same ways. Pairs live in a vector that fixes their order, while a
 * hash maps each key to its position in that vector; put, Delete and Clear are the only writers,
 * and they keep both structures in step. Mutators return the same shared object so calls can be
 * chained, which needs the object to be held by a shared_ptr, as kzKVMapping creates it.
 * Separators set through Join or the Delim setters stay stored and are reused by later AsString
 * calls.
 */
#include "Common/kvmap/kzkvmapping.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdsrecord.h"
#include "Common/encode/kztextfile.h"
#include "Common/ini/kzinifile.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/lists/kzslist.h"
#include "Common/path/kzpath.h"
#include "Common/strings/kzstr.h"

#include <QFileInfo>
#include <QHash>
#include <vector>

namespace kz {

namespace {

class TkzKVMapping : public IkzKVMapping, public std::enable_shared_from_this<TkzKVMapping>
{
public:
    using IkzKVMapping::Add;

    // A key that already exists keeps its original position and only takes the new value; only a
    // new key is appended at the end.
    IkzKVMappingPtr Add(const QString &mKey, const QString &mValue) override
    {
        put(mKey, mValue);
        return self();
    }
    IkzKVMappingPtr Add(const QString &mKey, qint64 mValue) override
    {
        // The number is stored as decimal text, e.g. 42 is kept as "42", so every read returns a
        // QString.
        put(mKey, QString::number(mValue));
        return self();
    }
    bool KeyExists(const QString &mKey, QString &mValue) const override
    {
        // Finds the vector position through the hash, then reads the value from the vector. On a
        // miss the out value is cleared, so a caller never sees a value left over from an earlier
        // call.
        const auto it = FIndex.constFind(mKey);
        if (it == FIndex.constEnd()) {
            mValue.clear();
            return false;
        }
        mValue = FPairs[size_t(*it)].second;
        return true;
    }
    bool KeyExistsDef(const QString &mKey, const QString &mDefault, QString &mValue) const override
    {
        if (KeyExists(mKey, mValue))
            return true;
        // On a miss the default is written to the out value, but the result is still false, so
        // callers can tell a real hit from a fallback.
        mValue = mDefault;
        return false;
    }
    QString Join(const QString &mKVDelim, const QString &mDelim) override
    {
        // The separators are stored in the object rather than used once, so a later AsString call
        // without arguments joins with them too.
        FDelim = mDelim;
        FKVDelim = mKVDelim;
        return AsString();
    }
    QString ValueOrKey(const QString &mKey) const override
    {
        QString v;
        // Falls back to the key itself, e.g. an unmapped "abc" yields "abc". This suits
        // translation tables where unknown names pass through unchanged.
        return KeyExists(mKey, v) ? v : mKey;
    }

    IkzKVMappingPtr AddPair(const QString &mKeyValue, const QString &mChar) override
    {
        QString k, v;
        // The pair text is split at mChar by kzStr's Split, and the two parts go through the
        // normal Add. A repeated key therefore overwrites the earlier value instead of adding a
        // second entry.
        kzStr(mKeyValue)->Split(mChar, k, v);
        return Add(k, v);
    }
    IkzKVMappingPtr Delete(const QString &mKey) override
    {
        const auto it = FIndex.find(mKey);
        if (it == FIndex.end())
            return self();
        // Example: pairs a,b,c sit at positions 0,1,2. Deleting b erases its hash entry and its
        // vector slot, so c moves down to position 1.
        const qsizetype pos = *it;
        FIndex.erase(it);
        FPairs.erase(FPairs.begin() + pos);
        // Only the pairs after the removed slot have moved, so only their hash entries are
        // rewritten. In the example, the loop starts at position 1 and sets c to 1.
        for (size_t i = size_t(pos); i < FPairs.size(); ++i)
            FIndex[FPairs[i].first] = qsizetype(i);
        return self();
    }
    IkzKVMappingPtr Clear() override
    {
        FPairs.clear();
        FIndex.clear();
        return self();
    }
    IkzKVMappingPtr Delim(const QString &mDelim) override
    {
        FDelim = mDelim;
        return self();
    }
    IkzKVMappingPtr KVDelim(const QString &mDelim) override
    {
        FKVDelim = mDelim;
        return self();
    }
    QString AsString() const override
    {
        QString r;
        // Example: pairs (a,1),(b,2) with KVDelim "=" and Delim ";" give "a=1;b=2". An empty map
        // gives an empty string, and the separator is placed only between pairs.
        for (size_t i = 0; i < FPairs.size(); ++i) {
            if (i > 0)
                r += FDelim;
            r += FPairs[i].first + FKVDelim + FPairs[i].second;
        }
        return r;
    }
    QString JoinValueKey(const QString &mKVDelim, const QString &mDelim) const override
    {
        QString r;
        for (size_t i = 0; i < FPairs.size(); ++i) {
            if (i > 0)
                r += mDelim;
            // Uses its own parameters instead of the stored separators and swaps each pair, so
            // (a,1) with "=" becomes "1=a".
            r += FPairs[i].second + mKVDelim + FPairs[i].first;
        }
        return r;
    }
    TkzJsonNodePtr AsJsonSOArray() const override
    {
        TkzJsonNodePtr o = TkzJsonNode::CreateObject();
        // Each key becomes one string member of a JSON object. Keys are unique in the map, so no
        // member is written twice.
        for (const auto &p : FPairs)
            o->Put(p.first, TkzJsonNode::CreateString(p.second));
        return o;
    }
    IkzSListPtr Keys() const override
    {
        IkzSListPtr l = kzSList();
        for (const auto &p : FPairs)
            l->Add(p.first);
        return l;
    }
    IkzSListPtr Values() const override
    {
        IkzSListPtr l = kzSList();
        for (const auto &p : FPairs)
            l->Add(p.second);
        return l;
    }
    QString ValueOrDef(const QString &mKey, const QString &mDefault) const override
    {
        QString v;
        return KeyExists(mKey, v) ? v : mDefault;
    }
    IkzKVMappingPtr ForEach(const TkzKVMappingProc &mProc) override
    {
        // An empty callback makes the call a no-op instead of an error.
        if (!mProc)
            return self();
        // A copy: the callback may change the map.
        const std::vector<TkzKVPair> lPairs = FPairs;
        for (const auto &p : lPairs)
            mProc(p.first, p.second);
        return self();
    }
    IkzKVMappingPtr CloneReversed() const override
    {
        IkzKVMappingPtr r = kzKVMapping();
        // Values become keys through Add, so values that repeat collapse, and the last one wins:
        // {a:1, b:1} becomes {1:b}.
        for (const auto &p : FPairs)
            r->Add(p.second, p.first);
        return r;
    }
    IkzKVMappingPtr ImportStr(const QString &mValue, const QString &mFieldDelim, const QString &,
                              bool mReverse) override
    {
        // Each piece between field delimiters is split at an underscore. For example "a_1" gives
        // key a with value 1, or key 1 with value a when mReverse is set.
        for (const QString &lItem : kzSplitPieces(mValue, mFieldDelim)) {
            QString k, v;
            kzStr(lItem)->Split(QStringLiteral("_"), k, v);
            if (mReverse)
                Add(v, k);
            else
                Add(k, v);
        }
        return self();
    }
    IkzKVMappingPtr Init(TkzDataSet *mDataset, const QString &mKeyField, const QString &mValueField) override
    {
        // The dataset is walked through a non-owning wrapper, so mDataset is not deleted
        // afterwards. A key that repeats across records ends with the value from the last record.
        kzDS(mDataset, false)->ForEach([&](const IkzDSRecordPtr &r) {
            Add(r->AsS(mKeyField), r->AsS(mValueField));
        });
        return self();
    }
    IkzKVMappingPtr Init(const TkzJsonNodePtr &mEnv) override
    {
        // Only string and integer members are taken; null nodes and members of any other JSON type
        // are skipped without error.
        kzJsonFromNode(mEnv)->ForEach([this](const QString &mName, const TkzJsonNodePtr &mNode) {
            if (!mNode)
                return;
            if (mNode->IsType(jtString))
                Add(mName, mNode->AsString());
            else if (mNode->IsType(jtInt))
                Add(mName, mNode->AsInteger());
        });
        return self();
    }
    IkzKVMappingPtr InitByIniSection(const QString &mSection, const QString &mIniFile) override
    {
        QStringList lLines;
        // Each line returned for the section is split at '=' through AddPair, so a key that
        // appears twice keeps its last value.
        kzIniFile(mIniFile)->ReadSectionValues(mSection, lLines);
        for (const QString &l : lLines)
            AddPair(l, QStringLiteral("="));
        return self();
    }
    IkzKVMappingPtr LoadFile(const QString &mFilename) override
    {
        // The map is cleared before the file check, so a missing file leaves an empty map rather
        // than the old contents.
        Clear();
        if (!QFileInfo(mFilename).isFile())
            return self();
        for (const QString &lLine : TkzTextFile::ReadLines(mFilename)) {
            QString k, v;
            kzStr(lLine)->Split(QStringLiteral("="), k, v);
            // When the part after '=' is empty, the key also becomes the value, so a bare line
            // "abc" maps abc to itself.
            Add(k, v.isEmpty() ? k : v);
        }
        return self();
    }
    IkzKVMappingPtr ByFilename(const QString &mFilename) override
    {
        // The name is resolved through kzPath()->SearchForFile before loading. If the resolved
        // path is not an existing file, LoadFile leaves the map empty.
        return LoadFile(kzPath()->SearchForFile(mFilename, QStringLiteral(".map"), QStringLiteral("mapping")));
    }
    IkzKVMappingPtr SaveToFile(const QString &mFilename) override
    {
        QStringList lLines;
        lLines.reserve(qsizetype(FPairs.size()));
        // Writes one key=value line per pair in insertion order, the same layout that LoadFile
        // reads back.
        for (const auto &p : FPairs)
            lLines << p.first + QLatin1Char('=') + p.second;
        TkzTextFile::WriteLines(mFilename, lLines);
        return self();
    }
    IkzKVMappingPtr LoadStr(const QString &, QChar) override { kzRaise(QStringLiteral("not yet implemented")); }
    IkzDatasetPtr AsDataset(const QString &, const QString &) override { return nullptr; }

    QString GetValue(const QString &mKey) const override
    {
        QString v;
        // The return value of KeyExists is ignored; a missing key gives an empty string because
        // KeyExists clears the out value.
        KeyExists(mKey, v);
        return v;
    }
    void SetValue(const QString &mKey, const QString &mValue) override { put(mKey, mValue); }
    int Count() const override { return int(FPairs.size()); }
    // Returns a copy of the pairs in insertion order; changing the list does not change the map.
    QList<TkzKVPair> Dic() const override { return QList<TkzKVPair>(FPairs.begin(), FPairs.end()); }

private:
    // shared_from_this only works while the object is owned by a shared_ptr, which is why objects
    // are created only through kzKVMapping.
    IkzKVMappingPtr self() { return shared_from_this(); }
    void put(const QString &mKey, const QString &mValue)
    {
        const auto it = FIndex.constFind(mKey);
        if (it != FIndex.constEnd()) {
            FPairs[size_t(*it)].second = mValue;
            return;
        }
        FIndex.insert(mKey, qsizetype(FPairs.size()));
        FPairs.emplace_back(mKey, mValue);
    }

    // Entry i of FPairs and the FIndex value for FPairs[i].first must always agree. Any code that
    // reorders the vector must rewrite the hash as well.
    std::vector<TkzKVPair> FPairs;
    QHash<QString, qsizetype> FIndex;
    // Both separators start empty, so AsString before any setter runs key and value together with
    // nothing between pairs.
    QString FDelim;
    QString FKVDelim;
};

} // namespace

// Returns a shared_ptr because chaining and self() depend on shared ownership.
IkzKVMappingPtr kzKVMapping() { return std::make_shared<TkzKVMapping>(); }

} // namespace kz
