#include "Common/strings/kzstr.h"

#include "Common/base/kzformat.h"
#include "Common/encode/kztextfile.h"

#include <QHash>

namespace kz {

// Only a-z shift by 32 to A-Z; every other character, such as 'ä', is returned unchanged.
QChar kzUpperAZ(QChar mChar)
{
    ushort u = mChar.unicode();
    return (u >= 'a' && u <= 'z') ? QChar(u - 32) : mChar;
}

QChar kzLowerAZ(QChar mChar)
{
    ushort u = mChar.unicode();
    return (u >= 'A' && u <= 'Z') ? QChar(u + 32) : mChar;
}

QString kzUpperAZ(const QString &mText)
{
    QString lOut = mText;
    for (QChar &c : lOut)
        c = kzUpperAZ(c);
    return lOut;
}

// The result is built from the raw characters into its own buffer; a null input stays null instead
// of becoming an empty string.
QString kzDeepCopy(const QString &mText)
{
    if (mText.isNull())
        return QString();
    return QString(mText.constData(), mText.size());
}

QString kzLowerAZ(const QString &mText)
{
    QString lOut = mText;
    for (QChar &c : lOut)
        c = kzLowerAZ(c);
    return lOut;
}

namespace {

// With mCi the characters are compared after A-Z folding, so 'a' matches 'A' but 'ä' does not
// match 'Ä'.
inline bool sameChar(QChar a, QChar b, bool mCi)
{
    return a == b || (mCi && kzUpperAZ(a) == kzUpperAZ(b));
}

// A position outside the text, or one that leaves too little room for mSearch, gives false instead
// of indexing out of range. StripRight relies on this when mSearch is longer than the text, since
// the position is then negative.
inline bool matchAt(const QString &mText, qsizetype mPos, const QString &mSearch, bool mCi)
{
    if (mPos < 0 || mPos + mSearch.size() > mText.size())
        return false;
    for (qsizetype k = 0; k < mSearch.size(); ++k)
        if (!sameChar(mText[mPos + k], mSearch[k], mCi))
            return false;
    return true;
}

} // namespace

// The length test makes the prefix match in matchAt a whole-text comparison.
bool kzSameTextAZ(const QString &mA, const QString &mB)
{
    return mA.size() == mB.size() && matchAt(mA, 0, mB, true);
}

// An empty search gives -1, not a match at mFrom. Case-sensitive searches use QString::indexOf.
// Otherwise each start position is tried in turn, e.g. "xAbc" with "ab" gives 1.
qsizetype kzIndexOfAZ(const QString &mText, const QString &mSearch, qsizetype mFrom, bool mCaseInsensitive)
{
    if (mSearch.isEmpty())
        return -1;
    if (mFrom < 0)
        mFrom = 0;
    if (!mCaseInsensitive)
        return mText.indexOf(mSearch, mFrom);
    for (qsizetype p = mFrom; p + mSearch.size() <= mText.size(); ++p)
        if (matchAt(mText, p, mSearch, true))
            return p;
    return -1;
}

// mFrom is the last start position to try. A negative value or one past lMax starts from the end:
// "abcab" with "ab" has lMax 3 and matches at 3.
qsizetype kzLastIndexOfAZ(const QString &mText, const QString &mSearch, qsizetype mFrom, bool mCaseInsensitive)
{
    if (mSearch.isEmpty() || mSearch.size() > mText.size())
        return -1;
    qsizetype lMax = mText.size() - mSearch.size();
    if (mFrom < 0 || mFrom > lMax)
        mFrom = lMax;
    for (qsizetype p = mFrom; p >= 0; --p)
        if (matchAt(mText, p, mSearch, mCaseInsensitive))
            return p;
    return -1;
}

// Empty pieces are kept: "a,,b" with "," gives "a", "" and "b", and a trailing delimiter gives a
// trailing empty piece. An empty delimiter returns the whole text as one piece.
QStringList kzSplitPieces(const QString &mText, const QString &mDelim)
{
    QStringList lOut;
    if (mText.isEmpty())
        return lOut;
    if (mDelim.isEmpty()) {
        lOut << mText;
        return lOut;
    }
    qsizetype lStart = 0;
    for (;;) {
        qsizetype p = mText.indexOf(mDelim, lStart);
        if (p < 0)
            break;
        lOut << mText.mid(lStart, p - lStart);
        lStart = p + mDelim.size();
    }
    lOut << mText.mid(lStart);
    return lOut;
}

namespace {

// Built once, on first use. It maps accented letters to ASCII, some of them to two letters.
// Translate1 drops any character that is not in the table and not plain ASCII.
const QHash<char16_t, QString> &translateTable()
{
    static const QHash<char16_t, QString> lTable = [] {
        QHash<char16_t, QString> t;
        auto put = [&t](const char16_t *mChars, const char *mTo) {
            for (const char16_t *c = mChars; *c; ++c)
                t.insert(*c, QString::fromLatin1(mTo));
        };
        put(u"ÀÁÂÃÅ", "A");
        put(u"Ä", "Ae");
        put(u"Æ", "AE");
        put(u"Ç", "C");
        put(u"Ð", "D");
        put(u"ÈÉÊ", "E");
        put(u"Ë", "Ee");
        put(u"ÌÍÎ", "I");
        put(u"Ï", "Ie");
        put(u"Ñ", "N");
        put(u"ÒÓÔÕØ", "O");
        put(u"Ö", "Oe");
        put(u"Š", "S");
        put(u"ÙÚÛ", "U");
        put(u"Ü", "Ue");
        put(u"ÝŸ", "Y");
        put(u"Ž", "Z");
        put(u"ß", "ss");
        put(u"àáâãå", "a");
        put(u"äæ", "ae");
        put(u"ç", "c");
        put(u"èéê", "e");
        put(u"ë", "ee");
        put(u"ìíî", "i");
        put(u"ï", "ie");
        put(u"ñ", "n");
        put(u"òóôõø", "o");
        put(u"öœŒ", "oe");
        put(u"š", "s");
        put(u"ùúû", "u");
        put(u"ü", "ue");
        put(u"ý", "y");
        put(u"ÿ", "ye");
        put(u"ž", "z");
        return t;
    }();
    return lTable;
}

// Used by Capitalize when no delimiter set is given.
const QString &defaultCapitalizeDelims()
{
    static const QString lDelims = QStringLiteral(" ,.;:\t\n\r");
    return lDelims;
}

class TkzStr : public IkzStr, public std::enable_shared_from_this<TkzStr>
{
public:
    explicit TkzStr(const QString &mString) : FStr(mString) {}

    // With mDelimAlways the delimiter is added even when either side is empty. Otherwise an empty
    // holder takes mString as it is, and an empty mString changes nothing. In the remaining case a
    // trailing delimiter on the held text and a leading one on mString are both removed, ignoring
    // case, so exactly one remains: "a," + ",b" with "," gives "a,b".
    IkzStrPtr Append(const QString &mString, const QString &mDelim, bool mDelimAlways) override
    {
        if (mDelimAlways)
            FStr = FStr + mDelim + mString;
        else if (FStr.isEmpty())
            FStr = mString;
        else if (!mString.isEmpty()) {
            StripRight(mDelim, true);
            FStr += mDelim + kzStr(mString)->StripLeft(mDelim, true)->AsString();
        }
        return self();
    }

    QString AsString() const override { return FStr; }

    // Lowercases A-Z first, then uppercases the first character and each one after a delimiter:
    // "hELLO wORLD" becomes "Hello World".
    IkzStrPtr Capitalize(const QString &mDelims) override
    {
        if (FStr.isEmpty())
            return self();
        const QString &lDelims = mDelims.isEmpty() ? defaultCapitalizeDelims() : mDelims;
        FStr = kzLowerAZ(FStr);
        FStr[0] = kzUpperAZ(FStr[0]);
        for (qsizetype i = 1; i < FStr.size(); ++i)
            if (lDelims.contains(FStr[i - 1]))
                FStr[i] = kzUpperAZ(FStr[i]);
        return self();
    }

    // Counts non-overlapping matches: "aaa" holds "aa" once.
    int CountStr(const QString &mSearch) const override
    {
        if (mSearch.isEmpty())
            return 0;
        int n = 0;
        qsizetype p = 0;
        while ((p = FStr.indexOf(mSearch, p)) >= 0) {
            ++n;
            p += mSearch.size();
        }
        return n;
    }

    // Keeps the text after the first mStart; FromCi below keeps it from that character on.
    IkzStrPtr FromC(QChar mStart, bool mCi) override
    {
        int p = ScanC(mStart, 1, mCi);
        if (p > 0)
            FStr = FStr.mid(p);
        return self();
    }

    IkzStrPtr FromCi(QChar mStart, bool mCi) override
    {
        int p = ScanC(mStart, 1, mCi);
        if (p > 0)
            FStr = FStr.mid(p - 1);
        return self();
    }

    // Cuts after the mCount-th occurrence; with fewer occurrences, or mCount below 1, nothing
    // changes.
    IkzStrPtr FromCx(QChar mChar, int mCount, bool mCi) override
    {
        int p = nthChar(mChar, mCount, mCi);
        if (p > 0)
            FStr = FStr.mid(p);
        return self();
    }

    // mStart is 1-based; any value below 1 keeps the whole text.
    IkzStrPtr FromI(int mStart) override
    {
        FStr = FStr.mid(qMax(mStart, 1) - 1);
        return self();
    }

    IkzStrPtr FromS(const QString &mStart, bool mCi) override
    {
        qsizetype p = kzIndexOfAZ(FStr, mStart, 0, mCi);
        if (p >= 0)
            FStr = FStr.mid(p + mStart.size());
        return self();
    }

    IkzStrPtr FromSi(const QString &mStart, bool mCi) override
    {
        qsizetype p = kzIndexOfAZ(FStr, mStart, 0, mCi);
        if (p >= 0)
            FStr = FStr.mid(p);
        return self();
    }

    // A start of 0 makes ScanB search from the end, so this keeps the text after the last
    // occurrence.
    IkzStrPtr FromLastC(QChar mStart, bool mCi) override
    {
        int p = ScanB(mStart, 0, mCi);
        if (p > 0)
            FStr = FStr.mid(p);
        return self();
    }

    IkzStrPtr Init(const QString &mString) override
    {
        FStr = mString;
        return self();
    }

    IkzStrPtr LoadFromFile(const QString &mFilename, bool mAppend) override
    {
        QString lText = TkzTextFile::ReadAll(mFilename);
        FStr = mAppend ? FStr + lText : lText;
        return self();
    }

    // Each line read gets CRLF appended, the last one included, whatever line endings the file
    // had.
    IkzStrPtr LoadStrFromFile(const QString &mFilename, bool mAppend) override
    {
        QString lText;
        for (const QString &l : TkzTextFile::ReadLines(mFilename))
            lText += l + QStringLiteral("\r\n");
        FStr = mAppend ? FStr + lText : lText;
        return self();
    }

    IkzStrPtr LowerCase() override
    {
        FStr = kzLowerAZ(FStr);
        return self();
    }

    // Matches are found ignoring A-Z case, non-overlapping, from left to right; the inserted text
    // is not searched again. An empty search changes nothing.
    IkzStrPtr ReplaceIAll(const QString &mSearch, const QString &mReplace) override
    {
        if (mSearch.isEmpty())
            return self();
        QString lOut;
        qsizetype lStart = 0;
        for (;;) {
            qsizetype p = kzIndexOfAZ(FStr, mSearch, lStart, true);
            if (p < 0)
                break;
            lOut += QStringView(FStr).mid(lStart, p - lStart);
            lOut += mReplace;
            lStart = p + mSearch.size();
        }
        lOut += QStringView(FStr).mid(lStart);
        FStr = lOut;
        return self();
    }

    // Format fills mReplace with mArgs before every match is replaced by the result.
    IkzStrPtr ReplaceIAll(const QString &mSearch, const QString &mReplace, const QVariantList &mArgs) override
    {
        return ReplaceIAll(mSearch, Format(mReplace, mArgs));
    }

    // Searches backward from the 1-based mStart. A start of 0 or past the end begins at the last
    // character, and a negative start gives 0: "abca" with 'a' and 0 gives 4.
    int ScanB(QChar mChar, int mStart, bool mCi) const override
    {
        const int n = FStr.size();
        if (mStart < 0)
            return 0;
        if (mStart == 0 || mStart > n)
            mStart = n;
        for (int i = mStart; i >= 1; --i)
            if (sameChar(FStr[i - 1], mChar, mCi))
                return i;
        return 0;
    }

    // Searches forward from the 1-based mStart, with values below 1 treated as 1.
    int ScanC(QChar mChar, int mStart, bool mCi) const override
    {
        const int n = FStr.size();
        if (mStart < 1)
            mStart = 1;
        for (int i = mStart; i <= n; ++i)
            if (sameChar(FStr[i - 1], mChar, mCi))
                return i;
        return 0;
    }

    int ScanS(const QString &mSearch, int mStart, bool mCi) const override
    {
        if (mStart > FStr.size())
            return 0;
        // The start is turned into a 0-based index, and the +1 maps the helper's -1 to 0 for no
        // match.
        return int(kzIndexOfAZ(FStr, mSearch, qMax(mStart, 1) - 1, mCi) + 1);
    }

    int ScanSB(const QString &mSearch, int mStart, bool mCi) const override
    {
        if (mStart < 0)
            return 0;
        // A start of 0 or past the end becomes -1, which kzLastIndexOfAZ reads as "from the end".
        qsizetype lFrom = (mStart == 0 || mStart > FStr.size()) ? -1 : mStart - 1;
        return int(kzLastIndexOfAZ(FStr, mSearch, lFrom, mCi) + 1);
    }

    // Returns the 1-based position of the first character that is in mChars.
    int ScanT(const QString &mChars, int mStart) const override
    {
        const int n = FStr.size();
        for (int i = qMax(mStart, 1); i <= n; ++i)
            if (mChars.contains(FStr[i - 1]))
                return i;
        return 0;
    }

    int ScanTB(const QString &mChars, int mStart) const override
    {
        const int n = FStr.size();
        if (mStart < 0)
            return 0;
        if (mStart == 0 || mStart > n)
            mStart = n;
        for (int i = mStart; i >= 1; --i)
            if (mChars.contains(FStr[i - 1]))
                return i;
        return 0;
    }

    IkzStrPtr Split(const QString &mDelim, QStringList &mList, bool mAppend) override
    {
        // Without mAppend the list is emptied first; the new pieces go after any kept entries.
        if (!mAppend)
            mList.clear();
        mList << kzSplitPieces(FStr, mDelim);
        return self();
    }

    QStringList Split(const QString &mDelim) const override { return kzSplitPieces(FStr, mDelim); }

    IkzStrPtr Split(const QString &mDelim, QString &mToken1, QString &mToken2) override
    {
        // The text is split at the first delimiter only. With no delimiter, mToken1 gets the whole
        // text and mToken2 is cleared.
        qsizetype p = mDelim.isEmpty() ? -1 : FStr.indexOf(mDelim);
        if (p < 0) {
            mToken1 = FStr;
            mToken2.clear();
        } else {
            mToken1 = FStr.left(p);
            mToken2 = FStr.mid(p + mDelim.size());
        }
        return self();
    }

    IkzStrPtr StripLeft(const QString &mStr, bool mCi) override
    {
        if (!mStr.isEmpty() && matchAt(FStr, 0, mStr, mCi))
            FStr.remove(0, mStr.size());
        return self();
    }

    IkzStrPtr StripRight(const QString &mStr, bool mCi) override
    {
        if (!mStr.isEmpty() && matchAt(FStr, FStr.size() - mStr.size(), mStr, mCi))
            FStr.chop(mStr.size());
        return self();
    }

    IkzStrPtr ToC(QChar mChar, bool mCi) override
    {
        int p = ScanC(mChar, 1, mCi);
        if (p > 0)
            FStr = FStr.left(p - 1);
        return self();
    }

    IkzStrPtr ToCx(QChar mChar, int mCount, bool mCi) override
    {
        int p = nthChar(mChar, mCount, mCi);
        if (p > 0)
            FStr = FStr.left(p - 1);
        return self();
    }

    IkzStrPtr ToCi(QChar mChar, bool mCi) override
    {
        int p = ScanC(mChar, 1, mCi);
        if (p > 0)
            FStr = FStr.left(p);
        return self();
    }

    // Keeps the first mStop characters; zero or less empties the text.
    IkzStrPtr ToI(int mStop) override
    {
        FStr = mStop <= 0 ? QString() : FStr.left(mStop);
        return self();
    }

    IkzStrPtr ToS(const QString &mSearch, bool mCi) override
    {
        qsizetype p = kzIndexOfAZ(FStr, mSearch, 0, mCi);
        if (p >= 0)
            FStr = FStr.left(p);
        return self();
    }

    // Unlike ToS, the match itself is kept.
    IkzStrPtr ToSi(const QString &mSearch, bool mCi) override
    {
        qsizetype p = kzIndexOfAZ(FStr, mSearch, 0, mCi);
        if (p >= 0)
            FStr = FStr.left(p + mSearch.size());
        return self();
    }

    IkzStrPtr ToLastC(QChar mChar, bool mCi) override
    {
        int p = ScanB(mChar, 0, mCi);
        if (p > 0)
            FStr = FStr.left(p - 1);
        return self();
    }

    IkzStrPtr ToLastS(const QString &mSearch, bool mCi) override
    {
        // -1 starts the search at the last possible position, so this cuts before the final
        // occurrence.
        qsizetype p = kzLastIndexOfAZ(FStr, mSearch, -1, mCi);
        if (p >= 0)
            FStr = FStr.left(p);
        return self();
    }

    // ASCII digits, letters and '-' are kept, table characters are replaced, and all others are
    // dropped, spaces included: "Müller-Str. 5" becomes "Mueller-Str5".
    IkzStrPtr Translate1() override
    {
        const auto &lTable = translateTable();
        QString lOut;
        lOut.reserve(FStr.size());
        for (QChar c : FStr) {
            ushort u = c.unicode();
            if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '-') {
                lOut += c;
                continue;
            }
            auto it = lTable.constFind(u);
            if (it != lTable.constEnd())
                lOut += it.value();
        }
        FStr = lOut;
        return self();
    }

    IkzStrPtr TrailingC(QChar mChar) override
    {
        // Appends mChar only if the text does not already end with it, so repeated calls add it
        // once.
        if (!FStr.endsWith(mChar))
            FStr += mChar;
        return self();
    }

    // Removes any characters from mChars at both ends, not a fixed substring.
    IkzStrPtr Trim(const QString &mChars) override { return TrimLeft(mChars)->TrimRight(mChars); }

    IkzStrPtr TrimLeft(const QString &mChars) override
    {
        qsizetype i = 0;
        while (i < FStr.size() && mChars.contains(FStr[i]))
            ++i;
        FStr.remove(0, i);
        return self();
    }

    IkzStrPtr TrimRight(const QString &mChars) override
    {
        qsizetype n = FStr.size();
        while (n > 0 && mChars.contains(FStr[n - 1]))
            --n;
        FStr.truncate(n);
        return self();
    }

private:
    // Needs the object to be held by a shared_ptr; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    IkzStrPtr self() { return shared_from_this(); }

    // 1-based position of the mCount-th occurrence, 0 when fewer or mCount < 1.
    int nthChar(QChar mChar, int mCount, bool mCi) const
    {
        if (mCount <= 0)
            return 0;
        int p = 0;
        // Each scan resumes one past the previous hit: "a.b.c" with '.' and 2 gives 4.
        for (int k = 0; k < mCount; ++k) {
            p = ScanC(mChar, p + 1, mCi);
            if (p == 0)
                return 0;
        }
        return p;
    }

    QString FStr;
};

} // namespace

// make_shared gives the shared ownership that self() depends on.
IkzStrPtr kzStr(const QString &mString)
{
    return std::make_shared<TkzStr>(mString);
}

} // namespace kz
