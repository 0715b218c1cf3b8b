// The JSON tree under IkzJson: shared nodes (two documents may hold the same sub-tree),
// objects keep their member order, integers stay integers, currency is int64 x 10^-4.
#pragma once

#include "Common/commonexport.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

class QIODevice;

namespace kz {

enum TkzJsonType { jtNull, jtBoolean, jtDouble, jtCurrency, jtInt, jtObject, jtArray, jtString };

class TkzJsonNode;
using TkzJsonNodePtr = std::shared_ptr<TkzJsonNode>;

class ZT_COMMON_EXPORT TkzJsonNode
{
public:
    using TkzJsonMember = std::pair<QString, TkzJsonNodePtr>;

    // Parse depth limit; deeper documents are refused with a German message.
    static constexpr int MaxDepth = 1000;

    static TkzJsonNodePtr CreateNull();
    static TkzJsonNodePtr CreateBoolean(bool mValue);
    static TkzJsonNodePtr CreateInt(qint64 mValue);
    static TkzJsonNodePtr CreateDouble(double mValue);
    // Rounded to four decimals, half away from zero.
    static TkzJsonNodePtr CreateCurrency(double mValue);
    static TkzJsonNodePtr CreateCurrencyRaw(qint64 mTenThousandths);
    static TkzJsonNodePtr CreateString(const QString &mValue);
    static TkzJsonNodePtr CreateObject();
    static TkzJsonNodePtr CreateArray();

    // Parses UTF-8 JSON text (a UTF-8 byte order mark is skipped). Lenient allows comments.
    // Text that does not parse raises EkzException with a German message (no part of the text in it).
    static TkzJsonNodePtr Parse(const QByteArray &mUtf8, bool mStrict = false);
    static TkzJsonNodePtr Parse(const QString &mText, bool mStrict = false);
    // The rest of the device from its current position; the file form raises when it cannot be read.
    static TkzJsonNodePtr ParseStream(QIODevice *mStream, bool mStrict = true);
    static TkzJsonNodePtr ParseFile(const QString &mFilename, bool mStrict = true);

    TkzJsonType DataType() const
    {
        const std::size_t lIndex = FValue.index();
        return lIndex == kShortStringIndex ? jtString : TkzJsonType(lIndex);
    }
    bool IsType(TkzJsonType mType) const { return DataType() == mType; }
    bool IsContainer() const { return IsType(jtObject) || IsType(jtArray); }

    // Scalar reads of any kind by the tree's rules: numbers of texts, texts of numbers,
    // false / 0 / empty for what does not convert; a container reads as its compact JSON text.
    bool AsBoolean() const;
    qint64 AsInteger() const;
    double AsDouble() const;
    qint64 AsCurrencyRaw() const;
    double AsCurrency() const;
    QString AsString() const;
    // The text of a string node without a copy (empty for other kinds); valid while the
    // node lives unchanged.
    QStringView AsStringView() const;

    // In-place changes to a scalar value: the node keeps its identity, documents sharing it
    // see the new value.
    void SetNull();
    void SetBoolean(bool mValue);
    void SetInt(qint64 mValue);
    void SetDouble(double mValue);
    // Rounded to four decimals, half away from zero.
    void SetCurrency(double mValue);
    void SetString(const QString &mValue);
    void SetString(QStringView mValue);

    // Members of an object or elements of an array; 0 for scalars.
    int Count() const;

    // Object members (direct names, no paths). On a node that is not an object:
    // reads find nothing, Put raises.
    bool Has(const QString &mKey) const;
    TkzJsonNodePtr Get(const QString &mKey) const;
    // Replaces an existing member in place, or appends a new one.
    void Put(const QString &mKey, const TkzJsonNodePtr &mNode);
    bool Remove(const QString &mKey);
    QStringList Keys() const;
    const std::vector<TkzJsonMember> &Members() const;

    // Paths: member names joined by "."; a name may end in "[i]" for an array element.
    // A path that leads nowhere gives no node.
    TkzJsonNodePtr GetPath(const QString &mPath) const;
    // Creates missing intermediate objects; raises when the path runs through a scalar.
    void PutPath(const QString &mPath, const TkzJsonNodePtr &mNode);

    // Array elements, 0-based; reads outside the range give no node.
    TkzJsonNodePtr At(int mIndex) const;
    void Append(const TkzJsonNodePtr &mNode);
    void RemoveAt(int mIndex);
    const std::vector<TkzJsonNodePtr> &Elements() const;

    // Compact JSON without whitespace; mEscape writes every character above 127 as \u escape.
    QString AsJson(bool mEscape = false) const;
    QByteArray AsJsonUtf8(bool mEscape = false) const;
    // One member or element per line, mIndent spaces per level, CR LF line breaks.
    QString AsIndentedJson(int mIndent = 2, bool mEscape = false) const;
    // The layout of IkzJson::Format: every bracket and comma ends a line, mIndent once per
    // level, ": " after names, CR LF line breaks; an empty container keeps its line break.
    QString AsFormattedJson(const QString &mIndent, bool mEscape = false) const;
    // The same text as UTF-8, written without a UTF-16 copy.
    QByteArray AsFormattedJsonUtf8(const QString &mIndent, bool mEscape = false) const;

    // A deep copy (nothing shared with this node).
    TkzJsonNodePtr Clone() const;

    TkzJsonNode() = default;

private:
    struct TkzCurrencyValue
    {
        qint64 Raw = 0;
    };
    // Texts of up to 15 UTF-16 units live in the node itself.
    struct TkzShortString
    {
        static constexpr int Capacity = 15;
        char16_t Data[Capacity];
        quint8 Size = 0;
    };
    struct TkzObjectData
    {
        std::vector<TkzJsonMember> Members;
        // Built on demand for larger objects; dropped when a member is removed.
        mutable std::unique_ptr<QHash<QString, int>> Index;
    };
    int indexOf(const QString &mKey) const;
    TkzObjectData &object();
    friend class TkzJsonParser;
    friend class TkzJsonShape;

    void setString(const QString &mValue);
    void setString(const char16_t *mUnits, std::size_t mSize);

    // Alternatives in the order of TkzJsonType; then short texts.
    static constexpr std::size_t kShortStringIndex = 8;
    std::variant<std::monostate, bool, double, TkzCurrencyValue, qint64, TkzObjectData,
                 std::vector<TkzJsonNodePtr>, QString, TkzShortString>
        FValue;
};

// The member names shared by many objects of one layout (for example one object per dataset
// record). Each object made from it has these members in this order, and the values of one
// object live in one allocation.
class ZT_COMMON_EXPORT TkzJsonShape
{
public:
    // A repeated name counts once, in its first place.
    explicit TkzJsonShape(const QStringList &mNames);
    int Count() const { return int(FNames.size()); }
    // -1 for a name the shape does not have.
    int IndexOf(const QString &mName) const;
    // A new object; mFill(i, value) sets the value of member i (null until then).
    TkzJsonNodePtr Create(const std::function<void(int mIndex, TkzJsonNode &mValue)> &mFill) const;

private:
    std::vector<QString> FNames;
};

} // namespace kz
