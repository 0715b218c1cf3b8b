#include "Common/json/kzjsonnode.h"

#include "Common/base/kzexception.h"

#include <QFile>
#include <QIODevice>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace kz {

namespace {

// Objects with more members than this get a hash index.
constexpr int kIndexThreshold = 8;

bool isDigitString(QStringView mText)
{
    if (mText.isEmpty())
        return false;
    for (QChar c : mText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "name[1][2]" -> name "name", indexes {1, 2}; false when the brackets are malformed.
bool splitSegment(const QString &mSegment, QString &mName, QList<int> &mIndexes)
{
    mIndexes.clear();
    const qsizetype lOpen = mSegment.indexOf(QLatin1Char('['));
    if (lOpen < 0 || !mSegment.endsWith(QLatin1Char(']'))) {
        mName = mSegment;
        return lOpen < 0;
    }
    mName = mSegment.left(lOpen);
    qsizetype lPos = lOpen;
    while (lPos < mSegment.size()) {
        if (mSegment.at(lPos) != QLatin1Char('['))
            return false;
        const qsizetype lClose = mSegment.indexOf(QLatin1Char(']'), lPos);
        if (lClose < 0)
            return false;
        const QStringView lNumber = QStringView(mSegment).mid(lPos + 1, lClose - lPos - 1);
        if (!isDigitString(lNumber) || lNumber.size() > 9)
            return false;
        mIndexes.append(lNumber.toInt());
        lPos = lClose + 1;
    }
    return true;
}

void appendEscaped(QString &mOut, const QString &mText, bool mEscape)
{
    static const char kHex[] = "0123456789abcdef";
    auto lUnicode = [&mOut](char16_t u) {
        mOut += QLatin1String("\\u");
        mOut += QLatin1Char(kHex[(u >> 12) & 0xF]);
        mOut += QLatin1Char(kHex[(u >> 8) & 0xF]);
        mOut += QLatin1Char(kHex[(u >> 4) & 0xF]);
        mOut += QLatin1Char(kHex[u & 0xF]);
    };
    mOut += QLatin1Char('"');
    const QChar *lData = mText.constData();
    const qsizetype lSize = mText.size();
    for (qsizetype i = 0; i < lSize; ++i) {
        // a run of characters that need no escape goes in at once
        qsizetype lEnd = i;
        while (lEnd < lSize) {
            const char16_t c = lData[lEnd].unicode();
            if (c < 0x20 || c == '"' || c == '\\' || (c > 127 && (mEscape || QChar::isSurrogate(c))))
                break;
            ++lEnd;
        }
        if (lEnd > i) {
            mOut.append(lData + i, lEnd - i);
            i = lEnd - 1;
            continue;
        }
        const char16_t u = lData[i].unicode();
        switch (u) {
        case '"': mOut += QLatin1String("\\\""); break;
        case '\\': mOut += QLatin1String("\\\\"); break;
        case '\b': mOut += QLatin1String("\\b"); break;
        case '\f': mOut += QLatin1String("\\f"); break;
        case '\n': mOut += QLatin1String("\\n"); break;
        case '\r': mOut += QLatin1String("\\r"); break;
        case '\t': mOut += QLatin1String("\\t"); break;
        default:
            if (u < 0x20 || (mEscape && u > 127)) {
                lUnicode(u);
            } else if (QChar::isSurrogate(u)) {
                // A pair stays as it is; a lone half is kept as an escape rather than lost.
                const bool lPair = QChar::isHighSurrogate(u) && i + 1 < lSize && lData[i + 1].isLowSurrogate();
                if (lPair) {
                    mOut += lData[i];
                    mOut += lData[++i];
                } else {
                    lUnicode(u);
                }
            } else {
                mOut += lData[i];
            }
        }
    }
    mOut += QLatin1Char('"');
}

// The text of a double into mBuffer (at least 64 bytes); its length.
qsizetype doubleChars(double mValue, char *mBuffer)
{
    if (!std::isfinite(mValue)) {
        std::memcpy(mBuffer, "null", 4);
        return 4;
    }
    const auto lResult = std::to_chars(mBuffer, mBuffer + 60, mValue);
    qsizetype lSize = lResult.ptr - mBuffer;
    // Keep the kind visible: an integral double still reads back as a double.
    if (std::string_view(mBuffer, std::size_t(lSize)).find_first_of(".eE") == std::string_view::npos) {
        mBuffer[lSize++] = '.';
        mBuffer[lSize++] = '0';
    }
    return lSize;
}

QString doubleText(double mValue)
{
    char lBuffer[64];
    const qsizetype lSize = doubleChars(mValue, lBuffer);
    return QString::fromLatin1(lBuffer, lSize);
}

QString currencyText(qint64 mRaw)
{
    const bool lNegative = mRaw < 0;
    const quint64 lAbs = lNegative ? quint64(0) - quint64(mRaw) : quint64(mRaw);
    QString lOut = lNegative ? QStringLiteral("-") : QString();
    lOut += QString::number(lAbs / 10000);
    quint64 lFraction = lAbs % 10000;
    if (lFraction != 0) {
        QString lDigits = QString::number(lFraction).rightJustified(4, QLatin1Char('0'));
        while (lDigits.endsWith(QLatin1Char('0')))
            lDigits.chop(1);
        lOut += QLatin1Char('.') + lDigits;
    }
    return lOut;
}

qint64 roundCurrency(double mValue)
{
    const double lScaled = mValue * 10000.0;
    if (!std::isfinite(lScaled))
        return 0;
    const double lRounded = lScaled < 0 ? -std::floor(-lScaled + 0.5) : std::floor(lScaled + 0.5);
    if (lRounded >= 9.2e18 || lRounded <= -9.2e18)
        return lRounded < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return qint64(lRounded);
}

qint64 truncateDouble(double mValue)
{
    if (!std::isfinite(mValue))
        return 0;
    if (mValue >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (mValue <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(mValue);
}

// QString::fromUtf8 drops a leading byte order mark; inside JSON strings it is data.
QString fromUtf8Keeping(const std::string &mText)
{
    std::string_view lRest(mText);
    if (lRest.substr(0, 3) != "\xEF\xBB\xBF")
        return QString::fromUtf8(lRest.data(), qsizetype(lRest.size()));
    QString lOut;
    while (lRest.size() >= 3 && lRest.substr(0, 3) == "\xEF\xBB\xBF") {
        lOut += QChar(0xFEFF);
        lRest.remove_prefix(3);
    }
    lOut += QString::fromUtf8(lRest.data(), qsizetype(lRest.size()));
    return lOut;
}

QString parseErrorText(const std::string &mWhat)
{
    auto lHas = [&mWhat](const char *mPart) { return mWhat.find(mPart) != std::string::npos; };
    if (lHas("unexpected end of input"))
        return QStringLiteral("unerwartetes Ende des Textes");
    if (lHas("UTF-8"))
        return QStringLiteral("ungültige UTF-8-Zeichenfolge");
    if (lHas("surrogate"))
        return QStringLiteral("ungültiges Surrogatpaar in einer \\u-Escape-Sequenz");
    if (lHas("control character"))
        return QStringLiteral("nicht maskiertes Steuerzeichen in einer Zeichenkette");
    if (lHas("backslash") || lHas("hex digits"))
        return QStringLiteral("ungültige Escape-Sequenz");
    if (lHas("expected end of input"))
        return QStringLiteral("weitere Zeichen nach dem Ende des JSON-Werts");
    if (lHas("invalid number"))
        return QStringLiteral("ungültige Zahl");
    if (lHas("invalid literal"))
        return QStringLiteral("ungültiges Wort (erwartet true, false oder null)");
    if (lHas("comment"))
        return QStringLiteral("ungültiger Kommentar");
    return QStringLiteral("Syntaxfehler");
}

} // namespace

// Builds the tree from the parser's events without recursion, so deep input cannot
// exhaust the stack; nesting beyond MaxDepth stops the parse.
class TkzJsonBuilder
{
public:
    using number_integer_t = std::int64_t;
    using number_unsigned_t = std::uint64_t;
    using number_float_t = double;
    using string_t = std::string;
    using binary_t = std::vector<std::uint8_t>;

    TkzJsonNodePtr FRoot;
    std::vector<TkzJsonNode *> FStack;
    std::vector<TkzJsonNodePtr> FOwners;
    QString FKey;
    bool FTooDeep = false;
    bool FFailed = false;
    std::size_t FErrorPosition = 0;
    std::string FErrorWhat;

    bool add(TkzJsonNodePtr mNode)
    {
        if (FStack.empty()) {
            FRoot = std::move(mNode);
            return true;
        }
        TkzJsonNode *lTop = FStack.back();
        if (lTop->IsType(jtArray))
            std::get<std::vector<TkzJsonNodePtr>>(lTop->FValue).push_back(std::move(mNode));
        else
            lTop->Put(FKey, mNode);
        return true;
    }
    bool open(TkzJsonNodePtr mNode)
    {
        if (int(FStack.size()) >= TkzJsonNode::MaxDepth) {
            FTooDeep = true;
            return false;
        }
        TkzJsonNode *lRaw = mNode.get();
        add(std::move(mNode));
        FStack.push_back(lRaw);
        return true;
    }

    bool null() { return add(TkzJsonNode::CreateNull()); }
    bool boolean(bool val) { return add(TkzJsonNode::CreateBoolean(val)); }
    bool number_integer(number_integer_t val) { return add(TkzJsonNode::CreateInt(val)); }
    bool number_unsigned(number_unsigned_t val)
    {
        if (val <= number_unsigned_t(std::numeric_limits<qint64>::max()))
            return add(TkzJsonNode::CreateInt(qint64(val)));
        return add(TkzJsonNode::CreateDouble(double(val)));
    }
    bool number_float(number_float_t val, const string_t &) { return add(TkzJsonNode::CreateDouble(val)); }
    bool string(string_t &val)
    {
        return add(TkzJsonNode::CreateString(fromUtf8Keeping(val)));
    }
    bool binary(binary_t &) { return false; }
    bool start_object(std::size_t) { return open(TkzJsonNode::CreateObject()); }
    bool key(string_t &val)
    {
        FKey = fromUtf8Keeping(val);
        return true;
    }
    bool end_object()
    {
        FStack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(TkzJsonNode::CreateArray()); }
    bool end_array()
    {
        FStack.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string &, const nlohmann::detail::exception &ex)
    {
        FFailed = true;
        FErrorPosition = position;
        FErrorWhat = ex.what();
        return false;
    }
};

TkzJsonNodePtr TkzJsonNode::CreateNull() { return std::make_shared<TkzJsonNode>(); }

TkzJsonNodePtr TkzJsonNode::CreateBoolean(bool mValue)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue = mValue;
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateInt(qint64 mValue)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue = mValue;
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateDouble(double mValue)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue = mValue;
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateCurrency(double mValue) { return CreateCurrencyRaw(roundCurrency(mValue)); }

TkzJsonNodePtr TkzJsonNode::CreateCurrencyRaw(qint64 mTenThousandths)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue = TkzCurrencyValue{mTenThousandths};
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateString(const QString &mValue)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue = mValue;
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateObject()
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue.emplace<TkzObjectData>();
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateArray()
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue.emplace<std::vector<TkzJsonNodePtr>>();
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::Parse(const QByteArray &mUtf8, bool mStrict)
{
    std::string_view lText(mUtf8.constData(), std::size_t(mUtf8.size()));
    if (lText.size() >= 3 && lText.substr(0, 3) == "\xEF\xBB\xBF")
        lText.remove_prefix(3);
    // The lexer takes a NUL byte for the end of the input: what follows would go unread.
    // No JSON text holds a raw NUL (strings escape it), so the document ends before it.
    const std::size_t lNul = lText.find('\0');
    const std::string_view lWhole = lText;
    if (lNul != std::string_view::npos)
        lText = lText.substr(0, lNul);
    TkzJsonBuilder lBuilder;
    bool lOk = false;
    try {
        lOk = nlohmann::json::sax_parse(lText.begin(), lText.end(), &lBuilder, nlohmann::json::input_format_t::json,
                                        true, !mStrict);
    } catch (const std::exception &e) {
        lBuilder.FFailed = true;
        lBuilder.FErrorWhat = e.what();
    }
    if (lBuilder.FTooDeep)
        kzRaise(QStringLiteral("Der JSON-Text ist zu tief verschachtelt (mehr als %1 Ebenen).").arg(MaxDepth));
    if (!lOk || lBuilder.FFailed || !lBuilder.FRoot)
        kzRaise(QStringLiteral("Der JSON-Text ist ungültig: %1 (bei Byte %2).")
                    .arg(parseErrorText(lBuilder.FErrorWhat))
                    .arg(qulonglong(lBuilder.FErrorPosition)));
    if (lNul != std::string_view::npos && lNul < lWhole.size())
        kzRaise(QStringLiteral("Der JSON-Text ist ungültig: %1 (bei Byte %2).")
                    .arg(parseErrorText("expected end of input"))
                    .arg(qulonglong(lNul)));
    return lBuilder.FRoot;
}

TkzJsonNodePtr TkzJsonNode::Parse(const QString &mText, bool mStrict) { return Parse(mText.toUtf8(), mStrict); }

TkzJsonNodePtr TkzJsonNode::ParseStream(QIODevice *mStream, bool mStrict)
{
    if (!mStream || !mStream->isReadable())
        kzRaise(QStringLiteral("Der JSON-Datenstrom kann nicht gelesen werden."));
    return Parse(mStream->readAll(), mStrict);
}

TkzJsonNodePtr TkzJsonNode::ParseFile(const QString &mFilename, bool mStrict)
{
    QFile lFile(mFilename);
    if (!lFile.open(QIODevice::ReadOnly))
        kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht geöffnet werden: %2").arg(mFilename, lFile.errorString()));
    try {
        return Parse(lFile.readAll(), mStrict);
    } catch (const EkzException &e) {
        kzRaise(QStringLiteral("Datei \"%1\": %2").arg(mFilename, e.message()));
    }
}

TkzJsonType TkzJsonNode::DataType() const { return TkzJsonType(FValue.index()); }

bool TkzJsonNode::AsBoolean() const
{
    switch (DataType()) {
    case jtBoolean: return std::get<bool>(FValue);
    case jtInt: return std::get<qint64>(FValue) != 0;
    case jtDouble: return std::get<double>(FValue) != 0;
    case jtCurrency: return std::get<TkzCurrencyValue>(FValue).Raw != 0;
    case jtString: {
        const QString lText = std::get<QString>(FValue).trimmed();
        if (lText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool lOk = false;
        const double lNumber = lText.toDouble(&lOk);
        return lOk && lNumber != 0;
    }
    default: return false;
    }
}

qint64 TkzJsonNode::AsInteger() const
{
    switch (DataType()) {
    case jtBoolean: return std::get<bool>(FValue) ? 1 : 0;
    case jtInt: return std::get<qint64>(FValue);
    case jtDouble: return truncateDouble(std::get<double>(FValue));
    case jtCurrency: return std::get<TkzCurrencyValue>(FValue).Raw / 10000;
    case jtString: {
        const QString lText = std::get<QString>(FValue).trimmed();
        bool lOk = false;
        const qint64 lInt = lText.toLongLong(&lOk);
        if (lOk)
            return lInt;
        const double lNumber = lText.toDouble(&lOk);
        return lOk ? truncateDouble(lNumber) : 0;
    }
    default: return 0;
    }
}

double TkzJsonNode::AsDouble() const
{
    switch (DataType()) {
    case jtBoolean: return std::get<bool>(FValue) ? 1 : 0;
    case jtInt: return double(std::get<qint64>(FValue));
    case jtDouble: return std::get<double>(FValue);
    case jtCurrency: return double(std::get<TkzCurrencyValue>(FValue).Raw) / 10000.0;
    case jtString: {
        bool lOk = false;
        const double lNumber = std::get<QString>(FValue).trimmed().toDouble(&lOk);
        return lOk ? lNumber : 0;
    }
    default: return 0;
    }
}

qint64 TkzJsonNode::AsCurrencyRaw() const
{
    switch (DataType()) {
    case jtCurrency: return std::get<TkzCurrencyValue>(FValue).Raw;
    case jtInt: return std::get<qint64>(FValue) * 10000;
    default: return roundCurrency(AsDouble());
    }
}

double TkzJsonNode::AsCurrency() const { return double(AsCurrencyRaw()) / 10000.0; }

QString TkzJsonNode::AsString() const
{
    switch (DataType()) {
    case jtNull: return QString();
    case jtBoolean: return std::get<bool>(FValue) ? QStringLiteral("true") : QStringLiteral("false");
    case jtInt: return QString::number(std::get<qint64>(FValue));
    case jtDouble: return doubleText(std::get<double>(FValue));
    case jtCurrency: return currencyText(std::get<TkzCurrencyValue>(FValue).Raw);
    case jtString: return std::get<QString>(FValue);
    default: return AsJson();
    }
}

int TkzJsonNode::Count() const
{
    if (IsType(jtObject))
        return int(std::get<TkzObjectData>(FValue).Members.size());
    if (IsType(jtArray))
        return int(std::get<std::vector<TkzJsonNodePtr>>(FValue).size());
    return 0;
}

int TkzJsonNode::indexOf(const QString &mKey) const
{
    if (!IsType(jtObject))
        return -1;
    const TkzObjectData &lData = std::get<TkzObjectData>(FValue);
    const int lCount = int(lData.Members.size());
    if (lCount <= kIndexThreshold) {
        for (int i = 0; i < lCount; ++i)
            if (lData.Members[std::size_t(i)].first == mKey)
                return i;
        return -1;
    }
    if (!lData.Index) {
        lData.Index = std::make_unique<QHash<QString, int>>();
        lData.Index->reserve(lCount);
        for (int i = 0; i < lCount; ++i)
            lData.Index->insert(lData.Members[std::size_t(i)].first, i);
    }
    return lData.Index->value(mKey, -1);
}

TkzJsonNode::TkzObjectData &TkzJsonNode::object()
{
    if (!IsType(jtObject))
        kzRaise(QStringLiteral("Werte mit Schlüssel können nur in ein JsonObjekt geschrieben werden."));
    return std::get<TkzObjectData>(FValue);
}

bool TkzJsonNode::Has(const QString &mKey) const { return indexOf(mKey) >= 0; }

TkzJsonNodePtr TkzJsonNode::Get(const QString &mKey) const
{
    const int lIndex = indexOf(mKey);
    return lIndex < 0 ? nullptr : std::get<TkzObjectData>(FValue).Members[std::size_t(lIndex)].second;
}

void TkzJsonNode::Put(const QString &mKey, const TkzJsonNodePtr &mNode)
{
    TkzObjectData &lData = object();
    const TkzJsonNodePtr lNode = mNode ? mNode : CreateNull();
    const int lIndex = indexOf(mKey);
    if (lIndex >= 0) {
        lData.Members[std::size_t(lIndex)].second = lNode;
        return;
    }
    lData.Members.emplace_back(mKey, lNode);
    if (lData.Index)
        lData.Index->insert(mKey, int(lData.Members.size()) - 1);
}

bool TkzJsonNode::Remove(const QString &mKey)
{
    const int lIndex = indexOf(mKey);
    if (lIndex < 0)
        return false;
    TkzObjectData &lData = std::get<TkzObjectData>(FValue);
    lData.Members.erase(lData.Members.begin() + lIndex);
    lData.Index.reset();
    return true;
}

QStringList TkzJsonNode::Keys() const
{
    QStringList lKeys;
    if (IsType(jtObject))
        for (const auto &lMember : std::get<TkzObjectData>(FValue).Members)
            lKeys.append(lMember.first);
    return lKeys;
}

const std::vector<TkzJsonNode::TkzJsonMember> &TkzJsonNode::Members() const
{
    static const std::vector<TkzJsonMember> kNone;
    return IsType(jtObject) ? std::get<TkzObjectData>(FValue).Members : kNone;
}

TkzJsonNodePtr TkzJsonNode::GetPath(const QString &mPath) const
{
    TkzJsonNodePtr lNode;
    const TkzJsonNode *lCurrent = this;
    const QStringList lSegments = mPath.split(QLatin1Char('.'));
    for (const QString &lSegment : lSegments) {
        if (!lCurrent)
            return nullptr;
        if (TkzJsonNodePtr lLiteral = lCurrent->Get(lSegment)) {
            lNode = lLiteral;
            lCurrent = lNode.get();
            continue;
        }
        QString lName;
        QList<int> lIndexes;
        if (lSegment.indexOf(QLatin1Char('[')) < 0 || !splitSegment(lSegment, lName, lIndexes))
            return nullptr;
        if (!lName.isEmpty()) {
            lNode = lCurrent->Get(lName);
            lCurrent = lNode.get();
        }
        for (int lIndex : lIndexes) {
            if (!lCurrent)
                return nullptr;
            lNode = lCurrent->At(lIndex);
            lCurrent = lNode.get();
        }
    }
    if (lCurrent == this)
        return nullptr; // an empty path names no member
    return lNode;
}

void TkzJsonNode::PutPath(const QString &mPath, const TkzJsonNodePtr &mNode)
{
    const QStringList lSegments = mPath.split(QLatin1Char('.'));
    TkzJsonNode *lCurrent = this;
    TkzJsonNodePtr lHold;
    auto lFail = [&mPath](const QString &mPart) {
        kzRaise(QStringLiteral("Der Pfad \"%1\" kann nicht gesetzt werden: \"%2\" ist kein JsonObjekt.")
                    .arg(mPath, mPart));
    };
    for (qsizetype s = 0; s < lSegments.size(); ++s) {
        const QString &lSegment = lSegments.at(s);
        const bool lLast = s == lSegments.size() - 1;
        QString lName;
        QList<int> lIndexes;
        const bool lIndexed = lSegment.indexOf(QLatin1Char('[')) >= 0 && !lCurrent->Has(lSegment) &&
                              splitSegment(lSegment, lName, lIndexes);
        if (!lIndexed) {
            if (!lCurrent->IsType(jtObject)) {
                if (lCurrent == this)
                    object(); // raises: the document itself is no object
                lFail(lSegment);
            }
            if (lLast) {
                lCurrent->Put(lSegment, mNode);
                return;
            }
            TkzJsonNodePtr lNext = lCurrent->Get(lSegment);
            if (!lNext) {
                lNext = CreateObject();
                lCurrent->Put(lSegment, lNext);
            } else if (!lNext->IsContainer()) {
                lFail(lSegment);
            }
            lHold = lNext;
            lCurrent = lHold.get();
            continue;
        }
        if (!lName.isEmpty()) {
            TkzJsonNodePtr lNext = lCurrent->Get(lName);
            if (!lNext)
                lFail(lName);
            lHold = lNext;
            lCurrent = lHold.get();
        }
        for (qsizetype i = 0; i < lIndexes.size(); ++i) {
            if (!lCurrent->IsType(jtArray))
                lFail(lSegment);
            auto &lElements = std::get<std::vector<TkzJsonNodePtr>>(lCurrent->FValue);
            const int lIndex = lIndexes.at(i);
            const bool lEnd = lLast && i == lIndexes.size() - 1;
            if (lEnd) {
                const TkzJsonNodePtr lNode = mNode ? mNode : CreateNull();
                if (lIndex < int(lElements.size()))
                    lElements[std::size_t(lIndex)] = lNode;
                else if (lIndex == int(lElements.size()))
                    lElements.push_back(lNode);
                else
                    lFail(lSegment);
                return;
            }
            if (lIndex >= int(lElements.size()))
                lFail(lSegment);
            lHold = lElements[std::size_t(lIndex)];
            lCurrent = lHold.get();
        }
        if (lLast)
            return;
    }
}

TkzJsonNodePtr TkzJsonNode::At(int mIndex) const
{
    if (!IsType(jtArray))
        return nullptr;
    const auto &lElements = std::get<std::vector<TkzJsonNodePtr>>(FValue);
    if (mIndex < 0 || mIndex >= int(lElements.size()))
        return nullptr;
    return lElements[std::size_t(mIndex)];
}

void TkzJsonNode::Append(const TkzJsonNodePtr &mNode)
{
    if (!IsType(jtArray))
        kzRaise(QStringLiteral("Das Json-Objekt ist kein Array."));
    std::get<std::vector<TkzJsonNodePtr>>(FValue).push_back(mNode ? mNode : CreateNull());
}

void TkzJsonNode::RemoveAt(int mIndex)
{
    if (!IsType(jtArray))
        return;
    auto &lElements = std::get<std::vector<TkzJsonNodePtr>>(FValue);
    if (mIndex >= 0 && mIndex < int(lElements.size()))
        lElements.erase(lElements.begin() + mIndex);
}

const std::vector<TkzJsonNodePtr> &TkzJsonNode::Elements() const
{
    static const std::vector<TkzJsonNodePtr> kNone;
    return IsType(jtArray) ? std::get<std::vector<TkzJsonNodePtr>>(FValue) : kNone;
}

namespace {

void renderNode(QString &mOut, const TkzJsonNode &mNode, bool mEscape, int mIndent, int mLevel)
{
    const bool lPretty = mIndent >= 0;
    auto lBreak = [&](int mDepth) {
        mOut += QLatin1String("\r\n");
        mOut.resize(mOut.size() + qsizetype(mIndent) * mDepth, QLatin1Char(' '));
    };
    switch (mNode.DataType()) {
    case jtObject: {
        const auto &lMembers = mNode.Members();
        mOut += QLatin1Char('{');
        bool lFirst = true;
        for (const auto &lMember : lMembers) {
            if (!lFirst)
                mOut += QLatin1Char(',');
            lFirst = false;
            if (lPretty)
                lBreak(mLevel + 1);
            appendEscaped(mOut, lMember.first, mEscape);
            mOut += lPretty ? QLatin1String(": ") : QLatin1String(":");
            renderNode(mOut, *lMember.second, mEscape, mIndent, mLevel + 1);
        }
        if (lPretty && !lMembers.empty())
            lBreak(mLevel);
        mOut += QLatin1Char('}');
        break;
    }
    case jtArray: {
        const auto &lElements = mNode.Elements();
        mOut += QLatin1Char('[');
        bool lFirst = true;
        for (const auto &lElement : lElements) {
            if (!lFirst)
                mOut += QLatin1Char(',');
            lFirst = false;
            if (lPretty)
                lBreak(mLevel + 1);
            renderNode(mOut, *lElement, mEscape, mIndent, mLevel + 1);
        }
        if (lPretty && !lElements.empty())
            lBreak(mLevel);
        mOut += QLatin1Char(']');
        break;
    }
    case jtString: appendEscaped(mOut, mNode.AsString(), mEscape); break;
    case jtNull: mOut += QLatin1String("null"); break;
    case jtInt: {
        char lDigits[24];
        const auto r = std::to_chars(lDigits, lDigits + sizeof lDigits, mNode.AsInteger());
        mOut += QLatin1String(lDigits, r.ptr - lDigits);
        break;
    }
    case jtDouble: {
        char lDigits[64];
        mOut += QLatin1String(lDigits, doubleChars(mNode.AsDouble(), lDigits));
        break;
    }
    default: mOut += mNode.AsString(); break;
    }
}

} // namespace

QString TkzJsonNode::AsJson(bool mEscape) const
{
    QString lOut;
    renderNode(lOut, *this, mEscape, -1, 0);
    return lOut;
}

QByteArray TkzJsonNode::AsJsonUtf8(bool mEscape) const { return AsJson(mEscape).toUtf8(); }

QString TkzJsonNode::AsIndentedJson(int mIndent, bool mEscape) const
{
    QString lOut;
    renderNode(lOut, *this, mEscape, qMax(0, mIndent), 0);
    return lOut;
}

TkzJsonNodePtr TkzJsonNode::Clone() const
{
    auto lCopy = std::make_shared<TkzJsonNode>();
    switch (DataType()) {
    case jtObject: {
        lCopy->FValue.emplace<TkzObjectData>();
        auto &lMembers = std::get<TkzObjectData>(lCopy->FValue).Members;
        for (const auto &lMember : Members())
            lMembers.emplace_back(lMember.first, lMember.second->Clone());
        break;
    }
    case jtArray: {
        lCopy->FValue.emplace<std::vector<TkzJsonNodePtr>>();
        auto &lElements = std::get<std::vector<TkzJsonNodePtr>>(lCopy->FValue);
        for (const auto &lElement : Elements())
            lElements.push_back(lElement->Clone());
        break;
    }
    case jtNull: break;
    case jtBoolean: lCopy->FValue = std::get<bool>(FValue); break;
    case jtDouble: lCopy->FValue = std::get<double>(FValue); break;
    case jtCurrency: lCopy->FValue = std::get<TkzCurrencyValue>(FValue); break;
    case jtInt: lCopy->FValue = std::get<qint64>(FValue); break;
    case jtString: lCopy->FValue = std::get<QString>(FValue); break;
    }
    return lCopy;
}

} // namespace kz
