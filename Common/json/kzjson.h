// The fluent JSON document of the system: typed reads with defaults, key and path tests,
// array searches and filters, navigation, setters and the printers, over a TkzJsonNode tree.
// Keys are dotted paths ("preset.id") unless an operation tests a direct member.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/json/kzjsonnode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace kz {

class IkzSList;
class IkzIList;
class IkzJson;
using IkzJsonPtr = std::shared_ptr<IkzJson>;

using TkzJsonMemberProc = std::function<void(const QString &mName, const TkzJsonNodePtr &mNode)>;
using TkzJsonNodeProc = std::function<void(const TkzJsonNodePtr &mNode)>;
using TkzJsonPathProc = std::function<void(const QString &mPath, const TkzJsonNodePtr &mNode)>;

class ZT_COMMON_EXPORT IkzJson
{
public:
    virtual ~IkzJson() = default;

    virtual int ArrayCount() const = 0;
    virtual IkzJsonPtr AsB(const QString &mKey, bool &mValue, bool mDefault = false) = 0;
    virtual IkzJsonPtr AsDT(const QString &mKey, TDateTime &mValue, TDateTime mDefault = 0) = 0;
    virtual IkzJsonPtr AsI(const QString &mKey, int &mValue, int mDefault = 0) = 0;
    virtual IkzJsonPtr AsS(const QString &mKey, QString &mValue, const QString &mDefault = QString()) = 0;
    // Raises when the rendering is not an array.
    virtual QJsonArray AsJsonArray() const = 0;
    virtual QJsonObject AsJsonObject() const = 0;
    virtual QJsonValue AsJsonValue() const = 0;
    virtual TkzJsonNodePtr AsSO() const = 0;
    virtual std::shared_ptr<IkzIList> AsIList(const QString &mKey = QString()) const = 0;
    virtual std::shared_ptr<IkzSList> AsSList(const QString &mKey = QString()) const = 0;
    virtual int Counter() const = 0;
    virtual IkzJsonPtr DeleteKey(const QString &mKey) = 0;
    virtual IkzJsonPtr FilterArray(const QString &mKey, const QString &mValue, bool mCaseSensitive = true) = 0;
    virtual TkzJsonNodePtr FindSOInArray(const QString &mKey) const = 0;
    virtual TkzJsonNodePtr FindSOInArray(const QString &mKey, const QString &mValue,
                                         bool mCaseSensitive = true) const = 0;
    virtual TkzJsonNodePtr FindSOInArray(const QString &mKey, qint64 mValue) const = 0;
    virtual bool FindSOInArray(const QString &mKey, const QString &mValue, TkzJsonNodePtr &mItem,
                               bool mCaseSensitive = true) const = 0;
    virtual bool FindSOInArray(const QString &mKey, qint64 mValue, TkzJsonNodePtr &mItem) const = 0;
    virtual bool FindSOInArrayPart(const QString &mKey, const QString &mValue, TkzJsonNodePtr &mItem) const = 0;
    virtual IkzJsonPtr ForEach(const TkzJsonMemberProc &mProc) = 0;
    virtual IkzJsonPtr ForEach(const TkzJsonNodeProc &mProc) = 0;
    virtual IkzJsonPtr ForEachPath(const TkzJsonPathProc &mProc, bool mRecurse = true,
                                   const QString &mPrefix = QString()) = 0;
    // Re-indents the compact rendering (CR LF line breaks, mIndent per level).
    virtual QString Format(const QString &mIndent) const = 0;
    // Through the Qt JSON model, mIndent spaces per level; empty for scalars.
    virtual QString Format(int mIndent) const = 0;
    // As Format(text) on the escaped rendering, blanks outside strings dropped.
    virtual QString Format1(const QString &mIndent) const = 0;
    // One member or element per line, mIndent spaces per level.
    virtual QString Format2(int mIndent) const = 0;
    virtual IkzJsonPtr FromFile(const QString &mFilename) = 0;
    virtual bool KeyExists(const QString &mKey) const = 0;
    virtual bool KeyExistsAsA(const QString &mKey, TkzJsonNodePtr &mValue) const = 0;
    virtual bool KeyExistsAsB(const QString &mKey, bool &mValue) const = 0;
    virtual bool KeyExistsAsDT(const QString &mKey, TDateTime &mValue) const = 0;
    virtual bool KeyExistsAsI(const QString &mKey, int &mValue) const = 0;
    virtual bool KeyExistsAsI(const QString &mKey, qint64 &mValue) const = 0;
    virtual bool KeyExistsAsS(const QString &mKey, QString &mValue) const = 0;
    virtual bool KeyExistsAsO(const QString &mKey, TkzJsonNodePtr &mValue) const = 0;
    virtual bool KeyExistsWithValue(const QString &mKey, bool mValue) const = 0;
    virtual bool KeyExistsWithValue(const QString &mKey, int mValue) const = 0;
    virtual bool KeyExistsWithValue(const QString &mKey, const QString &mValue) const = 0;
    // Keeps a string literal from binding to the Boolean form.
    bool KeyExistsWithValue(const QString &mKey, const char *mValue) const
    {
        return KeyExistsWithValue(mKey, QString::fromUtf8(mValue));
    }
    virtual std::shared_ptr<IkzSList> KeysAsList() const = 0;
    virtual int IntOrDefault(const QString &mKey, int mDefault) const = 0;
    virtual bool IsArray() const = 0;
    virtual bool IsArray(TkzJsonNodePtr &mArr) const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsEmptyArray() const = 0;
    virtual bool IsEmptyObject() const = 0;
    virtual bool IsEmptyValue(const QString &mKey) const = 0;
    // A path that leads to nothing is not null.
    virtual bool IsNull(const QString &mKey) const = 0;
    virtual bool IsOneElementArray(const QString &mKey = QString()) const = 0;
    virtual bool IsZero(const QString &mKey) const = 0;
    virtual IkzJsonPtr LoadFromFile(const QString &mFilename) = 0;
    virtual IkzJsonPtr LoadFromStream(QIODevice *mStream) = 0;
    virtual IkzJsonPtr Navigate(const QString &mKey) = 0;
    virtual IkzJsonPtr Navigate(int mIndex) = 0;
    virtual IkzJsonPtr NavigateReset() = 0;
    virtual IkzJsonPtr Proc(const TkzJsonNodeProc &mProc) = 0;
    virtual IkzJsonPtr RenameKey(const QString &mKeyOld, const QString &mKeyNew) = 0;
    virtual IkzJsonPtr SetB(const QString &mKey, bool mValue) = 0;
    virtual IkzJsonPtr SetDT(const QString &mKey, TDateTime mValue, TkzDateTimeFormat mDTFormat) = 0;
    virtual IkzJsonPtr SetI(const QString &mKey, qint64 mValue) = 0;
    virtual IkzJsonPtr SetN(const QString &mKey) = 0;
    virtual IkzJsonPtr SetO(const QString &mKey, const TkzJsonNodePtr &mValue) = 0;
    virtual IkzJsonPtr SetS(const QString &mKey, const QString &mValue) = 0;
    virtual QString StrOrDefault(const QString &mKey, const QString &mDefault) const = 0;
    virtual bool ToB(const QString &mKey, bool mDefault = false) const = 0;
    virtual TDateTime ToDT(const QString &mKey, TDateTime mDefault = 0) const = 0;
    virtual int ToI(const QString &mKey, int mDefault = 0) const = 0;
    virtual QString ToS(const QString &mKey, const QString &mDefault = QString()) const = 0;
    virtual IkzJsonPtr ToParentKey(const QString &mParentKey) = 0;
    // One log message: the caption and the indented, escaped rendering (secrets masked by the log).
    virtual IkzJsonPtr ToCodeSite(const QString &mCaption) = 0;

    // ---- JSON conversions (datasets, records, objects, field definitions, URL arguments) ----
    // Declared here and implemented in Common/json/kzjsonconv.cpp.
    enum TkzJsonOption : unsigned {
        joDateTimeAsUTCZ = 1u << 0,   // FromObject: date-time properties as UTC form with Z (else without Z)
        joDateTimeAsUTC = 1u << 1,    // FromDSRecord: date-time fields as UTC form (else with Z)
        joTimeWithSeconds = 1u << 2,  // FromObject: time properties "hh:nn:ss" (else "hh:nn")
        joUseAttributes = 1u << 3,    // FromObject: member name from the JSON-name attribute
        joDateAsUTC = 1u << 4,        // FromDSRecord date fields (else "yyyy-mm-dd")
        joDateAsUTCZ = 1u << 5,
        joDateAsGerman = 1u << 6,     // "dd.mm.yyyy"
        joDateAsDateTime = 1u << 7,   // date and date-time fields as the date-time number
        joTimeDot = 1u << 8,          // FromDSRecord time fields "hh.nn" (else "hh:nn")
        joTimeSDot = 1u << 9,         // "hh.nn.ss"
        joTimeS = 1u << 10,           // "hh:nn:ss"
        joTimeM = 1u << 11,           // "hh:nn:ss.zzz"
        joTimeAsDateTime = 1u << 12,  // the date-time number
        joKeysLowerCase = 1u << 13    // FromObject: member names in lower case
    };
    Q_DECLARE_FLAGS(TkzJsonOptions, TkzJsonOption)
    enum TkzUrlArgOption : unsigned { uaoStringQuoted = 1u << 0 };
    Q_DECLARE_FLAGS(TkzUrlArgOptions, TkzUrlArgOption)

    // The current record's fields become members of the current node.
    virtual IkzJsonPtr FromDSRecord(class TkzDataSet *mDataset, TkzJsonOptions mOptions = {}) = 0;
    // The current node becomes an array with one object per record; the cursor stays.
    virtual IkzJsonPtr FromDataset(class TkzDataSet *mDataset, TkzJsonOptions mOptions = {}) = 0;
    // The object's properties become members of the current node (Common/rtti/kzrtti.h).
    virtual IkzJsonPtr FromObject(const class TkzRttiObject &mObject, TkzJsonOptions mOptions = {}) = 0;
    // Field definitions ("i_id;s100_name;b_ok;f_price") of the current object's members; "" for an array.
    virtual QString GetFieldDefs(bool mKeysToLower, int mMaxStringLen) = 0;
    // name=value&... for the names in mParams (comma-separated; empty: every key), read from the
    // current node or its members "obj", "ids", "config".
    virtual QString ToUrlArgs(const QString &mParams, TkzUrlArgOptions mOptions = {}) = 0;
    // Removes "$id" and "@xdata.type".
    virtual IkzJsonPtr DeleteAureliusKeys() = 0;
    virtual QString GetXDataClassname() = 0;
    // A new object of the class named by "@xdata.type" when that class is registered for JSON
    // mapping (else none), filled by ProcessXDataObject. The returned handle owns it.
    virtual class TkzRttiObject AsObject() = 0;
    // Sets mObject's properties from the current object's members (none in mPropertiesExcept).
    virtual void ProcessXDataObject(const class TkzRttiObject &mObject, const QString &mPropertiesExcept = QString()) = 0;
    virtual std::shared_ptr<class TkzIOJsonGeneric> Gen() = 0;
    // No layout yet: gives no dataset.
    virtual std::shared_ptr<class IkzDataset> AsDataset(const QString &mKey) = 0;
    // ---- end of JSON conversions ----
};

// Text that is empty after trimming gives "{}"; text that does not parse raises EkzException.
IkzJsonPtr kzJson(const QString &mText = QString());
// Wraps the node itself (shared, not copied).
IkzJsonPtr kzJsonFromNode(const TkzJsonNodePtr &mNode);
// ---- JSON conversions: further factories go here ----
Q_DECLARE_OPERATORS_FOR_FLAGS(IkzJson::TkzJsonOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(IkzJson::TkzUrlArgOptions)
using TkzJsonOption = IkzJson::TkzJsonOption;
using TkzJsonOptions = IkzJson::TkzJsonOptions;
using TkzUrlArgOption = IkzJson::TkzUrlArgOption;
using TkzUrlArgOptions = IkzJson::TkzUrlArgOptions;
using enum IkzJson::TkzJsonOption;
using enum IkzJson::TkzUrlArgOption;
// kzJson() followed by FromObject.
IkzJsonPtr kzJsonFromObject(const TkzRttiObject &mObject, TkzJsonOptions mOptions = {});
// The document's helper object made by Gen (holds its document weakly).
class ZT_COMMON_EXPORT TkzIOJsonGeneric
{
public:
    explicit TkzIOJsonGeneric(const IkzJsonPtr &mParent) : FParent(mParent) {}
    IkzJsonPtr Parent() const { return FParent.lock(); }
    // {"FParent": the document's current node} (null without a document).
    TkzJsonNodePtr ToJson() const;

private:
    std::weak_ptr<IkzJson> FParent;
};

class ZT_COMMON_EXPORT TkzJson : public IkzJson, public std::enable_shared_from_this<TkzJson>
{
public:
    // Lenient parse of the text as given (no trimming rule); raises when it does not parse.
    explicit TkzJson(const QString &mStr);
    explicit TkzJson(const TkzJsonNodePtr &mObj);

    int ArrayCount() const override;
    IkzJsonPtr AsB(const QString &mKey, bool &mValue, bool mDefault = false) override;
    IkzJsonPtr AsDT(const QString &mKey, TDateTime &mValue, TDateTime mDefault = 0) override;
    IkzJsonPtr AsI(const QString &mKey, int &mValue, int mDefault = 0) override;
    IkzJsonPtr AsS(const QString &mKey, QString &mValue, const QString &mDefault = QString()) override;
    QJsonArray AsJsonArray() const override;
    QJsonObject AsJsonObject() const override;
    QJsonValue AsJsonValue() const override;
    TkzJsonNodePtr AsSO() const override;
    std::shared_ptr<IkzIList> AsIList(const QString &mKey = QString()) const override;
    std::shared_ptr<IkzSList> AsSList(const QString &mKey = QString()) const override;
    int Counter() const override;
    IkzJsonPtr DeleteKey(const QString &mKey) override;
    IkzJsonPtr FilterArray(const QString &mKey, const QString &mValue, bool mCaseSensitive = true) override;
    TkzJsonNodePtr FindSOInArray(const QString &mKey) const override;
    TkzJsonNodePtr FindSOInArray(const QString &mKey, const QString &mValue,
                                 bool mCaseSensitive = true) const override;
    TkzJsonNodePtr FindSOInArray(const QString &mKey, qint64 mValue) const override;
    bool FindSOInArray(const QString &mKey, const QString &mValue, TkzJsonNodePtr &mItem,
                       bool mCaseSensitive = true) const override;
    bool FindSOInArray(const QString &mKey, qint64 mValue, TkzJsonNodePtr &mItem) const override;
    bool FindSOInArrayPart(const QString &mKey, const QString &mValue, TkzJsonNodePtr &mItem) const override;
    IkzJsonPtr ForEach(const TkzJsonMemberProc &mProc) override;
    IkzJsonPtr ForEach(const TkzJsonNodeProc &mProc) override;
    IkzJsonPtr ForEachPath(const TkzJsonPathProc &mProc, bool mRecurse = true,
                           const QString &mPrefix = QString()) override;
    QString Format(const QString &mIndent) const override;
    QString Format(int mIndent) const override;
    QString Format1(const QString &mIndent) const override;
    QString Format2(int mIndent) const override;
    IkzJsonPtr FromFile(const QString &mFilename) override;
    bool KeyExists(const QString &mKey) const override;
    bool KeyExistsAsA(const QString &mKey, TkzJsonNodePtr &mValue) const override;
    bool KeyExistsAsB(const QString &mKey, bool &mValue) const override;
    bool KeyExistsAsDT(const QString &mKey, TDateTime &mValue) const override;
    bool KeyExistsAsI(const QString &mKey, int &mValue) const override;
    bool KeyExistsAsI(const QString &mKey, qint64 &mValue) const override;
    bool KeyExistsAsS(const QString &mKey, QString &mValue) const override;
    bool KeyExistsAsO(const QString &mKey, TkzJsonNodePtr &mValue) const override;
    bool KeyExistsWithValue(const QString &mKey, bool mValue) const override;
    bool KeyExistsWithValue(const QString &mKey, int mValue) const override;
    bool KeyExistsWithValue(const QString &mKey, const QString &mValue) const override;
    using IkzJson::KeyExistsWithValue;
    std::shared_ptr<IkzSList> KeysAsList() const override;
    int IntOrDefault(const QString &mKey, int mDefault) const override;
    bool IsArray() const override;
    bool IsArray(TkzJsonNodePtr &mArr) const override;
    bool IsEmpty() const override;
    bool IsEmptyArray() const override;
    bool IsEmptyObject() const override;
    bool IsEmptyValue(const QString &mKey) const override;
    bool IsNull(const QString &mKey) const override;
    bool IsOneElementArray(const QString &mKey = QString()) const override;
    bool IsZero(const QString &mKey) const override;
    IkzJsonPtr LoadFromFile(const QString &mFilename) override;
    IkzJsonPtr LoadFromStream(QIODevice *mStream) override;
    IkzJsonPtr Navigate(const QString &mKey) override;
    IkzJsonPtr Navigate(int mIndex) override;
    IkzJsonPtr NavigateReset() override;
    IkzJsonPtr Proc(const TkzJsonNodeProc &mProc) override;
    IkzJsonPtr RenameKey(const QString &mKeyOld, const QString &mKeyNew) override;
    IkzJsonPtr SetB(const QString &mKey, bool mValue) override;
    IkzJsonPtr SetDT(const QString &mKey, TDateTime mValue, TkzDateTimeFormat mDTFormat) override;
    IkzJsonPtr SetI(const QString &mKey, qint64 mValue) override;
    IkzJsonPtr SetN(const QString &mKey) override;
    IkzJsonPtr SetO(const QString &mKey, const TkzJsonNodePtr &mValue) override;
    IkzJsonPtr SetS(const QString &mKey, const QString &mValue) override;
    QString StrOrDefault(const QString &mKey, const QString &mDefault) const override;
    bool ToB(const QString &mKey, bool mDefault = false) const override;
    TDateTime ToDT(const QString &mKey, TDateTime mDefault = 0) const override;
    int ToI(const QString &mKey, int mDefault = 0) const override;
    QString ToS(const QString &mKey, const QString &mDefault = QString()) const override;
    IkzJsonPtr ToParentKey(const QString &mParentKey) override;
    IkzJsonPtr ToCodeSite(const QString &mCaption) override;

    // ---- JSON conversions (implemented in Common/json/kzjsonconv.cpp) ----
    IkzJsonPtr FromDSRecord(TkzDataSet *mDataset, TkzJsonOptions mOptions = {}) override;
    IkzJsonPtr FromDataset(TkzDataSet *mDataset, TkzJsonOptions mOptions = {}) override;
    IkzJsonPtr FromObject(const TkzRttiObject &mObject, TkzJsonOptions mOptions = {}) override;
    QString GetFieldDefs(bool mKeysToLower, int mMaxStringLen) override;
    QString ToUrlArgs(const QString &mParams, TkzUrlArgOptions mOptions = {}) override;
    IkzJsonPtr DeleteAureliusKeys() override;
    QString GetXDataClassname() override;
    TkzRttiObject AsObject() override;
    void ProcessXDataObject(const TkzRttiObject &mObject, const QString &mPropertiesExcept = QString()) override;
    std::shared_ptr<TkzIOJsonGeneric> Gen() override;
    std::shared_ptr<IkzDataset> AsDataset(const QString &mKey) override;

private:
    std::shared_ptr<TkzIOJsonGeneric> FRes;

public:
    // ---- end of JSON conversions ----

    // Not on the interface.
    // The direct member mKey becomes the current node; raises when it is missing.
    IkzJsonPtr Sub(const QString &mKey);
    bool KeyExistsAsOA(const QString &mKey, TkzJsonNodePtr &mValue) const;
    bool IsArray(const QString &mPath) const;
    bool IsArray(const QString &mPath, TkzJsonNodePtr &mArr) const;

protected:
    IkzJsonPtr self() { return shared_from_this(); }
    // The direct member when present, else the node at the path.
    TkzJsonNodePtr lookup(const QString &mKey) const;
    // The direct member, or none (also when the current node is not an object).
    TkzJsonNodePtr member(const QString &mKey) const;
    void requireArray() const;
    void put(const QString &mKey, const TkzJsonNodePtr &mNode);

    TkzJsonNodePtr FObj;
    TkzJsonNodePtr FBaseObj;
    int FCounter = -1;
};

} // namespace kz
