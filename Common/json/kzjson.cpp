/*
 * Wraps a tree of TkzJsonNode values in a TkzJson handle that offers key and path lookup, typed
 * getters with defaults, setters, searches over arrays, iteration and several text renderings.
 * Each handle works on a current node FObj and keeps one saved node FBaseObj: Navigate saves FObj
 * before moving into a child, and NavigateReset moves back. Sub, ToParentKey and the Load methods
 * replace FObj without touching FBaseObj. Reads resolve keys through member (direct key only) or
 * lookup (direct key, then path), and every setter writes through put. Most methods that change
 * state return self() so calls can be chained.
 */
#include "Common/json/kzjson.h"

#include "Common/base/kzexception.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"

#include <QJsonDocument>
#include <cmath>

namespace kz {

namespace {

const QString kNotAnArray = QStringLiteral("Das Json-Objekt ist kein Array.");

// Case-sensitive comparison uses QString equality; otherwise the comparison is delegated to
// kzSameTextAZ.
bool sameText(const QString &mA, const QString &mB, bool mCaseSensitive)
{
    return mCaseSensitive ? mA == mB : kzSameTextAZ(mA, mB);
}

// Returns false for a null pointer, so callers can pass the result of Get or lookup straight in
// without a separate null check.
bool isType(const TkzJsonNodePtr &mNode, TkzJsonType mType) { return mNode && mNode->IsType(mType); }

// Converts recursively: each object member and array element is converted again. A currency node
// becomes the value returned by AsCurrency.
QJsonValue toQJson(const TkzJsonNode &mNode)
{
    switch (mNode.DataType()) {
    case jtNull: return QJsonValue(QJsonValue::Null);
    case jtBoolean: return QJsonValue(mNode.AsBoolean());
    case jtInt: return QJsonValue(mNode.AsInteger());
    case jtDouble: return QJsonValue(mNode.AsDouble());
    case jtCurrency: return QJsonValue(mNode.AsCurrency());
    case jtString: return QJsonValue(mNode.AsString());
    case jtObject: {
        QJsonObject lObject;
        for (const auto &lMember : mNode.Members())
            lObject.insert(lMember.first, toQJson(*lMember.second));
        return lObject;
    }
    case jtArray: {
        QJsonArray lArray;
        for (const auto &lElement : mNode.Elements())
            lArray.append(toQJson(*lElement));
        return lArray;
    }
    }
    // Reached only for a DataType outside the listed cases, which yields an undefined QJsonValue.
    return QJsonValue();
}

// Qt indents by four spaces; re-space every line's indentation to mIndent per level.
QString respace(const QByteArray &mQtJson, int mIndent)
{
    const QString lText = QString::fromUtf8(mQtJson);
    QString lOut;
    lOut.reserve(lText.size());
    const QStringList lLines = lText.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lLines.size(); ++i) {
        const QString &lLine = lLines.at(i);
        qsizetype lSpaces = 0;
        // Counts only leading spaces. Spaces after the first other character, including those
        // inside string values, are copied unchanged.
        while (lSpaces < lLine.size() && lLine.at(lSpaces) == QLatin1Char(' '))
            ++lSpaces;
        // Four Qt spaces make one level. With mIndent 2, a line with 8 leading spaces gets 2
        // levels, which is 4 spaces. A negative mIndent is clamped to 0, which removes all
        // indentation.
        lOut += QString(qsizetype(qMax(0, mIndent)) * (lSpaces / 4), QLatin1Char(' '));
        lOut += QStringView(lLine).mid(lSpaces);
        // Rejoining with '\n' only between lines keeps Qt's trailing newline, because splitting
        // leaves an empty last element.
        if (i + 1 < lLines.size())
            lOut += QLatin1Char('\n');
    }
    return lOut;
}

// The re-indenting printer over a compact rendering; mDropBlanks drops blanks outside strings.
QString reindent(const QString &mText, const QString &mIndent, bool mDropBlanks)
{
    // Worked example with mIndent of two spaces: {"a":[1]} becomes the lines {, then  "a": [, then
    // 1 indented by four, then  ], then }, separated by CRLF.
    const QLatin1String kBreak("\r\n");
    QString lOut;
    lOut.reserve(mText.size() * 2);
    QString lIndent;
    bool lNewLine = true;
    bool lInString = false;
    bool lEscaped = false;
    const qsizetype lSize = mText.size();
    const QChar *lData = mText.constData();
    // Quotes and backslashes are never copied in bulk, so the string and escape tracking below
    // sees each one. Outside strings, structural characters (and blanks when mDropBlanks) also
    // stop a run.
    auto plain = [&](char16_t u) {
        if (u == '"' || u == '\\')
            return false;
        if (lInString)
            return true;
        return u != '{' && u != '[' && u != ',' && u != ':' && u != '}' && u != ']' && !(mDropBlanks && u == ' ');
    };
    for (qsizetype p = 0; p < lSize; ++p) {
        // a run of characters copied as they are goes in at once
        qsizetype lEnd = p;
        while (lEnd < lSize && plain(lData[lEnd].unicode()))
            ++lEnd;
        if (lEnd > p) {
            lOut.append(lData + p, lEnd - p);
            lNewLine = false;
            // A run contains no backslash. If the previous character was a backslash, the run has
            // just consumed the escaped character, so the escape flag ends here.
            lEscaped = false;
            // Set to lEnd - 1 because the loop's ++p then moves to the first character that is not
            // part of the run.
            p = lEnd - 1;
            continue;
        }
        const QChar c = lData[p];
        const char16_t u = c.unicode();
        if (!lInString && (u == '{' || u == '[')) {
            // The indent is written before a bracket unless the bracket follows ':' (it sits
            // inline after "key: ") or follows '[' or ',' (the indent was already written after
            // their line break).
            if (p > 0) {
                const char16_t lPrev = lData[p - 1].unicode();
                if (lPrev != ':' && lPrev != '[' && lPrev != ',')
                    lOut += lIndent;
            }
            lOut += c;
            lOut += kBreak;
            lIndent += mIndent;
            lOut += lIndent;
            lNewLine = true;
        } else if (!lInString && u == ',') {
            lNewLine = false;
            lOut += QLatin1Char(',');
            lOut += kBreak;
            lOut += lIndent;
        } else if (!lInString && u == ':') {
            lOut += QLatin1String(": ");
        } else if (!lInString && (u == '}' || u == ']')) {
            // Drops one indent unit before writing the closer, so the closer lines up with its
            // opener's line.
            lIndent.remove(0, mIndent.size());
            // A break is added only if a value was written since the last break. This keeps an
            // empty container like {} from getting a blank line.
            if (!lNewLine)
                lOut += kBreak;
            lOut += lIndent;
            lOut += c;
            // No break is added when a comma follows, because the comma branch writes its own
            // break and indent.
            if (p + 1 < lSize && lData[p + 1].unicode() != ',')
                lOut += kBreak;
            lNewLine = true;
        } else {
            lNewLine = false;
            // Blanks inside strings are always kept; blanks outside strings are removed only when
            // mDropBlanks is set.
            if (!(mDropBlanks && !lInString && u == ' '))
                lOut += c;
        }
        if (!lEscaped && u == '"')
            lInString = !lInString;
        lEscaped = u == '\\' && !lEscaped;
    }
    return lOut;
}

void walkPaths(const TkzJsonNodePtr &mNode, const TkzJsonPathProc &mProc, bool mRecurse, const QString &mPrefix)
{
    if (isType(mNode, jtObject)) {
        // The list is copied into a local value, so a callback that changes the node does not
        // disturb this iteration.
        const auto lMembers = mNode->Members();
        for (const auto &lMember : lMembers) {
            // Object members extend the prefix with a dot. With an empty prefix the path is the
            // bare key, so {"a":{"b":1}} yields "a" and then "a.b".
            const QString lPath = mPrefix.isEmpty() ? lMember.first : mPrefix + QLatin1Char('.') + lMember.first;
            mProc(lPath, lMember.second);
            if (mRecurse && lMember.second->IsContainer())
                walkPaths(lMember.second, mProc, mRecurse, lPath);
        }
    } else if (isType(mNode, jtArray)) {
        const auto lElements = mNode->Elements();
        for (std::size_t i = 0; i < lElements.size(); ++i) {
            // Array elements get a bracketed index, for example "a[0]", or "[0]" at the top level.
            const QString lPath = mPrefix + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
            mProc(lPath, lElements[i]);
            // Recursion into scalar elements is harmless, because walkPaths does nothing for nodes
            // that are neither objects nor arrays.
            if (mRecurse)
                walkPaths(lElements[i], mProc, mRecurse, lPath);
        }
    }
}

} // namespace

IkzJsonPtr kzJson(const QString &mText)
{
    // Empty or whitespace-only text gives an empty object instead of being parsed.
    if (mText.trimmed().isEmpty())
        return std::make_shared<TkzJson>(TkzJsonNode::CreateObject());
    return std::make_shared<TkzJson>(mText);
}

IkzJsonPtr kzJsonFromNode(const TkzJsonNodePtr &mNode) { return std::make_shared<TkzJson>(mNode); }

// FBaseObj starts equal to FObj, so NavigateReset before any Navigate changes nothing.
TkzJson::TkzJson(const QString &mStr) : FObj(TkzJsonNode::Parse(mStr, false)), FBaseObj(FObj) {}

// A null node is replaced by a JSON null node, so the many FObj-> calls below have a node to work
// on.
TkzJson::TkzJson(const TkzJsonNodePtr &mObj) : FObj(mObj ? mObj : TkzJsonNode::CreateNull()), FBaseObj(FObj) {}

TkzJsonNodePtr TkzJson::member(const QString &mKey) const { return FObj->Get(mKey); }

// The exact key is tried first, so a member whose name contains dots is found as a whole before
// the key is treated as a path.
TkzJsonNodePtr TkzJson::lookup(const QString &mKey) const
{
    if (TkzJsonNodePtr lNode = FObj->Get(mKey))
        return lNode;
    return FObj->GetPath(mKey);
}

void TkzJson::requireArray() const
{
    if (!FObj->IsType(jtArray))
        kzRaise(kNotAnArray);
}

// Every setter goes through here, so each key is handed to PutPath and is interpreted as a path.
void TkzJson::put(const QString &mKey, const TkzJsonNodePtr &mNode) { FObj->PutPath(mKey, mNode); }

// Returns 0 for a non-array instead of raising.
int TkzJson::ArrayCount() const { return FObj->IsType(jtArray) ? FObj->Count() : 0; }

// AsB, AsI and AsS are chaining forms of ToB, ToI and ToS: they write the result into the out
// parameter and return the handle.
IkzJsonPtr TkzJson::AsB(const QString &mKey, bool &mValue, bool mDefault)
{
    mValue = ToB(mKey, mDefault);
    return self();
}

// Differs from ToDT: strings here are parsed with DateStrToDateTime, while ToDT uses
// MySQLDateToDateTime.
IkzJsonPtr TkzJson::AsDT(const QString &mKey, TDateTime &mValue, TDateTime mDefault)
{
    const TkzJsonNodePtr lNode = lookup(mKey);
    if (!lNode)
        mValue = mDefault;
    else if (lNode->IsType(jtString))
        mValue = TkzDateTime::DateStrToDateTime(lNode->AsString(), -1);
    else if (lNode->IsType(jtDouble))
        mValue = lNode->AsDouble();
    return self();
}

IkzJsonPtr TkzJson::AsI(const QString &mKey, int &mValue, int mDefault)
{
    mValue = ToI(mKey, mDefault);
    return self();
}

IkzJsonPtr TkzJson::AsS(const QString &mKey, QString &mValue, const QString &mDefault)
{
    mValue = ToS(mKey, mDefault);
    return self();
}

QJsonArray TkzJson::AsJsonArray() const
{
    if (!FObj->IsType(jtArray))
        kzRaise(kNotAnArray);
    return toQJson(*FObj).toArray();
}

// An object converts as it is. An array whose first element is an object yields that first
// element. Anything else yields an empty object.
QJsonObject TkzJson::AsJsonObject() const
{
    if (FObj->IsType(jtObject))
        return toQJson(*FObj).toObject();
    if (FObj->IsType(jtArray) && FObj->Count() > 0 && FObj->At(0)->IsType(jtObject))
        return toQJson(*FObj->At(0)).toObject();
    return QJsonObject();
}

QJsonValue TkzJson::AsJsonValue() const { return toQJson(*FObj); }

// Returns the shared current node itself, so changes made through it are seen by this handle.
TkzJsonNodePtr TkzJson::AsSO() const { return FObj; }

// Int elements are added directly; any other element adds its mKey member when mKey is given and
// present. Example: [1,{"id":5},{"x":2}] with "id" gives 1,5.
std::shared_ptr<IkzIList> TkzJson::AsIList(const QString &mKey) const
{
    IkzIListPtr lList = kzIList();
    for (const auto &lElement : FObj->Elements()) {
        if (lElement->IsType(jtInt))
            lList->Add(int(lElement->AsInteger()));
        else if (!mKey.isEmpty())
            if (TkzJsonNodePtr lMember = lElement->Get(mKey))
                lList->Add(int(lMember->AsInteger()));
    }
    return lList;
}

// Works like AsIList for strings: string elements are added directly, and other elements add their
// mKey member converted with AsString.
std::shared_ptr<IkzSList> TkzJson::AsSList(const QString &mKey) const
{
    IkzSListPtr lList = kzSList();
    for (const auto &lElement : FObj->Elements()) {
        if (lElement->IsType(jtString))
            lList->Add(lElement->AsString());
        else if (!mKey.isEmpty())
            if (TkzJsonNodePtr lMember = lElement->Get(mKey))
                lList->Add(lMember->AsString());
    }
    return lList;
}

// Holds the 0-based index of the most recent callback from the member form of ForEach, or -1 when
// that ForEach had nothing to visit.
int TkzJson::Counter() const { return FCounter; }

IkzJsonPtr TkzJson::DeleteKey(const QString &mKey)
{
    // On an array the key is removed from every element. Otherwise it is removed directly, and if
    // that fails it is split at its last dot: "a.b.c" removes "c" from the node at path "a.b".
    if (FObj->IsType(jtArray)) {
        for (const auto &lElement : FObj->Elements())
            lElement->Remove(mKey);
    } else if (!FObj->Remove(mKey)) {
        const qsizetype lDot = mKey.lastIndexOf(QLatin1Char('.'));
        // lDot > 0 skips a key with no dot or with only a leading dot.
        if (lDot > 0)
            if (TkzJsonNodePtr lParent = FObj->GetPath(mKey.left(lDot)))
                lParent->Remove(mKey.mid(lDot + 1));
    }
    return self();
}

IkzJsonPtr TkzJson::FilterArray(const QString &mKey, const QString &mValue, bool mCaseSensitive)
{
    requireArray();
    // Walks backwards so that RemoveAt does not shift elements not yet visited. Elements lacking
    // the key are kept; only elements whose key's text differs from mValue are removed.
    for (int i = FObj->Count() - 1; i >= 0; --i) {
        const TkzJsonNodePtr lMember = FObj->At(i)->Get(mKey);
        if (lMember && !sameText(lMember->AsString(), mValue, mCaseSensitive))
            FObj->RemoveAt(i);
    }
    return self();
}

TkzJsonNodePtr TkzJson::FindSOInArray(const QString &mKey) const
{
    requireArray();
    for (const auto &lElement : FObj->Elements())
        if (lElement->Has(mKey))
            return lElement;
    // When no element has the key, a new empty object is returned instead of null; it is not
    // linked to the array.
    return TkzJsonNode::CreateObject();
}

// These two overloads wrap the bool forms and return null when nothing matches.
TkzJsonNodePtr TkzJson::FindSOInArray(const QString &mKey, const QString &mValue, bool mCaseSensitive) const
{
    TkzJsonNodePtr lItem;
    FindSOInArray(mKey, mValue, lItem, mCaseSensitive);
    return lItem;
}

TkzJsonNodePtr TkzJson::FindSOInArray(const QString &mKey, qint64 mValue) const
{
    TkzJsonNodePtr lItem;
    FindSOInArray(mKey, mValue, lItem);
    return lItem;
}

bool TkzJson::FindSOInArray(const QString &mKey, const QString &mValue, TkzJsonNodePtr &mItem,
                            bool mCaseSensitive) const
{
    requireArray();
    // Cleared first so that a failed search leaves mItem null.
    mItem.reset();
    for (const auto &lElement : FObj->Elements()) {
        const TkzJsonNodePtr lMember = lElement->Get(mKey);
        if (lMember && sameText(lMember->AsString(), mValue, mCaseSensitive)) {
            mItem = lElement;
            return true;
        }
    }
    return false;
}

bool TkzJson::FindSOInArray(const QString &mKey, qint64 mValue, TkzJsonNodePtr &mItem) const
{
    requireArray();
    mItem.reset();
    for (const auto &lElement : FObj->Elements()) {
        const TkzJsonNodePtr lMember = lElement->Get(mKey);
        // Compares using AsInteger, so any member that converts to mValue matches.
        if (lMember && lMember->AsInteger() == mValue) {
            mItem = lElement;
            return true;
        }
    }
    return false;
}

bool TkzJson::FindSOInArrayPart(const QString &mKey, const QString &mValue, TkzJsonNodePtr &mItem) const
{
    requireArray();
    mItem.reset();
    // An empty value would match every element, since QString::contains returns true for an empty
    // needle.
    if (mValue.isEmpty())
        return false;
    for (const auto &lElement : FObj->Elements()) {
        const TkzJsonNodePtr lMember = lElement->Get(mKey);
        // Case-sensitive substring match on the member's text. The first element that matches
        // wins.
        if (lMember && lMember->AsString().contains(mValue)) {
            mItem = lElement;
            return true;
        }
    }
    return false;
}

IkzJsonPtr TkzJson::ForEach(const TkzJsonMemberProc &mProc)
{
    const TkzJsonNodePtr lNode = FObj;
    // The counter starts at -1 and is incremented before each callback, so Counter() inside a
    // callback gives its 0-based position. For arrays the same number, as text, is passed as the
    // key.
    FCounter = -1;
    if (lNode->IsType(jtObject)) {
        const auto lMembers = lNode->Members();
        for (const auto &lMember : lMembers) {
            ++FCounter;
            mProc(lMember.first, lMember.second);
        }
    } else if (lNode->IsType(jtArray)) {
        const auto lElements = lNode->Elements();
        for (const auto &lElement : lElements) {
            ++FCounter;
            mProc(QString::number(FCounter), lElement);
        }
    } else {
        kzRaise(QStringLiteral("Diese Form von ForEach kann nur mit einem JsonObjekt oder einen JsonArray "
                               "aufgerufen werden."));
    }
    return self();
}

IkzJsonPtr TkzJson::ForEach(const TkzJsonNodeProc &mProc)
{
    if (!FObj->IsType(jtArray))
        kzRaise(QStringLiteral("Diese Form von ForEach kann nur mit einem JsonArray (nicht mit einem Objekt) "
                               "aufgerufen werden."));
    // Iterates a copy of the element list, so callbacks may change the array without disturbing
    // the loop.
    const auto lElements = FObj->Elements();
    for (const auto &lElement : lElements)
        mProc(lElement);
    return self();
}

IkzJsonPtr TkzJson::ForEachPath(const TkzJsonPathProc &mProc, bool mRecurse, const QString &mPrefix)
{
    walkPaths(FObj, mProc, mRecurse, mPrefix);
    return self();
}

QString TkzJson::Format(const QString &mIndent) const { return FObj->AsFormattedJson(mIndent, false); }

// Rebuilds Qt's indented output with mIndent spaces per level; scalar nodes give an empty string.
QString TkzJson::Format(int mIndent) const
{
    if (FObj->IsType(jtObject))
        return respace(QJsonDocument(toQJson(*FObj).toObject()).toJson(QJsonDocument::Indented), mIndent);
    if (FObj->IsType(jtArray))
        return respace(QJsonDocument(toQJson(*FObj).toArray()).toJson(QJsonDocument::Indented), mIndent);
    return QString();
}

// Renders compactly with AsJson(true), then re-indents with CRLF breaks and drops blanks outside
// strings.
QString TkzJson::Format1(const QString &mIndent) const { return reindent(FObj->AsJson(true), mIndent, true); }

QString TkzJson::Format2(int mIndent) const { return FObj->AsIndentedJson(mIndent, false); }

IkzJsonPtr TkzJson::FromFile(const QString &mFilename) { return LoadFromFile(mFilename); }

// Uses lookup, so a dotted path counts as an existing key.
bool TkzJson::KeyExists(const QString &mKey) const { return lookup(mKey) != nullptr; }

bool TkzJson::KeyExistsAsA(const QString &mKey, TkzJsonNodePtr &mValue) const
{
    // An empty key tests the current node itself. A non-empty key is looked up only as a direct
    // member, never as a path. mValue is left unchanged when the result is false.
    const TkzJsonNodePtr lNode = mKey.isEmpty() ? FObj : member(mKey);
    if (isType(lNode, jtArray)) {
        mValue = lNode;
        return true;
    }
    return false;
}

bool TkzJson::KeyExistsAsB(const QString &mKey, bool &mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    if (!isType(lNode, jtBoolean))
        return false;
    mValue = lNode->AsBoolean();
    return true;
}

bool TkzJson::KeyExistsAsDT(const QString &mKey, TDateTime &mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    if (isType(lNode, jtString)) {
        mValue = TkzDateTime::DateStrToDateTime(lNode->AsString(), -1);
        return true;
    }
    if (isType(lNode, jtDouble)) {
        mValue = lNode->AsDouble();
        return true;
    }
    return false;
}

bool TkzJson::KeyExistsAsI(const QString &mKey, int &mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    if (!isType(lNode, jtInt))
        return false;
    mValue = int(lNode->AsInteger());
    return true;
}

bool TkzJson::KeyExistsAsI(const QString &mKey, qint64 &mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    if (!isType(lNode, jtInt))
        return false;
    mValue = lNode->AsInteger();
    return true;
}

bool TkzJson::KeyExistsAsS(const QString &mKey, QString &mValue) const
{
    try {
        TkzJsonNodePtr lNode;
        // A backslash-escaped dot marks a literal dot: "a\.b" looks up the single member "a.b"
        // directly and skips path resolution. Any exception is reported as false.
        if (mKey.contains(QLatin1String("\\.")))
            lNode = member(QString(mKey).replace(QLatin1String("\\."), QLatin1String(".")));
        else
            lNode = lookup(mKey);
        if (!isType(lNode, jtString))
            return false;
        mValue = lNode->AsString();
        return true;
    } catch (...) {
        return false;
    }
}

bool TkzJson::KeyExistsAsO(const QString &mKey, TkzJsonNodePtr &mValue) const
{
    const TkzJsonNodePtr lNode = mKey.isEmpty() ? FObj : member(mKey);
    if (isType(lNode, jtObject)) {
        mValue = lNode;
        return true;
    }
    return false;
}

bool TkzJson::KeyExistsAsOA(const QString &mKey, TkzJsonNodePtr &mValue) const
{
    TkzJsonNodePtr lNode;
    // A non-empty key is resolved only when the current node is an object, so on an array any key
    // gives false.
    if (mKey.isEmpty())
        lNode = FObj;
    else if (FObj->IsType(jtObject))
        lNode = lookup(mKey);
    if (lNode && lNode->IsContainer()) {
        mValue = lNode;
        return true;
    }
    return false;
}

// These overloads compare through the As* conversions, so a member of any type matches if it
// converts to mValue.
bool TkzJson::KeyExistsWithValue(const QString &mKey, bool mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    return lNode && lNode->AsBoolean() == mValue;
}

bool TkzJson::KeyExistsWithValue(const QString &mKey, int mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    return lNode && lNode->AsInteger() == mValue;
}

bool TkzJson::KeyExistsWithValue(const QString &mKey, const QString &mValue) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    return lNode && lNode->AsString() == mValue;
}

std::shared_ptr<IkzSList> TkzJson::KeysAsList() const { return kzSListFromStrings(FObj->Keys()); }

// Unlike ToI, accepts only a direct member that is typed int; anything else gives the default.
int TkzJson::IntOrDefault(const QString &mKey, int mDefault) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    return isType(lNode, jtInt) ? int(lNode->AsInteger()) : mDefault;
}

bool TkzJson::IsArray() const { return FObj->IsType(jtArray); }

bool TkzJson::IsArray(TkzJsonNodePtr &mArr) const
{
    // Sets mArr to null when the current node is not an array.
    mArr = IsArray() ? FObj : nullptr;
    return mArr != nullptr;
}

bool TkzJson::IsArray(const QString &mPath) const
{
    TkzJsonNodePtr lArr;
    return KeyExistsAsA(mPath, lArr);
}

bool TkzJson::IsArray(const QString &mPath, TkzJsonNodePtr &mArr) const { return KeyExistsAsA(mPath, mArr); }

// Null, a container with no entries, and an empty string count as empty. Numbers and booleans
// never do.
bool TkzJson::IsEmpty() const
{
    switch (FObj->DataType()) {
    case jtNull: return true;
    case jtObject:
    case jtArray: return FObj->Count() == 0;
    case jtString: return FObj->AsString().isEmpty();
    default: return false;
    }
}

bool TkzJson::IsEmptyArray() const { return FObj->IsType(jtArray) && FObj->Count() == 0; }

bool TkzJson::IsEmptyObject() const { return FObj->IsType(jtObject) && FObj->Count() == 0; }

// A missing key gives false. Only null, an object with no members and an empty string count as
// empty.
bool TkzJson::IsEmptyValue(const QString &mKey) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    if (!lNode)
        return false;
    switch (lNode->DataType()) {
    case jtNull: return true;
    case jtObject: return lNode->Count() == 0;
    case jtString: return lNode->AsString().isEmpty();
    default: return false;
    }
}

bool TkzJson::IsNull(const QString &mKey) const { return isType(lookup(mKey), jtNull); }

bool TkzJson::IsOneElementArray(const QString &mKey) const
{
    const TkzJsonNodePtr lNode = mKey.isEmpty() ? FObj : member(mKey);
    return isType(lNode, jtArray) && lNode->Count() == 1;
}

// Currency is compared on its raw value. A string counts as zero only if it is exactly "0", so
// "0.0" gives false.
bool TkzJson::IsZero(const QString &mKey) const
{
    const TkzJsonNodePtr lNode = lookup(mKey);
    if (!lNode)
        return false;
    switch (lNode->DataType()) {
    case jtDouble: return lNode->AsDouble() == 0;
    case jtCurrency: return lNode->AsCurrencyRaw() == 0;
    case jtInt: return lNode->AsInteger() == 0;
    case jtString: return lNode->AsString() == QLatin1String("0");
    default: return false;
    }
}

IkzJsonPtr TkzJson::LoadFromFile(const QString &mFilename)
{
    // FBaseObj still refers to the previous tree, so NavigateReset after loading returns to the
    // old data.
    FObj = TkzJsonNode::ParseFile(mFilename, true);
    return self();
}

IkzJsonPtr TkzJson::LoadFromStream(QIODevice *mStream)
{
    FObj = TkzJsonNode::ParseStream(mStream, true);
    return self();
}

IkzJsonPtr TkzJson::Navigate(const QString &mKey)
{
    // Saves only one level: a second Navigate overwrites the saved node, so NavigateReset goes
    // back one step. The node is saved even when the move fails and FObj stays put.
    FBaseObj = FObj;
    TkzJsonNodePtr lNode;
    if (KeyExistsAsOA(mKey, lNode))
        FObj = lNode;
    return self();
}

IkzJsonPtr TkzJson::Navigate(int mIndex)
{
    FBaseObj = FObj;
    // An index for which At gives null leaves FObj unchanged.
    if (TkzJsonNodePtr lNode = FObj->At(mIndex))
        FObj = lNode;
    return self();
}

IkzJsonPtr TkzJson::NavigateReset()
{
    FObj = FBaseObj;
    return self();
}

IkzJsonPtr TkzJson::Proc(const TkzJsonNodeProc &mProc)
{
    mProc(FObj);
    return self();
}

IkzJsonPtr TkzJson::RenameKey(const QString &mKeyOld, const QString &mKeyNew)
{
    // Only a direct member is renamed. The new key goes through put, so a dotted new key is
    // handled by PutPath. A missing old key does nothing.
    if (const TkzJsonNodePtr lNode = member(mKeyOld)) {
        FObj->Remove(mKeyOld);
        put(mKeyNew, lNode);
    }
    return self();
}

IkzJsonPtr TkzJson::SetB(const QString &mKey, bool mValue)
{
    put(mKey, TkzJsonNode::CreateBoolean(mValue));
    return self();
}

IkzJsonPtr TkzJson::SetDT(const QString &mKey, TDateTime mValue, TkzDateTimeFormat mDTFormat)
{
    TkzJsonNodePtr lNode;
    switch (mDTFormat) {
    case dtfDateTimeSerial: lNode = TkzJsonNode::CreateDouble(mValue); break;
    // The serial is truncated to a whole day: 45000.75 is stored as the int 45000.
    case dtfDateSerial: lNode = TkzJsonNode::CreateInt(qint64(std::trunc(mValue))); break;
    case dtfDateGerman:
    case dtfDateGermanShort:
    case dtfDate:
    case dtfMySQL:
    case dtfMySQLSeconds:
    case dtfMySQLMilliseconds:
    case dtfIso:
    case dtfIsoZ:
    case dtfIsoSeconds:
    case dtfIsoSecondsZ:
    case dtfIsoTimeZone:
    case dtfIsoSecondsTimeZone:
    case dtfIsoMillisecondsZ:
    case dtfIsoMillisecondsTimeZone: lNode = TkzJsonNode::CreateString(TkzDateTime::FormatAs(mValue, mDTFormat)); break;
    // Formats not listed above store a placeholder text instead of raising.
    default: lNode = TkzJsonNode::CreateString(QStringLiteral("[unknown datetime format]")); break;
    }
    put(mKey, lNode);
    return self();
}

IkzJsonPtr TkzJson::SetI(const QString &mKey, qint64 mValue)
{
    put(mKey, TkzJsonNode::CreateInt(mValue));
    return self();
}

IkzJsonPtr TkzJson::SetN(const QString &mKey)
{
    put(mKey, TkzJsonNode::CreateNull());
    return self();
}

IkzJsonPtr TkzJson::SetO(const QString &mKey, const TkzJsonNodePtr &mValue)
{
    // Stores the given node itself, shared with the caller.
    put(mKey, mValue);
    return self();
}

IkzJsonPtr TkzJson::SetS(const QString &mKey, const QString &mValue)
{
    put(mKey, TkzJsonNode::CreateString(mValue));
    return self();
}

QString TkzJson::StrOrDefault(const QString &mKey, const QString &mDefault) const
{
    const TkzJsonNodePtr lNode = member(mKey);
    return isType(lNode, jtString) ? lNode->AsString() : mDefault;
}

bool TkzJson::ToB(const QString &mKey, bool mDefault) const
{
    const TkzJsonNodePtr lNode = lookup(mKey);
    return lNode ? lNode->AsBoolean() : mDefault;
}

TDateTime TkzJson::ToDT(const QString &mKey, TDateTime mDefault) const
{
    const TkzJsonNodePtr lNode = lookup(mKey);
    if (!lNode)
        return mDefault;
    if (lNode->IsType(jtString))
        return TkzDateTime::MySQLDateToDateTime(lNode->AsString());
    if (lNode->IsType(jtDouble))
        return lNode->AsDouble();
    // A node that is found but is neither a string nor a double gives 0, not mDefault.
    return 0;
}

int TkzJson::ToI(const QString &mKey, int mDefault) const
{
    const TkzJsonNodePtr lNode = lookup(mKey);
    return lNode ? int(lNode->AsInteger()) : mDefault;
}

QString TkzJson::ToS(const QString &mKey, const QString &mDefault) const
{
    const TkzJsonNodePtr lNode = lookup(mKey);
    return lNode ? lNode->AsString() : mDefault;
}

// Nests the current node under mParentKey in a new object, for example {"x":1} with "data" gives
// {"data":{"x":1}}. FBaseObj is not updated.
IkzJsonPtr TkzJson::ToParentKey(const QString &mParentKey)
{
    const TkzJsonNodePtr lRoot = TkzJsonNode::CreateObject();
    lRoot->PutPath(mParentKey, FObj);
    FObj = lRoot;
    return self();
}

IkzJsonPtr TkzJson::ToCodeSite(const QString &mCaption)
{
    // Sends the current node to TkzLog under mCaption, indented by 2; the node itself is
    // unchanged.
    TkzLog::Send(mCaption, FObj->AsIndentedJson(2, true));
    return self();
}

// Unlike Navigate, this accepts a member of any type, raises if the member is missing, and does
// not update FBaseObj.
IkzJsonPtr TkzJson::Sub(const QString &mKey)
{
    const TkzJsonNodePtr lNode = member(mKey);
    if (!lNode)
        kzRaise(QStringLiteral("Der Schlüssel \"%1\" ist nicht vorhanden.").arg(mKey));
    FObj = lNode;
    return self();
}

} // namespace kz
