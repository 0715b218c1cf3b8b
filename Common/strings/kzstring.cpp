/*
 * Implements the text cursor TkzString. Most instance methods search or cut the held FValue,
 * usually by handing it to a static twin that works on a passed-in text, so both forms give the
 * same result. Cutting methods overwrite FValue and return the same object through self(), which
 * lets calls be chained. Searches return 1-based positions, with 0 for none. Case-insensitive
 * searches use the A-Z helpers from kzstr.h, and file reading goes through TkzTextFile.
 */
#include "Common/strings/kzstring.h"

#include "Common/encode/kztextfile.h"
#include "Common/strings/kzstr.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kz {

std::shared_ptr<TkzString> TkzString::Create()
{
    // Plain new rather than make_shared, because the constructor is protected and make_shared
    // cannot reach it.
    return std::shared_ptr<TkzString>(new TkzString());
}

std::shared_ptr<TkzString> TkzString::Create(const QString &mValue)
{
    auto lResult = Create();
    lResult->Init(mValue);
    return lResult;
}

IkzStringPtr TkzString::self()
{
    // Valid only while a shared_ptr owns the object, which Create guarantees.
    return shared_from_this();
}

IkzStringPtr TkzString::Init(const QString &mValue)
{
    FValue = mValue;
    return self();
}

QString TkzString::GetValue() const { return FValue; }
void TkzString::SetValue(const QString &Value) { FValue = Value; }

int TkzString::ScanC(QChar mSearchChar, int mStart) { return ScanC(mSearchChar, FValue, mStart); }
int TkzString::ScanF(const QString &mSearch, int mStart) { return ScanF(mSearch, FValue, mStart); }
int TkzString::ScanFF(const QString &mSearch, int mStart) { return ScanFF(mSearch, FValue, mStart); }
int TkzString::ScanR(const QString &mSearch, int mStart) { return ScanR(mSearch, FValue, mStart); }
int TkzString::CharPos(QChar mSearchChar, int mStart) { return ScanC(mSearchChar, FValue, mStart); }
int TkzString::CharPosR(QChar mSearchChar) { return CharPosR(mSearchChar, FValue); }
int TkzString::ScanT(const QString &mSearchChars) { return ScanT(mSearchChars, FValue); }
int TkzString::ScanRT(const QString &mSearchChars) { return ScanRT(mSearchChars, FValue); }

IkzStringPtr TkzString::cpFrom(const QString &mStart, bool mInclude)
{
    // An empty start counts as not found, so the value is cleared rather than kept whole.
    qsizetype p = mStart.isEmpty() ? -1 : FValue.indexOf(mStart);
    // Example: "a=b=c" with "=" exclusive gives "b=c", and inclusive gives "=b=c".
    FValue = p < 0 ? QString() : FValue.mid(mInclude ? p : p + mStart.size());
    return self();
}

IkzStringPtr TkzString::cpFrom(QChar mStart, bool mInclude)
{
    return cpFrom(QString(mStart), mInclude);
}

IkzStringPtr TkzString::cpFrom(int mStart)
{
    // 1-based: values of 1 or less keep everything, "abcdef" with 3 gives "cdef", and a start past
    // the end gives "".
    FValue = FValue.mid(qMax(mStart, 1) - 1);
    return self();
}

IkzStringPtr TkzString::cpTo(const QString &mEnd, bool mInclude)
{
    qsizetype p = mEnd.isEmpty() ? -1 : FValue.indexOf(mEnd);
    // Unlike cpFrom, a missing end leaves the value unchanged: "key=val" with "=" exclusive gives
    // "key".
    if (p >= 0)
        FValue = FValue.left(mInclude ? p + mEnd.size() : p);
    return self();
}

IkzStringPtr TkzString::cpTo(int mEnd)
{
    FValue = mEnd <= 0 ? QString() : FValue.left(mEnd);
    return self();
}

IkzStringPtr TkzString::cpFromTo(QChar mStart, QChar mEnd, bool mIncl)
{
    return cpFromTo(QString(mStart), QString(mEnd), mIncl);
}

// The end is searched after the whole start delimiter, so "()" exclusive gives "".
IkzStringPtr TkzString::cpFromTo(const QString &mStart, const QString &mEnd, bool mIncl)
{
    // A missing start clears the value, while a missing end keeps everything from the start on.
    // Example: "f(x)y" with "(" and ")" gives "x", or "(x)" inclusive (p=1, q=3, length 4-1=3).
    qsizetype p = mStart.isEmpty() ? -1 : FValue.indexOf(mStart);
    if (p < 0) {
        FValue.clear();
        return self();
    }
    qsizetype lAfterStart = p + mStart.size();
    qsizetype lFrom = mIncl ? p : lAfterStart;
    qsizetype q = mEnd.isEmpty() ? -1 : FValue.indexOf(mEnd, lAfterStart);
    if (q < 0)
        FValue = FValue.mid(lFrom);
    else
        FValue = FValue.mid(lFrom, (mIncl ? q + mEnd.size() : q) - lFrom);
    return self();
}

IkzStringPtr TkzString::GetToken(const QString &mDelim, int nr)
{
    FValue = GetToken(FValue, mDelim, nr);
    return self();
}

IkzStringPtr TkzString::GetToken(const QString &mDelim1, const QString &mDelim2)
{
    FValue = GetToken(FValue, mDelim1, mDelim2);
    return self();
}

IkzStringPtr TkzString::LastChar()
{
    // The value shrinks to its last character, and an empty value stays empty.
    FValue = FValue.isEmpty() ? QString() : QString(FValue.back());
    return self();
}

QString TkzString::LoadString(const QString &mFilename)
{
    // Leaves FValue untouched and gives "" for a file that does not exist.
    if (!QFileInfo::exists(mFilename))
        return QString();
    return TkzTextFile::ReadAll(mFilename);
}

QString TkzString::quoted(const QString &mValue, QChar mQuote)
{
    // An empty value becomes just the two quotes.
    if (mValue.isEmpty())
        return QString(2, mQuote);
    QString lOut = mValue;
    if (!lOut.startsWith(mQuote))
        lOut.prepend(mQuote);
    // The size check makes a lone quote character get a partner: "\"" becomes "\"\"". Quotes
    // already present at either end are not doubled.
    if (!(lOut.endsWith(mQuote) && lOut.size() > 1))
        lOut.append(mQuote);
    return lOut;
}

IkzStringPtr TkzString::QuoteDouble()
{
    FValue = quoted(FValue, QLatin1Char('"'));
    return self();
}

IkzStringPtr TkzString::QuoteSingle()
{
    FValue = quoted(FValue, QLatin1Char('\''));
    return self();
}

void TkzString::Split(const QString &mDelim, QString &mName, QString &mValue)
{
    // Only fills the two outputs and leaves FValue as it is.
    Split(FValue, mDelim, mName, mValue);
}

IkzStringPtr TkzString::StripLastChar()
{
    FValue = StripLastChar(FValue);
    return self();
}

IkzStringPtr TkzString::StripLastWord(QChar mDelim)
{
    FValue = StripLastWord(FValue, mDelim);
    return self();
}

IkzStringPtr TkzString::Surround(const QString &mTerm)
{
    FValue = mTerm + FValue + mTerm;
    return self();
}

IkzStringPtr TkzString::Surround(const QString &mStart, const QString &mEnd)
{
    FValue = mStart + FValue + mEnd;
    return self();
}

int TkzString::CharPos(QChar mSearchChar, const QString &mInput, int mStart)
{
    return ScanC(mSearchChar, mInput, mStart);
}

int TkzString::CharPosR(QChar mSearchChar, const QString &mInput)
{
    // lastIndexOf gives -1 when absent, which becomes 0.
    return int(mInput.lastIndexOf(mSearchChar) + 1);
}

QString TkzString::GetToken(const QString &mInput, const QString &mDelim, int nr)
{
    // Returning early keeps the list non-empty, so last() and first() below always have an
    // element.
    if (mInput.isEmpty())
        return QString();
    const QStringList lTokens = kzSplitPieces(mInput, mDelim);
    // -1 selects the last piece, a number beyond the count gives "", and 0 or other values below 1
    // give the first piece. Example: "a;b;c" with ";" and 2 gives "b".
    if (nr == -1)
        return lTokens.last();
    if (nr > lTokens.size())
        return QString();
    if (nr <= 1)
        return lTokens.first();
    return lTokens[nr - 1];
}

QString TkzString::GetToken(const QString &mInput, const QString &mDelim1, const QString &mDelim2)
{
    qsizetype p = mDelim1.isEmpty() ? -1 : mInput.indexOf(mDelim1);
    if (p < 0)
        return QString();
    p += mDelim1.size();
    // The end is searched only after the start delimiter. Example: "<a>" with "<" and ">" gives
    // "a", and a missing delimiter gives "".
    qsizetype q = mDelim2.isEmpty() ? -1 : mInput.indexOf(mDelim2, p);
    if (q < 0)
        return QString();
    return mInput.mid(p, q - p);
}

QString TkzString::LeftStr(const QString &mValue, int mLen) { return mLen <= 0 ? QString() : mValue.left(mLen); }
QString TkzString::RightStr(const QString &mValue, int mLen) { return mLen <= 0 ? QString() : mValue.right(mLen); }

QString TkzString::ConcatWithDelim(const QString &mValue1, const QString &mValue2, const QString &mDelim)
{
    // Only an empty first value drops the delimiter: "a" and "" give "a" followed by the
    // delimiter.
    return mValue1.isEmpty() ? mValue2 : mValue1 + mDelim + mValue2;
}

QChar TkzString::LastChar(const QString &mInput) { return mInput.isEmpty() ? QChar() : mInput.back(); }

QString TkzString::ReplaceMultiWhitespaces(const QString &mInput)
{
    // Runs of two or more whitespace characters of any kind become one space, and a single tab
    // stays a tab.
    static const QRegularExpression lRe(QStringLiteral("\\s{2,}"));
    return QString(mInput).replace(lRe, QStringLiteral(" "));
}

QString TkzString::RemoveMultiSpaces(const QString &mInput)
{
    static const QRegularExpression lRe(QStringLiteral(" {2,}"));
    return QString(mInput).replace(lRe, QStringLiteral(" "));
}

QString TkzString::ReplaceT(const QString &mSearchChars, const QString &mInput, QChar mReplace)
{
    QString lOut = mInput;
    for (QChar &c : lOut)
        if (mSearchChars.contains(c))
            c = mReplace;
    return lOut;
}

int TkzString::ScanC(QChar mSearchChar, const QString &mInput, int mStart)
{
    // Starts outside 1..size give 0 instead of searching.
    if (mStart <= 0 || mStart > mInput.size())
        return 0;
    return int(mInput.indexOf(mSearchChar, mStart - 1) + 1);
}

int TkzString::ScanF(const QString &mSearch, const QString &mInput, int mStart)
{
    // A start of 0 means 1, and a negative start is taken by its absolute value.
    int lStart = mStart == 0 ? 1 : qAbs(mStart);
    if (lStart > mInput.size())
        return 0;
    // Compares with A-Z folding, whereas ScanFF below matches exactly.
    return int(kzIndexOfAZ(mInput, mSearch, lStart - 1, true) + 1);
}

int TkzString::ScanFF(const QString &mSearch, const QString &mInput, int mStart)
{
    int lStart = mStart == 0 ? 1 : qAbs(mStart);
    if (lStart > mInput.size())
        return 0;
    return int(kzIndexOfAZ(mInput, mSearch, lStart - 1, false) + 1);
}

int TkzString::ScanR(const QString &mSearch, const QString &mInput, int mStart)
{
    // A start of 0 or less maps to -1, meaning the search begins at the end.
    qsizetype lFrom = mStart > 0 ? mStart - 1 : -1;
    return int(kzLastIndexOfAZ(mInput, mSearch, lFrom, false) + 1);
}

int TkzString::ScanT(const QString &mSearchChars, const QString &mInput)
{
    for (QChar c : mInput) {
        qsizetype k = mSearchChars.indexOf(c);
        // Returns the index in mSearchChars, not in mInput, of the first input character that is
        // in the set. Example: "xy" in "aby" gives 2, for 'y'.
        if (k >= 0)
            return int(k + 1);
    }
    return 0;
}

int TkzString::ScanRT(const QString &mSearchChars, const QString &mInput)
{
    // Same as ScanT, but checks the input characters from the last one backwards.
    for (qsizetype i = mInput.size() - 1; i >= 0; --i) {
        qsizetype k = mSearchChars.indexOf(mInput[i]);
        if (k >= 0)
            return int(k + 1);
    }
    return 0;
}

void TkzString::Split(const QString &mInput, const QString &mDelim, QString &mName, QString &mValue)
{
    qsizetype p = mDelim.isEmpty() ? -1 : mInput.indexOf(mDelim);
    // Without the delimiter, the whole input is the name and the value is "".
    if (p < 0) {
        mName = mInput;
        mValue.clear();
    } else {
        mName = mInput.left(p);
        mValue = mInput.mid(p + mDelim.size());
    }
}

QString TkzString::StripLastChar(const QString &mInput)
{
    return mInput.left(mInput.size() - 1);
}

QString TkzString::StripLastWord(const QString &mInput, QChar mDelim)
{
    qsizetype p = mInput.lastIndexOf(mDelim);
    // Example: "a b c" with ' ' gives "a b".
    return p < 0 ? StripLastChar(mInput) : mInput.left(p);
}

} // namespace kz
