// The list of texts: a fluent wrapper over a list of strings with line searches,
// filters, set operations and file load/save. Indexes 0-based, -1 = not found.
#pragma once

#include "Common/commonexport.h"

#include "Common/system/kzutils.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace kz {

// How a line matches a search text. soRegEx: case-sensitive unless the expression says
// otherwise, "." also matches line breaks.
enum TioSearchOption { soStrict, soStart, soEnd, soContains, soRegEx };

class IkzSList;
using IkzSListPtr = std::shared_ptr<IkzSList>;
using TkzStringListPtr = std::shared_ptr<QStringList>;

class ZT_COMMON_EXPORT IkzSList
{
public:
    virtual ~IkzSList() = default;
    // Index errors raise EkzException.
    virtual QString GetItem(int Index) const = 0;
    virtual void SetItem(int Index, const QString &Value) = 0;
    // Works on mList itself from now on (shared, not copied).
    virtual IkzSListPtr Init(const TkzStringListPtr &mList) = 0;
    // Clears, then adds the items (array and platform string list alike).
    virtual IkzSListPtr Init(const QStringList &mList) = 0;
    // Clears, then adds the pieces between non-overlapping occurrences of mDelim.
    virtual IkzSListPtr Init(const QString &mValue, const QString &mDelim) = 0;
    virtual IkzSListPtr Init(const QString &mValue, QChar mDelim) = 0;
    // New list: pieces between any of the characters of mDelim.
    virtual IkzSListPtr InitByDelimTable(const QString &mValue, const QString &mDelim) const = 0;
    virtual IkzSListPtr Add(const QString &mValue) = 0;
    virtual IkzSListPtr Add(const QString &mValue, const QVariantList &mArgs) = 0;
    virtual QStringList AsArray() const = 0;
    virtual IkzSListPtr AppendList(const IkzSListPtr &mList) = 0;
    // Index -> item for every item beginning with mStartText (case ignored).
    virtual QMap<int, QString> ExtractLinesStartingWith(const QString &mStartText) const = 0;
    virtual IkzSListPtr Insert(int mPos, const QString &mText) = 0;
    virtual IkzSListPtr Insert(int mPos, const QString &mText, const QVariantList &mArgs) = 0;
    virtual QString Join(const QString &mDelim) const = 0;
    virtual IkzSListPtr JoinToClipBoard(const QString &mDelim, const QString &mText = QString()) = 0;
    virtual IkzSListPtr Clear() = 0;
    virtual bool Contains(const QString &mSearch, bool mCaseSensitive = true) const = 0;
    virtual int Count() const = 0;
    virtual IkzSListPtr Count(int &mCount) = 0;
    virtual int CurNr() const = 0;
    // mCount 0 removes everything from mFrom on.
    virtual IkzSListPtr Delete(int mFrom, int mCount) = 0;
    virtual IkzSListPtr ExtractLines(int mStartIndex, int mEndIndex) const = 0;
    virtual IkzSListPtr ExtractLines(const QString &mSearch, TioSearchOption mSearchOption, bool mIgnoreCase) const = 0;
    virtual IkzSListPtr ReplaceLines(int mStartIndex, int mEndIndex, const IkzSListPtr &mReplaceList) = 0;
    virtual IkzSListPtr DeleteLines(int mStartIndex, int mEndIndex) = 0;
    virtual IkzSListPtr RemoveLines(const QString &mSearch, TioSearchOption mSearchOption, bool mIgnoreCase) const = 0;
    virtual IkzSListPtr InsertLines(int mStartIndex, const IkzSListPtr &mInsertList) = 0;
    virtual IkzSListPtr AppendLines(const IkzSListPtr &mAppendList) = 0;
    virtual QString First() const = 0;
    virtual QString Last() const = 0;
    // Every item becomes Format(mFormatStr, {item}).
    virtual IkzSListPtr FormatStr(const QString &mFormatStr) = 0;
    virtual IkzSListPtr ForEach(const TkzIterateStringProc &mProc, int mMax = 0) = 0;
    virtual IkzSListPtr ForEachI(const TkzIterateStringIntProc &mProc, int mMax = 0) = 0;
    virtual int IndexOf(const QString &mSearch, int mStartIndex = 0, TioSearchOption mSearchOption = soStrict,
                        bool mCaseSensitive = true) const = 0;
    virtual bool IsEmpty() const = 0;
    // Set operations compare whole items (soStrict); duplicates are tested and kept each time.
    virtual IkzSListPtr IntersectWith(const IkzSListPtr &mSecondList, bool mCaseSensitive = true) const = 0;
    virtual IkzSListPtr UniqueInLists(const IkzSListPtr &mSecondList, bool mCaseSensitive = true) const = 0;
    virtual IkzSListPtr MissingEntries(const IkzSListPtr &mSecondList, bool mCaseSensitive = true) const = 0;
    // Files: read BOM / UTF-8 / Windows-1252, written UTF-8 with CR LF; errors raise EkzException.
    virtual IkzSListPtr LoadFromFile(const QString &mFilename) = 0;
    virtual IkzSListPtr SaveToFile(const QString &mFilename) = 0;
    virtual IkzSListPtr LowerCase() = 0;
    virtual IkzSListPtr Map(const TkzIterateStringFunc &mFunc) const = 0;
    virtual IkzSListPtr Sort() = 0;
    virtual int StartIndex(const QString &mStartString) const = 0;
    virtual int EndIndex(const QString &mStartString, int mStartIndex) const = 0;
    virtual int StartIndexByRegEx(const QString &mRegEx) const = 0;
    virtual int EndIndexByRegEx(int mStartIndex, const QString &mRegEx) const = 0;
    virtual IkzSListPtr ToCodeSite(const QString &mCaption = QString()) = 0;
    virtual IkzSListPtr UniqueStrings() const = 0;
    virtual IkzSListPtr UpperCase() = 0;
};

IkzSListPtr kzSList();
IkzSListPtr kzSListFromStrings(const QStringList &mList);
IkzSListPtr kzSListFromArray(const QStringList &mArray);
IkzSListPtr kzSListSplit(const QString &mText, QChar mDelim);
IkzSListPtr kzSListSplitStr(const QString &mText, const QString &mDelim);

// Whether mLine matches mSearch in mode mOption; mIgnoreCase folds A-Z only. A bad expression raises.
bool kzLineMatches(const QString &mLine, const QString &mSearch, TioSearchOption mOption, bool mIgnoreCase);

} // namespace kz
