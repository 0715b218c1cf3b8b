// The fluent JSON document of the system: typed reads with defaults, key and path tests,
// array searches and filters, navigation, setters and the printers, over a TkzJsonNode tree.
// Keys are dotted paths ("preset.id") unless an operation tests a direct member.
#pragma once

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

class IkzJson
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
    // ---- end of JSON conversions ----
};

// Text that is empty after trimming gives "{}"; text that does not parse raises EkzException.
IkzJsonPtr kzJson(const QString &mText = QString());
// Wraps the node itself (shared, not copied).
IkzJsonPtr kzJsonFromNode(const TkzJsonNodePtr &mNode);
// ---- JSON conversions: further factories go here ----

class TkzJson : public IkzJson, public std::enable_shared_from_this<TkzJson>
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
