/*
 * Parses JSON text into a tree of TkzJsonNode values and prints such trees back as compact,
 * indented or re-indented text in UTF-16 or UTF-8. TkzJsonNode::Parse strips leading byte order
 * marks, cuts the text at a NUL and runs TkzJsonParser, an iterative parser whose fault codes
 * become one raised message with a byte position. Each node keeps its value in one variant: null,
 * Boolean, 64-bit integer, double, currency in ten-thousandths, inline short or QString string,
 * object or array. The As* readers convert between these kinds, and Get/Put/GetPath/PutPath read
 * and edit objects and arrays. Printing runs TkzJsonWriter over a growing sink that estimateLength
 * sizes up front; scalars made together by the parser or by TkzJsonShape share one allocation.
 */
#include "Common/json/kzjsonnode.h"

#include "Common/base/kzexception.h"

#include <QFile>
#include <QIODevice>
#include <charconv>
#include <cmath>
#include <cstring>
#include <array>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <string>
#include <string_view>
#include <unordered_map>


namespace kz {

namespace {

// Objects with more members than this get a hash index.
constexpr int kIndexThreshold = 8;

// Only '0' to '9' count, with no sign or blanks. An empty view is false, so "a[]" is not read as
// an index.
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
    // Without '[' the segment is a plain name and the result is true. With '[' but no closing ']'
    // at the end, as in "a[1", it is refused. mName holds the whole segment in both cases.
    if (lOpen < 0 || !mSegment.endsWith(QLatin1Char(']'))) {
        mName = mSegment;
        return lOpen < 0;
    }
    // From the first '[' on, the rest must be back-to-back "[digits]" groups. "a[1][2]" gives "a"
    // and {1, 2}, "[0]" gives an empty name and {0}, and "a[1]x]" or "a[-1]" fail.
    mName = mSegment.left(lOpen);
    qsizetype lPos = lOpen;
    while (lPos < mSegment.size()) {
        if (mSegment.at(lPos) != QLatin1Char('['))
            return false;
        const qsizetype lClose = mSegment.indexOf(QLatin1Char(']'), lPos);
        if (lClose < 0)
            return false;
        const QStringView lNumber = QStringView(mSegment).mid(lPos + 1, lClose - lPos - 1);
        // With at most nine digits toInt cannot overflow, so "[1234567890]" is refused.
        if (!isDigitString(lNumber) || lNumber.size() > 9)
            return false;
        mIndexes.append(lNumber.toInt());
        lPos = lClose + 1;
    }
    return true;
}

// The text of a double into mBuffer (at least 64 bytes); its length.
qsizetype doubleChars(double mValue, char *mBuffer)
{
    // JSON has no NaN or infinity, so non-finite values print as null.
    if (!std::isfinite(mValue)) {
        std::memcpy(mBuffer, "null", 4);
        return 4;
    }
    // Without a format argument to_chars writes the shortest text that reads back to the same
    // double. Writing at most 60 of the 64 bytes leaves room for the ".0" added below.
    const auto lResult = std::to_chars(mBuffer, mBuffer + 60, mValue);
    qsizetype lSize = lResult.ptr - mBuffer;
    // Keep the kind visible: an integral double still reads back as a double.
    if (std::string_view(mBuffer, std::size_t(lSize)).find_first_of(".eE") == std::string_view::npos) {
        // For 3.0, to_chars gives "3" and this becomes "3.0". "0.5" and "1e+20" already show their
        // kind and are kept as they are.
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

// mRaw counts ten-thousandths. The magnitude is taken as unsigned, so the qint64 minimum negates
// without overflow.
QString currencyText(qint64 mRaw)
{
    const bool lNegative = mRaw < 0;
    const quint64 lAbs = lNegative ? quint64(0) - quint64(mRaw) : quint64(mRaw);
    QString lOut = lNegative ? QStringLiteral("-") : QString();
    lOut += QString::number(lAbs / 10000);
    // The fraction is padded to four digits and its trailing zeros are dropped. Raw 15000 gives
    // "1.5", raw 500 gives "0500", then "05", so "0.05". Raw -12345 gives "-1.2345" and raw 10000
    // gives "1".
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
    // At or beyond ±9.2e18 the result saturates to the qint64 limits, which keeps the cast below
    // in range.
    if (lRounded >= 9.2e18 || lRounded <= -9.2e18)
        return lRounded < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return qint64(lRounded);
}

// Truncates toward zero, so 12.9 gives 12 and -12.9 gives -12. It saturates like roundCurrency and
// gives 0 for NaN or infinity.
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

// A leading byte order mark is data inside JSON strings; QString::fromUtf8 would drop it.
QString fromUtf8Keeping(const char *mData, std::size_t mSize)
{
    // Text without a leading mark goes straight to fromUtf8. Otherwise each leading mark becomes
    // one U+FEFF character before the rest is decoded.
    std::string_view lRest(mData, mSize);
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

// The kinds of fault the parser reports. faultText turns each into the message text that Parse
// puts into the exception.
enum TkzParseFault { pfEnd, pfUtf8, pfSurrogate, pfControl, pfEscape, pfTrailing, pfNumber, pfLiteral, pfComment, pfSyntax };

QString faultText(TkzParseFault mFault)
{
    switch (mFault) {
    case pfEnd: return QStringLiteral("unerwartetes Ende des Textes");
    case pfUtf8: return QStringLiteral("ungültige UTF-8-Zeichenfolge");
    case pfSurrogate: return QStringLiteral("ungültiges Surrogatpaar in einer \\u-Escape-Sequenz");
    case pfControl: return QStringLiteral("nicht maskiertes Steuerzeichen in einer Zeichenkette");
    case pfEscape: return QStringLiteral("ungültige Escape-Sequenz");
    case pfTrailing: return QStringLiteral("weitere Zeichen nach dem Ende des JSON-Werts");
    case pfNumber: return QStringLiteral("ungültige Zahl");
    case pfLiteral: return QStringLiteral("ungültiges Wort (erwartet true, false oder null)");
    case pfComment: return QStringLiteral("ungültiger Kommentar");
    case pfSyntax: break;
    }
    return QStringLiteral("Syntaxfehler");
}

// Thrown inside the parser with a byte offset from the start of the text the parser got, which is
// after any stripped marks. Parse catches it and raises the message.
struct TkzParseFailure
{
    TkzParseFault Fault;
    std::size_t Position;
};
// Kept apart from TkzParseFailure so that Parse can report too deep nesting with a message of its
// own.
struct TkzParseTooDeep
{
};

// Bytes inside a string: 0 plain, 1 quote, 2 backslash, 3 control character, 4 above 127.
constexpr std::array<unsigned char, 256> kStringClass = [] {
    // readRaw's fast scan stops at any byte whose class is not 0, and the slow loop then acts on
    // the class.
    std::array<unsigned char, 256> lTable{};
    for (int i = 0; i < 0x20; ++i)
        lTable[std::size_t(i)] = 3;
    lTable['"'] = 1;
    lTable['\\'] = 2;
    for (int i = 0x80; i < 0x100; ++i)
        lTable[std::size_t(i)] = 4;
    return lTable;
}();

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for anything that is not a hex digit of either case, and hex4 turns that into an escape
// fault.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at mAt (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); 0 when it is not one.
int utf8Sequence(const unsigned char *mAt, const unsigned char *mEnd)
{
    // lIn checks the bound before it reads, so a sequence cut off by the end of the text gives 0
    // rather than reading past mEnd.
    const unsigned char c = mAt[0];
    auto lIn = [&](std::ptrdiff_t i, unsigned char lo, unsigned char hi) {
        return mAt + i < mEnd && mAt[i] >= lo && mAt[i] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return lIn(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0)
        return lIn(1, 0xA0, 0xBF) && lIn(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return lIn(1, 0x80, 0xBF) && lIn(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED)
        return lIn(1, 0x80, 0x9F) && lIn(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0)
        return lIn(1, 0x90, 0xBF) && lIn(2, 0x80, 0xBF) && lIn(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return lIn(1, 0x80, 0xBF) && lIn(2, 0x80, 0xBF) && lIn(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4)
        return lIn(1, 0x80, 0x8F) && lIn(2, 0x80, 0xBF) && lIn(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

void appendUtf8(std::string &mOut, char32_t mCode)
{
    if (mCode < 0x80) {
        mOut += char(mCode);
    } else if (mCode < 0x800) {
        mOut += char(0xC0 | (mCode >> 6));
        mOut += char(0x80 | (mCode & 0x3F));
    } else if (mCode < 0x10000) {
        mOut += char(0xE0 | (mCode >> 12));
        mOut += char(0x80 | ((mCode >> 6) & 0x3F));
        mOut += char(0x80 | (mCode & 0x3F));
    } else {
        mOut += char(0xF0 | (mCode >> 18));
        mOut += char(0x80 | ((mCode >> 12) & 0x3F));
        mOut += char(0x80 | ((mCode >> 6) & 0x3F));
        mOut += char(0x80 | (mCode & 0x3F));
    }
}

// Well-formed UTF-8 into UTF-16 (room for mSize units); the number of units.
std::size_t decodeUtf8(const char *mText, std::size_t mSize, char16_t *mOut)
{
    // No checks are made here. The bytes have passed utf8Sequence in readRaw or were written by
    // appendUtf8, so the lead byte alone gives the length.
    const auto *p = reinterpret_cast<const unsigned char *>(mText);
    const auto *lEnd = p + mSize;
    char16_t *q = mOut;
    while (p < lEnd) {
        const unsigned char c = *p;
        char32_t lCode;
        if (c < 0x80) {
            lCode = c;
            p += 1;
        } else if (c < 0xE0) {
            lCode = char32_t(c & 0x1F) << 6 | (p[1] & 0x3F);
            p += 2;
        } else if (c < 0xF0) {
            lCode = char32_t(c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            p += 3;
        } else {
            lCode = char32_t(c & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            p += 4;
        }
        // Code points above U+FFFF become a surrogate pair: U+1F600 gives 0xD83D and then 0xDE00.
        if (lCode >= 0x10000) {
            *q++ = char16_t(0xD800 + ((lCode - 0x10000) >> 10));
            *q++ = char16_t(0xDC00 + ((lCode - 0x10000) & 0x3FF));
        } else {
            *q++ = char16_t(lCode);
        }
    }
    return std::size_t(q - mOut);
}

// strtod in the C locale (the process locale may use a decimal comma).
double strtodC(const char *mBegin, const char *mEnd)
{
    // The C locale object is made once and kept for the whole process. strtod_l needs a
    // NUL-terminated string, so the range is copied first.
    static const locale_t kC = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string lCopy(mBegin, std::size_t(mEnd - mBegin));
    return strtod_l(lCopy.c_str(), nullptr, kC);
}

// Transparent hash and equality let FNames, keyed by std::string, be searched with a string_view.
// No std::string is built for a lookup that finds its name.
struct TkzKeyHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view mKey) const { return std::hash<std::string_view>{}(mKey); }
};
struct TkzKeyEqual
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// One node in a block of nodes allocated together (the array form of make_shared wants a
// copy constructor; blocks are never copied).
struct TkzNodeSlot
{
    TkzJsonNode Node;
    TkzNodeSlot() = default;
    TkzNodeSlot(const TkzNodeSlot &) {}
};

// Objects with more members than this check repeated names through a hash.
constexpr std::size_t kParseSeenThreshold = 16;

} // namespace

// One pass over the UTF-8 bytes, without recursion (deep input cannot exhaust the stack).
// Member names are interned: one QString per distinct name and parse. Children are
// collected on a shared stack and moved into exactly sized vectors when their container closes.
class TkzJsonParser
{
public:
    TkzJsonParser(const char *mBegin, const char *mEnd, bool mLenient)
        : FBegin(mBegin), FPos(mBegin), FEnd(mEnd), FLenient(mLenient)
    {
    }

    // Each round of the outer loop reads one value. An opening bracket pushes a frame and, for an
    // object, reads the first member name, then starts over. An empty container or a scalar
    // becomes lItem. The inner loop hands lItem to the innermost frame. After a comma it goes back
    // for the next value. After the matching closer it closes that frame and repeats with the
    // finished container as lItem. lKey holds the name of the member being read; a frame keeps its
    // own name meanwhile, and close gives it back.
    TkzJsonNodePtr Run()
    {
        skipBlank();
        std::vector<TkzFrame> lStack;
        QString lKey;
        for (;;) {
            TkzPending lItem;
            if (FPos == FEnd)
                fail(pfEnd, FPos);
            const char c = *FPos;
            if (c == '{' || c == '[') {
                // At most MaxDepth containers can be open at once; opening one more throws
                // TkzParseTooDeep.
                if (int(lStack.size()) >= TkzJsonNode::MaxDepth)
                    throw TkzParseTooDeep{};
                ++FPos;
                const bool lObject = c == '{';
                lStack.push_back(TkzFrame{lObject, FItems.size(), std::move(lKey), {}});
                skipBlank();
                // "{}" or "[]" closes at once. close also puts the container's own member name
                // back into lKey.
                if (FPos < FEnd && *FPos == (lObject ? '}' : ']')) {
                    ++FPos;
                    lItem.Container = close(lStack, lKey);
                } else {
                    if (lObject)
                        readMemberName(lKey);
                    continue;
                }
            } else {
                readScalar(lItem.Scalar);
            }
            for (;;) {
                // An empty stack means the root value is complete, and only blanks (and comments
                // when lenient) may follow. A broken comment after the root is reported as
                // trailing text.
                if (lStack.empty()) {
                    try {
                        skipBlank();
                    } catch (const TkzParseFailure &) {
                        fail(pfTrailing, FPos);
                    }
                    if (FPos != FEnd)
                        trailing(FPos);
                    // A scalar root gets a node of its own instead of a slot in a shared block.
                    return lItem.Container ? std::move(lItem.Container)
                                           : std::make_shared<TkzJsonNode>(std::move(lItem.Scalar));
                }
                TkzFrame &lTop = lStack.back();
                // Array elements carry no key, so only an object child takes lKey.
                if (lTop.Object)
                    lItem.Key = std::move(lKey);
                attach(lTop, std::move(lItem));
                skipBlank();
                if (FPos == FEnd)
                    fail(pfEnd, FPos);
                // After a comma an object reads the next member name, and an array goes back to
                // the outer loop for its next value. A trailing comma, as in "[1,]", then meets
                // ']' as a value and fails there with a syntax fault.
                if (*FPos == ',') {
                    ++FPos;
                    skipBlank();
                    if (lTop.Object)
                        readMemberName(lKey);
                    break;
                }
                // Anything but the matching closer, for example ']' inside an object, is reported
                // through unexpected.
                if (*FPos != (lTop.Object ? '}' : ']'))
                    unexpected(FPos);
                ++FPos;
                // lItem was moved into its frame, so it is reset before it carries the container
                // that was just closed.
                lItem = TkzPending{};
                lItem.Container = close(lStack, lKey);
            }
        }
    }

private:
    // Start is the index in FItems of this frame's first child, so the children of all open
    // containers sit in FItems in nesting order. Seen maps interned name data to an FItems index
    // and exists only for large objects.
    struct TkzFrame
    {
        bool Object;
        std::size_t Start;
        QString Key; // the name under which this container goes into its parent
        std::unique_ptr<std::unordered_map<const void *, std::size_t>> Seen;
    };
    // A child on its way into its container: containers have their own node; the scalars of
    // one container share one block (one allocation, freed with the last of them).
    struct TkzPending
    {
        // Stays empty for array elements.
        QString Key;
        TkzJsonNode Scalar;
        TkzJsonNodePtr Container;
    };
    // Begin and End bound the raw bytes between the quotes. Ascii stays true only when no byte
    // above 127 and no escape for U+0080 or above was met.
    struct TkzRawString
    {
        const char *Begin;
        const char *End;
        bool Ascii;
        bool Escaped; // decoded text in FScratch
    };

    // The position is counted from FBegin, the first byte the parser got.
    [[noreturn]] void fail(TkzParseFault mFault, const char *mAt) const
    {
        throw TkzParseFailure{mFault, std::size_t(mAt - FBegin)};
    }

    // Skips only JSON whitespace: space, LF, CR and tab. In strict mode a '/' stops the skip and
    // is later reported as an unexpected character.
    void skipBlank()
    {
        for (;;) {
            while (FPos < FEnd && (*FPos == ' ' || *FPos == '\n' || *FPos == '\r' || *FPos == '\t'))
                ++FPos;
            if (!FLenient || FPos == FEnd || *FPos != '/')
                return;
            const char *lStart = FPos++;
            if (FPos == FEnd)
                fail(pfComment, lStart);
            if (*FPos == '/') {
                while (FPos < FEnd && *FPos != '\n' && *FPos != '\r')
                    ++FPos;
                if (FPos < FEnd)
                    ++FPos;
            } else if (*FPos == '*') {
                ++FPos;
                for (;;) {
                    if (FPos >= FEnd)
                        fail(pfComment, lStart);
                    if (*FPos == '*' && FPos + 1 < FEnd && FPos[1] == '/') {
                        FPos += 2;
                        break;
                    }
                    ++FPos;
                }
            } else {
                // A '/' followed by anything other than '/' or '*' is a comment fault at that
                // second character.
                fail(pfComment, FPos);
            }
        }
    }

    // What stands at mAt where it does not belong: a malformed token reports its own fault.
    [[noreturn]] void unexpected(const char *mAt)
    {
        // Reads the token that stands out of place so that a malformed token reports its own
        // fault. In "[1 true]" the word reads fine and gives a syntax fault at 't'. In "[1 tru]"
        // readLiteral first reports an invalid word.
        FPos = mAt;
        if (FPos == FEnd)
            fail(pfEnd, FPos);
        switch (*FPos) {
        case '{':
        case '}':
        case '[':
        case ']':
        case ':':
        case ',': fail(pfSyntax, mAt);
        case '"': readRaw(); fail(pfSyntax, mAt);
        case 't':
        case 'f':
        case 'n': readLiteral(); fail(pfSyntax, mAt);
        default:
            if (*FPos == '-' || isDigit(*FPos)) {
                TkzJsonNode lIgnored;
                readNumber(lIgnored);
                fail(pfSyntax, mAt);
            }
            // Any other character, such as an unquoted letter, counts as an invalid word.
            fail(pfLiteral, mAt);
        }
    }

    // Text after the root value: a fault inside the following token's characters (bad UTF-8,
    // surrogate, control character, escape) passes through. Every other outcome becomes a
    // trailing-text fault at the token's start, so "{} x" reports trailing text at 'x'.
    [[noreturn]] void trailing(const char *mAt)
    {
        try {
            unexpected(mAt);
        } catch (const TkzParseFailure &e) {
            if (e.Fault == pfUtf8 || e.Fault == pfSurrogate || e.Fault == pfControl || e.Fault == pfEscape)
                throw;
        }
        fail(pfTrailing, mAt);
    }

    // Moves the innermost frame's children out of FItems into a new node with exactly sized
    // storage. Scalar values go into one shared block of TkzNodeSlot, and each child is an
    // aliasing pointer into it, so the block lives until its last scalar is released. For
    // [1,"a",{}] there is one block of two slots and a separate node for {}.
    TkzJsonNodePtr close(std::vector<TkzFrame> &mStack, QString &mKey)
    {
        TkzFrame &lTop = mStack.back();
        const auto lFirst = FItems.begin() + std::ptrdiff_t(lTop.Start);
        const std::size_t lCount = FItems.size() - lTop.Start;
        std::size_t lScalars = 0;
        for (auto i = lFirst; i != FItems.end(); ++i)
            if (!i->Container)
                ++lScalars;
        std::shared_ptr<TkzNodeSlot[]> lBlock;
        if (lScalars > 0)
            lBlock = std::make_shared<TkzNodeSlot[]>(lScalars);
        std::size_t lNext = 0;
        auto lChild = [&](TkzPending &mItem) -> TkzJsonNodePtr {
            if (mItem.Container)
                return std::move(mItem.Container);
            TkzJsonNode *lSlot = &lBlock[lNext++].Node;
            lSlot->FValue = std::move(mItem.Scalar.FValue);
            return TkzJsonNodePtr(lBlock, lSlot);
        };
        auto lNode = std::make_shared<TkzJsonNode>();
        if (lTop.Object) {
            auto &lMembers = lNode->FValue.emplace<TkzJsonNode::TkzObjectData>().Members;
            lMembers.reserve(lCount);
            for (auto i = lFirst; i != FItems.end(); ++i)
                lMembers.emplace_back(std::move(i->Key), lChild(*i));
        } else {
            auto &lElements = lNode->FValue.emplace<std::vector<TkzJsonNodePtr>>();
            lElements.reserve(lCount);
            for (auto i = lFirst; i != FItems.end(); ++i)
                lElements.push_back(lChild(*i));
        }
        // Trims FItems back to where this frame began, so the parent's children are again at the
        // end of the vector.
        FItems.erase(lFirst, FItems.end());
        // The closed container's own name goes back into lKey so that Run attaches it under that
        // name.
        mKey = std::move(lTop.Key);
        mStack.pop_back();
        return lNode;
    }

    // When a member name repeats, the later value replaces the earlier one in place.
    // {"a":1,"b":2,"a":3} therefore keeps a=3 ahead of b.
    void attach(TkzFrame &mTop, TkzPending &&mItem)
    {
        if (!mTop.Object) {
            FItems.push_back(std::move(mItem));
            return;
        }
        // Names are interned: equal names share their data, so a repeat is found by address.
        const void *lId = mItem.Key.constData();
        auto lReplace = [&](TkzPending &mOld) {
            mOld.Scalar = std::move(mItem.Scalar);
            mOld.Container = std::move(mItem.Container);
        };
        // With an index the repeat check is a hash lookup on the name's address. Without one it
        // scans the frame's children so far.
        if (mTop.Seen) {
            const auto lFound = mTop.Seen->find(lId);
            if (lFound != mTop.Seen->end()) {
                lReplace(FItems[lFound->second]);
                return;
            }
            mTop.Seen->emplace(lId, FItems.size());
        } else {
            for (std::size_t i = mTop.Start; i < FItems.size(); ++i)
                if (FItems[i].Key.constData() == lId) {
                    lReplace(FItems[i]);
                    return;
                }
            // At the object's 17th member the index is built from the existing children plus the
            // new one. Every later member and repeat then costs a hash lookup instead of a scan.
            if (FItems.size() - mTop.Start + 1 > kParseSeenThreshold) {
                mTop.Seen = std::make_unique<std::unordered_map<const void *, std::size_t>>();
                for (std::size_t i = mTop.Start; i < FItems.size(); ++i)
                    mTop.Seen->emplace(FItems[i].Key.constData(), i);
                mTop.Seen->emplace(lId, FItems.size());
            }
        }
        FItems.push_back(std::move(mItem));
    }

    // Reads the quoted name and the colon, leaving FPos at the value. A name without quotes, as in
    // "{a:1}", or a missing colon goes to unexpected for its fault.
    void readMemberName(QString &mKey)
    {
        if (FPos == FEnd)
            fail(pfEnd, FPos);
        if (*FPos != '"')
            unexpected(FPos);
        mKey = intern(readRaw());
        skipBlank();
        if (FPos == FEnd)
            fail(pfEnd, FPos);
        if (*FPos != ':')
            unexpected(FPos);
        ++FPos;
        skipBlank();
    }

    // FNames is keyed on the decoded UTF-8 bytes, so every occurrence of one name in a parse
    // yields the same QString. Copies share its character data, which is what attach compares. It
    // must be called before the next readRaw reuses FScratch.
    const QString &intern(const TkzRawString &mRaw)
    {
        const std::string_view lText = mRaw.Escaped ? std::string_view(FScratch)
                                                    : std::string_view(mRaw.Begin, std::size_t(mRaw.End - mRaw.Begin));
        auto lFound = FNames.find(lText);
        if (lFound == FNames.end()) {
            // Names with only ASCII take the Latin-1 conversion, which gives the same text. Others
            // keep any leading byte order mark as data.
            QString lName = mRaw.Ascii ? QString::fromLatin1(lText.data(), qsizetype(lText.size()))
                                       : fromUtf8Keeping(lText.data(), lText.size());
            lFound = FNames.emplace(std::string(lText), std::move(lName)).first;
        }
        return lFound->second;
    }

    // FPos at the opening quote; afterwards behind the closing one.
    TkzRawString readRaw()
    {
        // Fast path: a string with no escape, control or non-ASCII byte comes back as a raw range,
        // without copying.
        const char *lBegin = ++FPos;
        const char *q = lBegin;
        while (q < FEnd && kStringClass[static_cast<unsigned char>(*q)] == 0)
            ++q;
        if (q < FEnd && *q == '"') {
            FPos = q + 1;
            return {lBegin, q, true, false};
        }
        // Slow path. FScratch is used only once an escape appears, and lCopied marks the raw bytes
        // not yet copied into it. For the input a\nb" the scratch gets "a" at the backslash, then
        // the decoded line feed, then "b" at the closing quote.
        bool lAscii = true;
        bool lEscaped = false;
        const char *lCopied = lBegin;
        for (;;) {
            if (q >= FEnd)
                fail(pfSyntax, q); // no closing quote
            switch (kStringClass[static_cast<unsigned char>(*q)]) {
            case 0: ++q; break;
            case 1:
                if (lEscaped)
                    FScratch.append(lCopied, q);
                FPos = q + 1;
                return {lBegin, q, lAscii, lEscaped};
            // JSON strings may not hold raw characters below 0x20; they must be escaped.
            case 3: fail(pfControl, q);
            case 4: {
                const int n = utf8Sequence(reinterpret_cast<const unsigned char *>(q),
                                           reinterpret_cast<const unsigned char *>(FEnd));
                if (n == 0)
                    fail(pfUtf8, q);
                lAscii = false;
                q += n;
                break;
            }
            default: // backslash
                if (!lEscaped) {
                    lEscaped = true;
                    FScratch.assign(lBegin, q);
                } else {
                    FScratch.append(lCopied, q);
                }
                q = readEscape(q, lAscii);
                lCopied = q;
                break;
            }
        }
    }

    // Needs exactly four hex digits. Fewer than four characters left is an escape fault.
    int hex4(const char *mAt) const
    {
        if (FEnd - mAt < 4)
            fail(pfEscape, mAt);
        int lValue = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(mAt[i]);
            if (d < 0)
                fail(pfEscape, mAt);
            lValue = lValue * 16 + d;
        }
        return lValue;
    }

    // mAt at a backslash; appends the decoded character to FScratch, gives the position after.
    const char *readEscape(const char *mAt, bool &mAscii)
    {
        if (mAt + 1 >= FEnd)
            fail(pfEscape, mAt);
        switch (mAt[1]) {
        case '"': FScratch += '"'; return mAt + 2;
        case '\\': FScratch += '\\'; return mAt + 2;
        case '/': FScratch += '/'; return mAt + 2;
        case 'b': FScratch += '\b'; return mAt + 2;
        case 'f': FScratch += '\f'; return mAt + 2;
        case 'n': FScratch += '\n'; return mAt + 2;
        case 'r': FScratch += '\r'; return mAt + 2;
        case 't': FScratch += '\t'; return mAt + 2;
        case 'u': break;
        default: fail(pfEscape, mAt);
        }
        char32_t lCode = char32_t(hex4(mAt + 2));
        const char *lNext = mAt + 6;
        if (lCode >= 0xDC00 && lCode <= 0xDFFF)
            fail(pfSurrogate, mAt);
        if (lCode >= 0xD800 && lCode <= 0xDBFF) {
            if (FEnd - lNext < 2 || lNext[0] != '\\' || lNext[1] != 'u')
                fail(pfSurrogate, mAt);
            const char32_t lLow = char32_t(hex4(lNext + 2));
            if (lLow < 0xDC00 || lLow > 0xDFFF)
                fail(pfSurrogate, mAt);
            lCode = 0x10000 + ((lCode - 0xD800) << 10) + (lLow - 0xDC00);
            lNext += 6;
        }
        // Any code point from 0x80 on marks the string as non-ASCII, so intern and readScalar
        // decode it as UTF-8 rather than Latin-1.
        if (lCode >= 0x80)
            mAscii = false;
        appendUtf8(FScratch, lCode);
        return lNext;
    }

    // Checks only the word that the first character selects. unexpected uses it so that a mistyped
    // word such as "nul" reports an invalid word rather than a syntax fault.
    void readLiteral()
    {
        static constexpr std::string_view kWords[] = {"true", "false", "null"};
        for (std::string_view lWord : kWords)
            if (*FPos == lWord[0]) {
                if (std::size_t(FEnd - FPos) < lWord.size() || std::string_view(FPos, lWord.size()) != lWord)
                    fail(pfLiteral, FPos);
                FPos += lWord.size();
                return;
            }
    }

    // Keeps the strict JSON number grammar: an optional minus, then "0" or digits with no leading
    // zero, then an optional fraction and exponent, each needing a digit. "01" reads as 0 and
    // leaves "1" to be reported after it. "1." and a lone "-" are number faults.
    void readNumber(TkzJsonNode &mNode)
    {
        const char *lBegin = FPos;
        const char *q = FPos;
        const bool lNegative = *q == '-';
        if (lNegative)
            ++q;
        if (q >= FEnd || !isDigit(*q))
            fail(pfNumber, q);
        if (*q == '0')
            ++q;
        else
            while (q < FEnd && isDigit(*q))
                ++q;
        const char *lDigitsEnd = q;
        bool lFloat = false;
        if (q < FEnd && *q == '.') {
            ++q;
            if (q >= FEnd || !isDigit(*q))
                fail(pfNumber, q);
            while (q < FEnd && isDigit(*q))
                ++q;
            lFloat = true;
        }
        if (q < FEnd && (*q == 'e' || *q == 'E')) {
            ++q;
            if (q < FEnd && (*q == '+' || *q == '-'))
                ++q;
            if (q >= FEnd || !isDigit(*q))
                fail(pfNumber, q);
            while (q < FEnd && isDigit(*q))
                ++q;
            lFloat = true;
        }
        FPos = q;
        if (!lFloat) {
            // Integers stay integers while they fit 64 bits; beyond that they read as doubles.
            quint64 lValue = 0;
            bool lFits = true;
            // The test stops before lValue*10+digit would pass the quint64 maximum.
            // 18446744073709551615 fits quint64 but not qint64, so it becomes a double. Any longer
            // digit string leaves lFits false and falls through to the double reading below.
            for (const char *d = lBegin + (lNegative ? 1 : 0); d < lDigitsEnd; ++d) {
                const unsigned lDigit = unsigned(*d - '0');
                if (lValue > (std::numeric_limits<quint64>::max() - lDigit) / 10) {
                    lFits = false;
                    break;
                }
                lValue = lValue * 10 + lDigit;
            }
            if (lFits && !lNegative) {
                if (lValue <= quint64(std::numeric_limits<qint64>::max()))
                    mNode.FValue = qint64(lValue);
                else
                    mNode.FValue = double(lValue);
                return;
            }
            // Negative magnitudes up to 2^63 fit: -9223372036854775808 becomes the qint64 minimum,
            // while -9223372036854775809 is read as a double.
            if (lFits && lValue <= quint64(1) << 63) {
                mNode.FValue = qint64(quint64(0) - lValue);
                return;
            }
        }
        double lDouble = 0;
        // from_chars reads independently of the locale. When it reports an error, such as a result
        // out of range, or stops early, strtodC reads the same text. An infinite result is then
        // refused.
        const auto lResult = std::from_chars(lBegin, q, lDouble);
        if (lResult.ec != std::errc() || lResult.ptr != q)
            lDouble = strtodC(lBegin, q);
        if (!std::isfinite(lDouble))
            fail(pfSyntax, lBegin); // the number overflows a double
        mNode.FValue = lDouble;
        return;
    }

    // Reads one string, number or literal at FPos into mNode. For null the node keeps its default
    // null state.
    void readScalar(TkzJsonNode &mNode)
    {
        const char c = *FPos;
        if (c == '"') {
            const TkzRawString lRaw = readRaw();
            const char *lText = lRaw.Escaped ? FScratch.data() : lRaw.Begin;
            const std::size_t lSize = lRaw.Escaped ? FScratch.size() : std::size_t(lRaw.End - lRaw.Begin);
            // The test is on the UTF-8 byte length. A non-ASCII string whose UTF-16 length would
            // fit but whose byte length does not is stored as a QString.
            if (lSize <= std::size_t(TkzJsonNode::TkzShortString::Capacity)) {
                // UTF-16 is never longer than the (checked) UTF-8 it comes from
                char16_t lUnits[TkzJsonNode::TkzShortString::Capacity];
                mNode.setString(lUnits, decodeUtf8(lText, lSize, lUnits));
            } else {
                mNode.FValue.emplace<QString>(lRaw.Ascii ? QString::fromLatin1(lText, qsizetype(lSize))
                                                          : fromUtf8Keeping(lText, lSize));
            }
            return;
        }
        if (c == '-' || isDigit(c)) {
            readNumber(mNode);
            return;
        }
        // Any other word, including a mistyped one, goes to unexpected for a precise fault.
        if (c == 't' && FEnd - FPos >= 4 && std::memcmp(FPos, "true", 4) == 0) {
            FPos += 4;
            mNode.FValue = true;
        } else if (c == 'f' && FEnd - FPos >= 5 && std::memcmp(FPos, "false", 5) == 0) {
            FPos += 5;
            mNode.FValue = false;
        } else if (c == 'n' && FEnd - FPos >= 4 && std::memcmp(FPos, "null", 4) == 0) {
            FPos += 4;
        } else {
            unexpected(FPos);
        }
    }

    // FBegin is used only to turn pointers into byte offsets for fault reports.
    const char *FBegin;
    const char *FPos;
    const char *FEnd;
    bool FLenient;
    // Holds the decoded text of the last escaped string. It is reused from string to string, so
    // callers consume it at once.
    std::string FScratch;
    // Children of all open containers, waiting for close to move them into their node.
    std::vector<TkzPending> FItems;
    // One QString per distinct member name for the whole parse.
    std::unordered_map<std::string, QString, TkzKeyHash, TkzKeyEqual> FNames;
};


// A default-constructed node is null, so CreateNull needs no assignment.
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

// Rounds to ten-thousandths first: 1.5 stores raw 15000.
TkzJsonNodePtr TkzJsonNode::CreateCurrency(double mValue) { return CreateCurrencyRaw(roundCurrency(mValue)); }

// mTenThousandths is stored as it is, with no rounding.
TkzJsonNodePtr TkzJsonNode::CreateCurrencyRaw(qint64 mTenThousandths)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->FValue = TkzCurrencyValue{mTenThousandths};
    return lNode;
}

TkzJsonNodePtr TkzJsonNode::CreateString(const QString &mValue)
{
    auto lNode = std::make_shared<TkzJsonNode>();
    lNode->setString(mValue);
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


// The setters replace whatever the node held, containers included. They act in place, so every
// holder of this node sees the change.
void TkzJsonNode::SetNull() { FValue.emplace<std::monostate>(); }
void TkzJsonNode::SetBoolean(bool mValue) { FValue = mValue; }
void TkzJsonNode::SetInt(qint64 mValue) { FValue = mValue; }
void TkzJsonNode::SetDouble(double mValue) { FValue = mValue; }
void TkzJsonNode::SetCurrency(double mValue) { FValue = TkzCurrencyValue{roundCurrency(mValue)}; }
void TkzJsonNode::SetString(const QString &mValue) { setString(mValue); }
void TkzJsonNode::SetString(QStringView mValue)
{
    setString(reinterpret_cast<const char16_t *>(mValue.utf16()), std::size_t(mValue.size()));
}

// Keeps the first of repeated names: {"a","b","a"} gives a and b, in that order.
TkzJsonShape::TkzJsonShape(const QStringList &mNames)
{
    FNames.reserve(std::size_t(mNames.size()));
    for (const QString &lName : mNames)
        if (IndexOf(lName) < 0)
            FNames.push_back(lName);
}

int TkzJsonShape::IndexOf(const QString &mName) const
{
    for (std::size_t i = 0; i < FNames.size(); ++i)
        if (FNames[i] == mName)
            return int(i);
    return -1;
}

// Builds an object with the shape's names in order. mFill gets each index and the still-null value
// node to fill. All values share one block, which is freed when the last of them is released. An
// empty shape gives {}.
TkzJsonNodePtr TkzJsonShape::Create(const std::function<void(int, TkzJsonNode &)> &mFill) const
{
    auto lNode = TkzJsonNode::CreateObject();
    auto &lMembers = std::get<TkzJsonNode::TkzObjectData>(lNode->FValue).Members;
    if (FNames.empty())
        return lNode;
    const auto lBlock = std::make_shared<TkzNodeSlot[]>(FNames.size());
    lMembers.reserve(FNames.size());
    for (std::size_t i = 0; i < FNames.size(); ++i) {
        TkzJsonNode *lValue = &lBlock[i].Node;
        mFill(int(i), *lValue);
        lMembers.emplace_back(FNames[i], TkzJsonNodePtr(lBlock, lValue));
    }
    return lNode;
}

// With mStrict set, comments are refused. Byte positions in the messages count from after any
// stripped marks.
TkzJsonNodePtr TkzJsonNode::Parse(const QByteArray &mUtf8, bool mStrict)
{
    std::string_view lText(mUtf8.constData(), std::size_t(mUtf8.size()));
    if (lText.size() >= 3 && lText.substr(0, 3) == "\xEF\xBB\xBF")
        lText.remove_prefix(3);
    auto lRaise = [](TkzParseFault mFault, std::size_t mPosition) {
        kzRaise(QStringLiteral("Der JSON-Text ist ungültig: %1 (bei Byte %2).")
                    .arg(faultText(mFault))
                    .arg(qulonglong(mPosition)));
    };
    // A second mark is skipped as well; a broken one is refused.
    if (!lText.empty() && lText[0] == '\xEF') {
        if (lText.substr(0, 3) != "\xEF\xBB\xBF")
            lRaise(pfSyntax, 0);
        lText.remove_prefix(3);
    }
    // No JSON text holds a raw NUL (strings escape it): the document ends before it, and
    // anything from there on is refused.
    const std::size_t lNul = lText.find('\0');
    const std::size_t lWhole = lText.size();
    if (lNul != std::string_view::npos)
        lText = lText.substr(0, lNul);
    TkzJsonNodePtr lRoot;
    try {
        // The parser works on the text before any NUL and is lenient exactly when mStrict is
        // false.
        lRoot = TkzJsonParser(lText.data(), lText.data() + lText.size(), !mStrict).Run();
    } catch (const TkzParseTooDeep &) {
        kzRaise(QStringLiteral("Der JSON-Text ist zu tief verschachtelt (mehr als %1 Ebenen).").arg(MaxDepth));
    } catch (const TkzParseFailure &e) {
        lRaise(e.Fault, e.Position);
    }
    // The NUL is reported only after the part before it has parsed, so a fault in that part comes
    // first. "{}" followed by a NUL and more bytes raises a trailing-text fault at the NUL's
    // position.
    if (lNul != std::string_view::npos && lNul < lWhole)
        lRaise(pfTrailing, lNul);
    return lRoot;
}


// The text goes through UTF-8. A leading U+FEFF character therefore becomes the three-byte mark
// and is stripped like one read from a file.
TkzJsonNodePtr TkzJsonNode::Parse(const QString &mText, bool mStrict) { return Parse(mText.toUtf8(), mStrict); }

// Reads everything from the stream's current position to its end. A null or unreadable stream
// raises.
TkzJsonNodePtr TkzJsonNode::ParseStream(QIODevice *mStream, bool mStrict)
{
    if (!mStream || !mStream->isReadable())
        kzRaise(QStringLiteral("Der JSON-Datenstrom kann nicht gelesen werden."));
    return Parse(mStream->readAll(), mStrict);
}

// Both an open failure and a parse fault raise with the file name in the message.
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

// A view into the node's own storage, valid only while the node keeps this string. Non-strings
// give an empty view.
QStringView TkzJsonNode::AsStringView() const
{
    if (const auto *lShort = std::get_if<TkzShortString>(&FValue))
        return QStringView(lShort->Data, lShort->Size);
    if (const auto *lLong = std::get_if<QString>(&FValue))
        return *lLong;
    return {};
}

// Up to TkzShortString::Capacity units go inline; longer strings are stored as a QString.
void TkzJsonNode::setString(const QString &mValue)
{
    if (mValue.size() <= TkzShortString::Capacity)
        setString(reinterpret_cast<const char16_t *>(mValue.constData()), std::size_t(mValue.size()));
    else
        FValue = mValue;
}

void TkzJsonNode::setString(const char16_t *mUnits, std::size_t mSize)
{
    if (mSize <= std::size_t(TkzShortString::Capacity)) {
        auto &lShort = FValue.emplace<TkzShortString>();
        std::memcpy(lShort.Data, mUnits, mSize * sizeof(char16_t));
        lShort.Size = quint8(mSize);
    } else {
        FValue.emplace<QString>(reinterpret_cast<const QChar *>(mUnits), qsizetype(mSize));
    }
}

// Numbers are true when non-zero. A string is trimmed and is true for "true" in any case or for a
// non-zero number, so "TRUE" and " 2 " are true while "yes", "0.0" and text that is no number are
// false. Null and containers are false.
bool TkzJsonNode::AsBoolean() const
{
    switch (DataType()) {
    case jtBoolean: return std::get<bool>(FValue);
    case jtInt: return std::get<qint64>(FValue) != 0;
    case jtDouble: return std::get<double>(FValue) != 0;
    case jtCurrency: return std::get<TkzCurrencyValue>(FValue).Raw != 0;
    case jtString: {
        const QStringView lText = AsStringView().trimmed();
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
        const QStringView lText = AsStringView().trimmed();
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

// Currency raw 12345 gives 1.2345. A string that is no number, null and containers give 0.
double TkzJsonNode::AsDouble() const
{
    switch (DataType()) {
    case jtBoolean: return std::get<bool>(FValue) ? 1 : 0;
    case jtInt: return double(std::get<qint64>(FValue));
    case jtDouble: return std::get<double>(FValue);
    case jtCurrency: return double(std::get<TkzCurrencyValue>(FValue).Raw) / 10000.0;
    case jtString: {
        bool lOk = false;
        const double lNumber = AsStringView().trimmed().toDouble(&lOk);
        return lOk ? lNumber : 0;
    }
    default: return 0;
    }
}

// An integer scales exactly: 3 gives 30000. Other kinds go through AsDouble and round: the string
// "1.23456" gives 12346.
qint64 TkzJsonNode::AsCurrencyRaw() const
{
    switch (DataType()) {
    case jtCurrency: return std::get<TkzCurrencyValue>(FValue).Raw;
    case jtInt: return std::get<qint64>(FValue) * 10000;
    default: return roundCurrency(AsDouble());
    }
}

double TkzJsonNode::AsCurrency() const { return double(AsCurrencyRaw()) / 10000.0; }

// Scalars use the printers' text: 3.0 gives "3.0" and currency raw 15000 gives "1.5". Null gives
// an empty string, and containers give compact JSON.
QString TkzJsonNode::AsString() const
{
    switch (DataType()) {
    case jtNull: return QString();
    case jtBoolean: return std::get<bool>(FValue) ? QStringLiteral("true") : QStringLiteral("false");
    case jtInt: return QString::number(std::get<qint64>(FValue));
    case jtDouble: return doubleText(std::get<double>(FValue));
    case jtCurrency: return currencyText(std::get<TkzCurrencyValue>(FValue).Raw);
    case jtString:
        if (const auto *lLong = std::get_if<QString>(&FValue))
            return *lLong;
        return AsStringView().toString();
    default: return AsJson();
    }
}

// Scalars and null count as 0.
int TkzJsonNode::Count() const
{
    if (IsType(jtObject))
        return int(std::get<TkzObjectData>(FValue).Members.size());
    if (IsType(jtArray))
        return int(std::get<std::vector<TkzJsonNodePtr>>(FValue).size());
    return 0;
}

// Objects of up to kIndexThreshold members are scanned. Larger ones build a QHash from name to
// position on first lookup, which this const method stores in the object data. Put keeps that
// index current and Remove drops it.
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

// Every keyed write comes through here, so writing a member into a non-object raises.
TkzJsonNode::TkzObjectData &TkzJsonNode::object()
{
    if (!IsType(jtObject))
        kzRaise(QStringLiteral("Werte mit Schlüssel können nur in ein JsonObjekt geschrieben werden."));
    return std::get<TkzObjectData>(FValue);
}

bool TkzJsonNode::Has(const QString &mKey) const { return indexOf(mKey) >= 0; }

// A direct member only, with no path handling. Gives null when the key is missing or the node is
// no object.
TkzJsonNodePtr TkzJsonNode::Get(const QString &mKey) const
{
    const int lIndex = indexOf(mKey);
    return lIndex < 0 ? nullptr : std::get<TkzObjectData>(FValue).Members[std::size_t(lIndex)].second;
}

// An existing key keeps its position and gets the new value; a new key is appended. A null mNode
// stores a null node, so a present key never maps to a null pointer.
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

// The index is dropped because the members after the removed one shift down. The next lookup on a
// large object rebuilds it.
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

// Other kinds get a static empty vector, so callers can loop without testing the type first.
const std::vector<TkzJsonNode::TkzJsonMember> &TkzJsonNode::Members() const
{
    static const std::vector<TkzJsonMember> kNone;
    return IsType(jtObject) ? std::get<TkzObjectData>(FValue).Members : kNone;
}

// Splits at '.', and tries each segment first as a literal member name, so a key stored as "a[0]"
// wins. Otherwise "name[i][j]" picks the member, then array elements. "items[1].id" on
// {"items":[{"id":1},{"id":2}]} gives 2. A missing step or an index out of range gives null, and
// keys that contain '.' cannot be reached.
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
        // A segment such as "[0]", with no name, indexes the current node itself.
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

// Plain segments descend through objects and create missing ones: "a.b" on {} gives
// {"a":{"b":value}}. An indexed segment needs an existing member and array; its last index may
// replace an element or append exactly at the end, so "list[2]" on a two-element list appends. A
// larger index, or a scalar on the way, raises.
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
        // A segment counts as indexed only when it has '[', is not itself an existing member name
        // and parses as name plus indexes.
        const bool lIndexed = lSegment.indexOf(QLatin1Char('[')) >= 0 && !lCurrent->Has(lSegment) &&
                              splitSegment(lSegment, lName, lIndexes);
        if (!lIndexed) {
            if (!lCurrent->IsType(jtObject)) {
                // On the document node itself, the general not-an-object message is raised rather
                // than the path message.
                if (lCurrent == this)
                    object(); // raises: the document itself is no object
                lFail(lSegment);
            }
            if (lLast) {
                lCurrent->Put(lSegment, mNode);
                return;
            }
            TkzJsonNodePtr lNext = lCurrent->Get(lSegment);
            // A missing step is created as an empty object. An existing array passes here, but the
            // next plain segment then raises, and a scalar raises at once.
            if (!lNext) {
                lNext = CreateObject();
                lCurrent->Put(lSegment, lNext);
            } else if (!lNext->IsContainer()) {
                lFail(lSegment);
            }
            // lHold keeps a reference to the node that lCurrent points at while the walk goes on.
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

// Gives null for non-arrays and for any index out of range, negative ones included.
TkzJsonNodePtr TkzJsonNode::At(int mIndex) const
{
    if (!IsType(jtArray))
        return nullptr;
    const auto &lElements = std::get<std::vector<TkzJsonNodePtr>>(FValue);
    if (mIndex < 0 || mIndex >= int(lElements.size()))
        return nullptr;
    return lElements[std::size_t(mIndex)];
}

// Raises on a non-array. A null mNode is appended as a null node.
void TkzJsonNode::Append(const TkzJsonNodePtr &mNode)
{
    if (!IsType(jtArray))
        kzRaise(QStringLiteral("Das Json-Objekt ist kein Array."));
    std::get<std::vector<TkzJsonNodePtr>>(FValue).push_back(mNode ? mNode : CreateNull());
}

// A non-array or a bad index leaves the node unchanged, without raising.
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

// A growing output buffer of UTF-16 (QString) or UTF-8 (QByteArray) code units. Large buffers
// grow by realloc, which moves pages instead of copying; untouched capacity is not resident.
template <typename TStore, typename TChar>
class TkzJsonSink
{
public:
    using Char = TChar;

    // Grows only when fewer than mCount units are left between FPos and FEnd.
    void Need(std::size_t mCount)
    {
        if (std::size_t(FEnd - FPos) < mCount)
            grow(mCount);
    }
    void Put(TChar c)
    {
        Need(1);
        *FPos++ = c;
    }
    // Plain ASCII; the caller has made room.
    void PutAsciiRaw(const char *mText, std::size_t mCount)
    {
        for (std::size_t i = 0; i < mCount; ++i)
            FPos[i] = TChar(static_cast<unsigned char>(mText[i]));
        FPos += mCount;
    }
    void PutAscii(const char *mText, std::size_t mCount)
    {
        Need(mCount);
        PutAsciiRaw(mText, mCount);
    }
    void PutUnits(const TChar *mUnits, std::size_t mCount)
    {
        Need(mCount);
        std::memcpy(FPos, mUnits, mCount * sizeof(TChar));
        FPos += mCount;
    }
    // Room for about mCount units up front, so the text is not copied while it grows.
    void Reserve(std::size_t mCount)
    {
        if (std::size_t(FEnd - FPos) < mCount)
            grow(mCount);
    }
    // FPos is public so that the writers can fill the room made by Need directly.
    TChar *FPos = nullptr;

    // Cuts the store to what was written. It squeezes only when the slack passes an eighth of the
    // size plus 64 units: 1000 written in a capacity of 1300 squeezes, 1000 in 1100 does not.
    TStore Finish()
    {
        FStore.resize(qsizetype(FPos - FBase));
        if (FStore.capacity() - FStore.size() > FStore.size() / 8 + 64)
            FStore.squeeze();
        return std::move(FStore);
    }

private:
    // The capacity at least doubles and leaves 256 units beyond the request. A first request for 5
    // units gets 271, and a full 1000-unit buffer asking for 1 more gets 2000. The pointers are
    // taken again because resize may move the data.
    void grow(std::size_t mCount)
    {
        const std::size_t lUsed = std::size_t(FPos - FBase);
        const std::size_t lCapacity = std::max<std::size_t>(std::size_t(FEnd - FBase) * 2, lUsed + mCount + 256);
        FStore.resize(qsizetype(lCapacity));
        FBase = reinterpret_cast<TChar *>(FStore.data());
        FPos = FBase + lUsed;
        FEnd = FBase + lCapacity;
    }
    TStore FStore;
    TChar *FBase = nullptr;
    TChar *FEnd = nullptr;
};

using TkzUtf16Sink = TkzJsonSink<QString, char16_t>;
using TkzUtf8Sink = TkzJsonSink<QByteArray, char>;

// ASCII characters a string can take as they are.
constexpr std::array<bool, 128> kPlainAscii = [] {
    // Printable ASCII from 0x20 up to 0x7F, without the quote and the backslash. DEL is taken as
    // it is.
    std::array<bool, 128> lTable{};
    for (int i = 0x20; i < 0x80; ++i)
        lTable[std::size_t(i)] = true;
    lTable['"'] = false;
    lTable['\\'] = false;
    return lTable;
}();

// Whether four UTF-16 units (one 64-bit load) are all printable ASCII other than '"' and '\\'.
inline bool plainQuad(const char16_t *mUnits)
{
    // The first mask rejects any unit of 0x80 or more. Subtracting 0x20 from each 16-bit lane sets
    // that lane's high bit only for values below 0x20. XOR with a lane-wise quote or backslash
    // turns a matching unit into zero, which lHasZero detects.
    std::uint64_t v;
    std::memcpy(&v, mUnits, sizeof v);
    constexpr std::uint64_t kOnes = 0x0001000100010001ULL;
    constexpr std::uint64_t kHigh = 0x8000800080008000ULL;
    auto lHasZero = [](std::uint64_t x) { return ((x - kOnes) & ~x & kHigh) != 0; };
    if (v & 0xFF80FF80FF80FF80ULL)
        return false;
    if (((v - kOnes * 0x20) & ~v & kHigh) != 0)
        return false; // a control character
    return !lHasZero(v ^ (kOnes * '"')) && !lHasZero(v ^ (kOnes * '\\'));
}

// Writes without checking room; putString has already called Need(12).
void putUnit(TkzUtf16Sink &mOut, char32_t mCode)
{
    if (mCode >= 0x10000) {
        *mOut.FPos++ = char16_t(0xD800 + ((mCode - 0x10000) >> 10));
        *mOut.FPos++ = char16_t(0xDC00 + ((mCode - 0x10000) & 0x3FF));
    } else {
        *mOut.FPos++ = char16_t(mCode);
    }
}

// A run of characters that need no escape.
void putRun(TkzUtf16Sink &mOut, const char16_t *mText, std::size_t mCount) { mOut.PutUnits(mText, mCount); }

template <typename TSink>
void putString(TSink &mOut, QStringView mText, bool mEscape)
{
    static const char kHex[] = "0123456789abcdef";
    auto lUnicode = [&mOut](char16_t u) {
        const char lEscape[6] = {'\\', 'u', kHex[(u >> 12) & 0xF], kHex[(u >> 8) & 0xF], kHex[(u >> 4) & 0xF],
                                 kHex[u & 0xF]};
        mOut.PutAsciiRaw(lEscape, 6);
    };
    const char16_t *lData = reinterpret_cast<const char16_t *>(mText.constData());
    const std::size_t lSize = std::size_t(mText.size());
    mOut.Put('"');
    std::size_t i = 0;
    while (i < lSize) {
        std::size_t lEnd = i;
        while (lEnd + 4 <= lSize && plainQuad(lData + lEnd))
            lEnd += 4;
        while (lEnd < lSize) {
            const char16_t c = lData[lEnd];
            if (c < 0x80 ? !kPlainAscii[c] : (mEscape || QChar::isSurrogate(c)))
                break;
            ++lEnd;
        }
        if (lEnd > i)
            putRun(mOut, lData + i, lEnd - i);
        if (lEnd == lSize)
            break;
        i = lEnd;
        const char16_t u = lData[i++];
        mOut.Need(12);
        switch (u) {
        case '"': mOut.PutAsciiRaw("\\\"", 2); break;
        case '\\': mOut.PutAsciiRaw("\\\\", 2); break;
        case '\b': mOut.PutAsciiRaw("\\b", 2); break;
        case '\f': mOut.PutAsciiRaw("\\f", 2); break;
        case '\n': mOut.PutAsciiRaw("\\n", 2); break;
        case '\r': mOut.PutAsciiRaw("\\r", 2); break;
        case '\t': mOut.PutAsciiRaw("\\t", 2); break;
        default:
            if (u < 0x20) {
                lUnicode(u);
            } else if (QChar::isHighSurrogate(u) && i < lSize && QChar::isLowSurrogate(lData[i])) {
                // a pair stays as it is, or becomes two escapes
                if (mEscape) {
                    lUnicode(u);
                    lUnicode(lData[i]);
                } else {
                    putUnit(mOut, QChar::surrogateToUcs4(u, lData[i]));
                }
                ++i;
            } else {
                // an escaped character, or a lone surrogate half kept as an escape rather than lost
                lUnicode(u);
            }
        }
    }
    mOut.Put('"');
}

// The UTF-8 form in one pass: room for the worst case (six bytes per unit) is made first.
void putString(TkzUtf8Sink &mOut, QStringView mText, bool mEscape)
{
    static const char kHex[] = "0123456789abcdef";
    const char16_t *lData = reinterpret_cast<const char16_t *>(mText.utf16());
    const std::size_t lSize = std::size_t(mText.size());
    mOut.Need(lSize * 6 + 2);
    char *p = mOut.FPos;
    auto lUnicode = [&p](char16_t u) {
        p[0] = '\\';
        p[1] = 'u';
        p[2] = kHex[(u >> 12) & 0xF];
        p[3] = kHex[(u >> 8) & 0xF];
        p[4] = kHex[(u >> 4) & 0xF];
        p[5] = kHex[u & 0xF];
        p += 6;
    };
    *p++ = '"';
    for (std::size_t i = 0; i < lSize; ++i) {
        while (i + 4 <= lSize && plainQuad(lData + i)) {
            p[0] = char(lData[i]);
            p[1] = char(lData[i + 1]);
            p[2] = char(lData[i + 2]);
            p[3] = char(lData[i + 3]);
            p += 4;
            i += 4;
        }
        if (i == lSize)
            break;
        const char16_t c = lData[i];
        if (c < 0x80) {
            if (kPlainAscii[c]) {
                *p++ = char(c);
                continue;
            }
            p[0] = '\\';
            switch (c) {
            case '"': p[1] = '"'; p += 2; break;
            case '\\': p[1] = '\\'; p += 2; break;
            case '\b': p[1] = 'b'; p += 2; break;
            case '\f': p[1] = 'f'; p += 2; break;
            case '\n': p[1] = 'n'; p += 2; break;
            case '\r': p[1] = 'r'; p += 2; break;
            case '\t': p[1] = 't'; p += 2; break;
            default: lUnicode(c);
            }
        } else if (mEscape) {
            lUnicode(c);
        } else if (c < 0x800) {
            // Without escaping, a unit below 0x800 takes two bytes: "é" (U+00E9) becomes two
            // bytes.
            p[0] = char(0xC0 | (c >> 6));
            p[1] = char(0x80 | (c & 0x3F));
            p += 2;
        } else if (!QChar::isSurrogate(c)) {
            p[0] = char(0xE0 | (c >> 12));
            p[1] = char(0x80 | ((c >> 6) & 0x3F));
            p[2] = char(0x80 | (c & 0x3F));
            p += 3;
        } else if (QChar::isHighSurrogate(c) && i + 1 < lSize && QChar::isLowSurrogate(lData[i + 1])) {
            const char32_t lCode = QChar::surrogateToUcs4(c, lData[++i]);
            p[0] = char(0xF0 | (lCode >> 18));
            p[1] = char(0x80 | ((lCode >> 12) & 0x3F));
            p[2] = char(0x80 | ((lCode >> 6) & 0x3F));
            p[3] = char(0x80 | (lCode & 0x3F));
            p += 4;
        } else {
            lUnicode(c); // a lone surrogate half is kept as an escape rather than lost
        }
    }
    *p++ = '"';
    mOut.FPos = p;
}

// Gives the same text as currencyText without building a QString. Fraction digits go out from the
// thousandths down and stop once the rest is zero: raw 10500 gives "1.05" and raw -12345 gives
// "-1.2345".
qsizetype currencyChars(qint64 mRaw, char *mBuffer)
{
    const bool lNegative = mRaw < 0;
    const quint64 lAbs = lNegative ? quint64(0) - quint64(mRaw) : quint64(mRaw);
    char *p = mBuffer;
    if (lNegative)
        *p++ = '-';
    p = std::to_chars(p, mBuffer + 40, lAbs / 10000).ptr;
    quint64 lFraction = lAbs % 10000;
    if (lFraction != 0) {
        *p++ = '.';
        for (quint64 lDivisor = 1000; lFraction != 0; lDivisor /= 10) {
            *p++ = char('0' + lFraction / lDivisor);
            lFraction %= lDivisor;
        }
    }
    return p - mBuffer;
}

// Compact writes no blanks. Indented puts CR LF and indentation before each member, element and
// closer, and ": " after names. Formatted is indented but also opens a line inside empty
// containers.
enum TkzLayout { lyCompact, lyIndented, lyFormatted };

template <typename TSink>
class TkzJsonWriter
{
public:
    using Char = typename TSink::Char;

    TkzJsonWriter(TSink &mOut, bool mEscape, TkzLayout mLayout, std::basic_string<Char> mUnit)
        : FOut(mOut), FEscape(mEscape), FLayout(mLayout), FUnit(std::move(mUnit))
    {
    }

    // Recurses over the tree, and mLevel sets the indentation depth. With unit "  " the indented
    // layout writes {"a":[1]} as "{", CR LF, two spaces, "\"a\": [", CR LF, four spaces, "1", CR
    // LF, two spaces, "]", CR LF, "}".
    void Write(const TkzJsonNode &mNode, int mLevel)
    {
        switch (mNode.DataType()) {
        case jtObject: {
            const auto &lMembers = mNode.Members();
            FOut.Put('{');
            if (lMembers.empty()) {
                emptyBody(mLevel);
                FOut.Put('}');
                break;
            }
            bool lFirst = true;
            for (const auto &lMember : lMembers) {
                if (!lFirst)
                    FOut.Put(',');
                lFirst = false;
                if (FLayout != lyCompact)
                    lineBreak(mLevel + 1);
                putString(FOut, QStringView(lMember.first), FEscape);
                if (FLayout != lyCompact)
                    FOut.PutAscii(": ", 2);
                else
                    FOut.Put(':');
                Write(*lMember.second, mLevel + 1);
            }
            if (FLayout != lyCompact)
                lineBreak(mLevel);
            FOut.Put('}');
            break;
        }
        case jtArray: {
            const auto &lElements = mNode.Elements();
            FOut.Put('[');
            if (lElements.empty()) {
                emptyBody(mLevel);
                FOut.Put(']');
                break;
            }
            bool lFirst = true;
            for (const auto &lElement : lElements) {
                if (!lFirst)
                    FOut.Put(',');
                lFirst = false;
                if (FLayout != lyCompact)
                    lineBreak(mLevel + 1);
                Write(*lElement, mLevel + 1);
            }
            if (FLayout != lyCompact)
                lineBreak(mLevel);
            FOut.Put(']');
            break;
        }
        case jtString: putString(FOut, mNode.AsStringView(), FEscape); break;
        default: {
            char lDigits[64];
            FOut.PutAscii(lDigits, std::size_t(scalarChars(mNode, lDigits)));
        }
        }
    }

    // Fills at most 64 bytes; an integer needs at most 20. Kinds with no scalar text give length
    // 0.
    static qsizetype scalarChars(const TkzJsonNode &mNode, char *mBuffer)
    {
        switch (mNode.DataType()) {
        case jtNull: std::memcpy(mBuffer, "null", 4); return 4;
        case jtBoolean:
            if (mNode.AsBoolean()) {
                std::memcpy(mBuffer, "true", 4);
                return 4;
            }
            std::memcpy(mBuffer, "false", 5);
            return 5;
        case jtInt: return std::to_chars(mBuffer, mBuffer + 24, mNode.AsInteger()).ptr - mBuffer;
        case jtDouble: return doubleChars(mNode.AsDouble(), mBuffer);
        case jtCurrency: return currencyChars(mNode.AsCurrencyRaw(), mBuffer);
        default: return 0;
        }
    }

private:
    // FIndent caches the unit repeated for the deepest level so far, so each break copies a prefix
    // of it.
    void lineBreak(int mDepth)
    {
        const std::size_t lWidth = FUnit.size() * std::size_t(mDepth);
        while (FIndent.size() < lWidth)
            FIndent += FUnit;
        FOut.Need(2 + lWidth);
        FOut.PutAsciiRaw("\r\n", 2);
        std::memcpy(FOut.FPos, FIndent.data(), lWidth * sizeof(Char));
        FOut.FPos += lWidth;
    }
    // The re-indenting layout opens a line inside an empty container too.
    void emptyBody(int mLevel)
    {
        // With unit "  " at level 0, an empty object prints as "{", CR LF, two spaces, "}".
        if (FLayout != lyFormatted)
            return;
        lineBreak(mLevel + 1);
        const std::size_t lWidth = FUnit.size() * std::size_t(mLevel);
        FOut.PutUnits(FIndent.data(), lWidth);
    }

    TSink &FOut;
    bool FEscape;
    TkzLayout FLayout;
    std::basic_string<Char> FUnit;
    std::basic_string<Char> FIndent;
};

// About the length of the rendering: exact for the structure, the texts counted without escapes.
std::size_t estimateLength(const TkzJsonNode &mNode, TkzLayout mLayout, std::size_t mUnit, std::size_t mLevel)
{
    // Each member adds its break, quotes, colon and comma (4) and its name. Strings are counted
    // without escapes, doubles as 12 and other scalars as 6, so the estimate can fall short, and
    // the sink then grows.
    const std::size_t lBreak = mLayout == lyCompact ? 0 : 2 + mUnit * (mLevel + 1);
    switch (mNode.DataType()) {
    case jtObject: {
        std::size_t lLength = 2 + lBreak;
        for (const auto &lMember : mNode.Members())
            lLength += lBreak + 4 + std::size_t(lMember.first.size()) +
                       estimateLength(*lMember.second, mLayout, mUnit, mLevel + 1);
        return lLength;
    }
    case jtArray: {
        std::size_t lLength = 2 + lBreak;
        for (const auto &lElement : mNode.Elements())
            lLength += lBreak + 1 + estimateLength(*lElement, mLayout, mUnit, mLevel + 1);
        return lLength;
    }
    case jtString: return 2 + std::size_t(mNode.AsStringView().size());
    case jtDouble: return 12;
    default: return 6;
    }
}

template <typename TSink>
auto render(const TkzJsonNode &mNode, bool mEscape, TkzLayout mLayout, std::basic_string<typename TSink::Char> mUnit)
{
    TSink lOut;
    // Only containers are estimated, with 64 units to spare; scalars start from an empty sink.
    if (mNode.IsContainer())
        lOut.Reserve(estimateLength(mNode, mLayout, mUnit.size(), 0) + 64);
    TkzJsonWriter<TSink>(lOut, mEscape, mLayout, std::move(mUnit)).Write(mNode, 0);
    return lOut.Finish();
}

} // namespace

QString TkzJsonNode::AsJson(bool mEscape) const { return render<TkzUtf16Sink>(*this, mEscape, lyCompact, {}); }

QByteArray TkzJsonNode::AsJsonUtf8(bool mEscape) const
{
    return render<TkzUtf8Sink>(*this, mEscape, lyCompact, {});
}

// A negative mIndent counts as 0, which gives line breaks without indentation.
QString TkzJsonNode::AsIndentedJson(int mIndent, bool mEscape) const
{
    return render<TkzUtf16Sink>(*this, mEscape, lyIndented, std::u16string(std::size_t(qMax(0, mIndent)), u' '));
}

// The indent text is used as it is for each level, and empty containers get a line of their own.
QString TkzJsonNode::AsFormattedJson(const QString &mIndent, bool mEscape) const
{
    return render<TkzUtf16Sink>(*this, mEscape, lyFormatted,
                                std::u16string(reinterpret_cast<const char16_t *>(mIndent.constData()),
                                               std::size_t(mIndent.size())));
}

// The same layout in UTF-8, with the indent text converted to UTF-8 first.
QByteArray TkzJsonNode::AsFormattedJsonUtf8(const QString &mIndent, bool mEscape) const
{
    const QByteArray lIndent = mIndent.toUtf8();
    return render<TkzUtf8Sink>(*this, mEscape, lyFormatted, std::string(lIndent.constData(), std::size_t(lIndent.size())));
}


// A deep copy in which every node is allocated on its own, so the copy shares no slot blocks with
// the original. Its objects have no hash index until a large lookup builds one.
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
    case jtString:
        if (const auto *lShort = std::get_if<TkzShortString>(&FValue))
            lCopy->FValue = *lShort;
        else
            lCopy->FValue = std::get<QString>(FValue);
        break;
    }
    return lCopy;
}

} // namespace kz
