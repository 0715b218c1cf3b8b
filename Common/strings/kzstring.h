// The older string cursor: one text cut by characters, texts, positions and tokens,
// with a static twin of most operations working on a text passed in. Positions 1-based, 0 = none.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <memory>

namespace kz {

// Declares the older text cursor: the IkzString interface with its core searches and cuts, and
// TkzString, which implements it and adds more instance methods plus static twins that work on a
// passed-in text. Objects are built only through TkzString::Create and shared by std::shared_ptr,
// because the chained cutting methods return the object itself through shared_from_this. The held
// text lives in a single private field, FValue.
class IkzString;
using IkzStringPtr = std::shared_ptr<IkzString>;

class ZT_COMMON_EXPORT IkzString
{
public:
    virtual ~IkzString() = default;
    virtual IkzStringPtr Init(const QString &mValue) = 0;
    virtual int ScanC(QChar mSearchChar, int mStart) = 0;
    virtual int ScanF(const QString &mSearch, int mStart) = 0;
    virtual int ScanFF(const QString &mSearch, int mStart) = 0;
    virtual int ScanR(const QString &mSearch, int mStart) = 0;
    // cpFrom clears the value when the start is not found, while cpTo below leaves it unchanged
    // when the end is not found.
    virtual IkzStringPtr cpFrom(const QString &mStart, bool mInclude) = 0;
    virtual IkzStringPtr cpFrom(int mStart) = 0;
    virtual IkzStringPtr cpTo(const QString &mEnd, bool mInclude) = 0;
    virtual IkzStringPtr cpTo(int mEnd) = 0;
    virtual QString GetValue() const = 0;
    virtual void SetValue(const QString &Value) = 0;
};

// enable_shared_from_this lets cutting methods return the very object as IkzStringPtr, so it must
// never be created on the stack or with plain new.
class ZT_COMMON_EXPORT TkzString : public IkzString, public std::enable_shared_from_this<TkzString>
{
public:
    // The only way to obtain an instance. The overload with a value also runs Init on it.
    static std::shared_ptr<TkzString> Create();
    static std::shared_ptr<TkzString> Create(const QString &mValue);

    // IkzString
    IkzStringPtr Init(const QString &mValue) override;
    int ScanC(QChar mSearchChar, int mStart) override;
    int ScanF(const QString &mSearch, int mStart) override;
    int ScanFF(const QString &mSearch, int mStart) override;
    // Last occurrence in the whole value (overlapping); mStart > 0 limits the match start to mStart.
    int ScanR(const QString &mSearch, int mStart = 0) override;
    IkzStringPtr cpFrom(const QString &mStart, bool mInclude) override;
    IkzStringPtr cpFrom(int mStart) override;
    IkzStringPtr cpTo(const QString &mEnd, bool mInclude) override;
    IkzStringPtr cpTo(int mEnd) override;
    QString GetValue() const override;
    void SetValue(const QString &Value) override;

    // Further instance operations on FValue.
    int CharPos(QChar mSearchChar, int mStart);
    int CharPosR(QChar mSearchChar);
    IkzStringPtr cpFrom(QChar mStart, bool mInclude);
    IkzStringPtr cpFromTo(QChar mStart, QChar mEnd, bool mIncl);
    IkzStringPtr cpFromTo(const QString &mStart, const QString &mEnd, bool mIncl);
    IkzStringPtr GetToken(const QString &mDelim, int nr);
    IkzStringPtr GetToken(const QString &mDelim1, const QString &mDelim2);
    IkzStringPtr LastChar();
    // Reads a file and returns its text without storing it in FValue.
    QString LoadString(const QString &mFilename);
    IkzStringPtr QuoteDouble();
    IkzStringPtr QuoteSingle();
    // Returns the position in mSearchChars of the matching character, not its position in the
    // value.
    int ScanT(const QString &mSearchChars);
    int ScanRT(const QString &mSearchChars);
    // Splits at the first mDelim into the two outputs, leaving FValue unchanged.
    void Split(const QString &mDelim, QString &mName, QString &mValue);
    IkzStringPtr StripLastChar();
    IkzStringPtr StripLastWord(QChar mDelim);
    IkzStringPtr Surround(const QString &mTerm);
    IkzStringPtr Surround(const QString &mStart, const QString &mEnd);

    // Static twins on mInput.
    static int CharPos(QChar mSearchChar, const QString &mInput, int mStart);
    static int CharPosR(QChar mSearchChar, const QString &mInput);
    static QString GetToken(const QString &mInput, const QString &mDelim, int nr);
    static QString GetToken(const QString &mInput, const QString &mDelim1, const QString &mDelim2);
    static QString LeftStr(const QString &mValue, int mLen);
    static QString RightStr(const QString &mValue, int mLen);
    static QString ConcatWithDelim(const QString &mValue1, const QString &mValue2, const QString &mDelim);
    static QChar LastChar(const QString &mInput);
    static QString ReplaceMultiWhitespaces(const QString &mInput);
    static QString RemoveMultiSpaces(const QString &mInput);
    static QString ReplaceT(const QString &mSearchChars, const QString &mInput, QChar mReplace);
    static int ScanC(QChar mSearchChar, const QString &mInput, int mStart);
    static int ScanF(const QString &mSearch, const QString &mInput, int mStart);
    static int ScanFF(const QString &mSearch, const QString &mInput, int mStart);
    static int ScanR(const QString &mSearch, const QString &mInput, int mStart = 0);
    static int ScanT(const QString &mSearchChars, const QString &mInput);
    static int ScanRT(const QString &mSearchChars, const QString &mInput);
    static void Split(const QString &mInput, const QString &mDelim, QString &mName, QString &mValue);
    static QString StripLastChar(const QString &mInput);
    // Removes the last mDelim and the word after it; without mDelim the last character.
    static QString StripLastWord(const QString &mInput, QChar mDelim);

protected:
    // Protected so that every instance comes from Create and is owned by a shared_ptr, which
    // self() needs.
    TkzString() = default;

private:
    // Wraps shared_from_this for chaining.
    IkzStringPtr self();
    // Adds mQuote at each end that lacks it, and gives two quotes for empty text.
    static QString quoted(const QString &mValue, QChar mQuote);
    // The text that every instance search reads and every cutting method replaces.
    QString FValue;
};

} // namespace kz
