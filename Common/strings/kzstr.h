// The fluent string editor: one text edited in place through chained calls.
// Positions are 1-based, 0 = not found. Case-insensitive compares fold A-Z only.
#pragma once

#include "Common/commonexport.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace kz {

class IkzStr;
using IkzStrPtr = std::shared_ptr<IkzStr>;

class ZT_COMMON_EXPORT IkzStr
{
public:
    virtual ~IkzStr() = default;
    virtual IkzStrPtr Append(const QString &mString, const QString &mDelim, bool mDelimAlways = false) = 0;
    virtual QString AsString() const = 0;
    // mDelims: the characters after which a capital follows; empty = blank , . ; : tab LF CR.
    virtual IkzStrPtr Capitalize(const QString &mDelims = QString()) = 0;
    virtual int CountStr(const QString &mSearch) const = 0;
    virtual IkzStrPtr FromC(QChar mStart, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr FromCi(QChar mStart, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr FromCx(QChar mChar, int mCount, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr FromI(int mStart) = 0;
    virtual IkzStrPtr FromS(const QString &mStart, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr FromSi(const QString &mStart, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr FromLastC(QChar mStart, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr Init(const QString &mString) = 0;
    // Text files: BOM, else UTF-8, else Windows-1252; raise EkzException when unreadable.
    virtual IkzStrPtr LoadFromFile(const QString &mFilename, bool mAppend = false) = 0;
    // The file's lines, each followed by CR LF.
    virtual IkzStrPtr LoadStrFromFile(const QString &mFilename, bool mAppend = false) = 0;
    virtual IkzStrPtr LowerCase() = 0;
    virtual IkzStrPtr ReplaceIAll(const QString &mSearch, const QString &mReplace) = 0;
    virtual IkzStrPtr ReplaceIAll(const QString &mSearch, const QString &mReplace, const QVariantList &mArgs) = 0;
    virtual int ScanB(QChar mChar, int mStart = 0, bool mCaseInsensitive = false) const = 0;
    virtual int ScanC(QChar mChar, int mStart = 1, bool mCaseInsensitive = false) const = 0;
    virtual int ScanS(const QString &mSearch, int mStart = 1, bool mCaseInsensitive = false) const = 0;
    virtual int ScanSB(const QString &mSearch, int mStart = 0, bool mCaseInsensitive = false) const = 0;
    virtual int ScanT(const QString &mChars, int mStart = 1) const = 0;
    virtual int ScanTB(const QString &mChars, int mStart = 0) const = 0;
    virtual IkzStrPtr Split(const QString &mDelim, QStringList &mList, bool mAppend = false) = 0;
    virtual QStringList Split(const QString &mDelim) const = 0;
    virtual IkzStrPtr Split(const QString &mDelim, QString &mToken1, QString &mToken2) = 0;
    virtual IkzStrPtr StripLeft(const QString &mStr, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr StripRight(const QString &mStr, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr ToC(QChar mChar, bool mCaseInsensitive = false) = 0;
    // Keeps the text before the mCount-th occurrence of mChar.
    virtual IkzStrPtr ToCx(QChar mChar, int mCount, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr ToCi(QChar mChar, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr ToI(int mStop) = 0;
    virtual IkzStrPtr ToS(const QString &mSearch, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr ToSi(const QString &mSearch, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr ToLastC(QChar mChar, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr ToLastS(const QString &mSearch, bool mCaseInsensitive = false) = 0;
    virtual IkzStrPtr Translate1() = 0;
    virtual IkzStrPtr TrailingC(QChar mChar) = 0;
    virtual IkzStrPtr Trim(const QString &mChars) = 0;
    virtual IkzStrPtr TrimLeft(const QString &mChars) = 0;
    virtual IkzStrPtr TrimRight(const QString &mChars) = 0;
};

IkzStrPtr kzStr(const QString &mString = QString());

// Case helpers that change and compare A-Z only (shared by the core library).
QString kzUpperAZ(const QString &mText);
QString kzLowerAZ(const QString &mText);
QChar kzUpperAZ(QChar mChar);
QChar kzLowerAZ(QChar mChar);
bool kzSameTextAZ(const QString &mA, const QString &mB);
// Positions are 0-based here, -1 = not found (QString::indexOf style).
qsizetype kzIndexOfAZ(const QString &mText, const QString &mSearch, qsizetype mFrom, bool mCaseInsensitive);
qsizetype kzLastIndexOfAZ(const QString &mText, const QString &mSearch, qsizetype mFrom, bool mCaseInsensitive);
// Splits at every occurrence of mDelim found from the left, not overlapping; n delimiters give n+1 pieces.
// An empty text gives no pieces; an empty delimiter gives the whole text.
QStringList kzSplitPieces(const QString &mText, const QString &mDelim);
// A copy with characters of its own: text that points into a library's constant data (a
// literal) stays valid after that library is unloaded.
QString kzDeepCopy(const QString &mText);

} // namespace kz
