/*
 * Implements the string list behind IkzSList, along with a line matcher that its searches share.
 * TkzSList holds its items through a shared QStringList. Methods that return self() change that
 * list in place, while the const filters, the set operations, Map and InitByDelimTable build a new
 * list through kzSList. Searches by mode (exact, start, end, contains, regular expression) go
 * through TkzLineMatcher, which compiles a pattern once and then tests each line. Index errors and
 * invalid patterns raise through kzRaise with German messages.
 */
#include "Common/lists/kzslist.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/encode/kztextfile.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"
#include "Common/system/kzmessagebox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QApplication>
#include <QRegularExpression>
#include <QSet>

namespace kz {

namespace {

[[noreturn]] void raiseIndex(int mIndex)
{
    kzRaise(QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(mIndex));
}

// DotMatchesEverythingOption lets "." match line breaks inside one item. An invalid pattern raises
// with the pattern and Qt's error text rather than returning an expression that never matches.
QRegularExpression compileRegEx(const QString &mPattern)
{
    QRegularExpression lRe(mPattern, QRegularExpression::DotMatchesEverythingOption);
    if (!lRe.isValid())
        kzRaise(QStringLiteral("Ungültiger regulärer Ausdruck \"%1\": %2").arg(mPattern, lRe.errorString()));
    return lRe;
}

// One search prepared for many lines (the expression is compiled once).
class TkzLineMatcher
{
public:
    TkzLineMatcher(const QString &mSearch, TioSearchOption mOption, bool mIgnoreCase)
        : FSearch(mSearch), FOption(mOption), FIgnoreCase(mIgnoreCase)
    {
        // Only the regular-expression mode compiles its pattern, so a bad pattern raises at
        // construction, before any line is tested.
        if (FOption == soRegEx)
            FRegEx = compileRegEx(mSearch);
    }

    bool Matches(const QString &mLine) const
    {
        // The ignore-case flag is not applied in soRegEx mode; there, case handling depends on the
        // pattern alone.
        switch (FOption) {
        case soStrict:
            return FIgnoreCase ? kzSameTextAZ(mLine, FSearch) : mLine == FSearch;
        case soStart:
            // With ignore case, the line's first FSearch.size() characters are compared as a
            // whole. A line shorter than the search text yields a shorter piece that cannot equal
            // it.
            return FIgnoreCase ? kzSameTextAZ(mLine.left(FSearch.size()), FSearch) : mLine.startsWith(FSearch);
        case soEnd:
            return FIgnoreCase ? kzSameTextAZ(mLine.right(FSearch.size()), FSearch) : mLine.endsWith(FSearch);
        case soContains:
            // An empty search text counts as contained in every line, so filtering with it keeps
            // or removes all lines.
            return FSearch.isEmpty() || kzIndexOfAZ(mLine, FSearch, 0, FIgnoreCase) >= 0;
        case soRegEx:
            return FRegEx.match(mLine).hasMatch();
        }
        // Reached only for an option value outside the listed cases.
        return false;
    }

private:
    QString FSearch;
    TioSearchOption FOption;
    bool FIgnoreCase;
    QRegularExpression FRegEx;
};

// Equal keys mean equal items under the chosen case rule; case-insensitive keys are the kzUpperAZ
// form of the item.
inline QString hashKey(const QString &mItem, bool mCaseSensitive)
{
    return mCaseSensitive ? mItem : kzUpperAZ(mItem);
}

// Reserving up front avoids rehashing while the set is filled; duplicate items collapse into one
// key.
QSet<QString> keySet(const QStringList &mList, bool mCaseSensitive)
{
    QSet<QString> lSet;
    lSet.reserve(mList.size());
    for (const QString &s : mList)
        lSet.insert(hashKey(s, mCaseSensitive));
    return lSet;
}

// FCurNr is the only state besides the list itself; ForEachI updates it and CurNr reads it.
class TkzSList : public IkzSList, public std::enable_shared_from_this<TkzSList>
{
public:
    TkzSList() : FList(std::make_shared<QStringList>()) {}

    QString GetItem(int Index) const override
    {
        check(Index);
        return FList->at(Index);
    }

    void SetItem(int Index, const QString &Value) override
    {
        check(Index);
        (*FList)[Index] = Value;
    }

    IkzSListPtr Init(const TkzStringListPtr &mList) override
    {
        // A null pointer gives a new empty list, so FList is never null. A non-null one is shared,
        // and changes through either holder are seen by both.
        FList = mList ? mList : std::make_shared<QStringList>();
        return self();
    }

    IkzSListPtr Init(const QStringList &mList) override
    {
        *FList = mList;
        return self();
    }

    IkzSListPtr Init(const QString &mValue, const QString &mDelim) override
    {
        *FList = kzSplitPieces(mValue, mDelim);
        return self();
    }

    IkzSListPtr Init(const QString &mValue, QChar mDelim) override { return Init(mValue, QString(mDelim)); }

    // Every character of mDelim is a separator on its own, and each separator ends a piece. For
    // example, "a;b,,c" with ";," gives a, b, an empty piece and c. Empty input gives one empty
    // item.
    IkzSListPtr InitByDelimTable(const QString &mValue, const QString &mDelim) const override
    {
        QStringList lOut;
        QString lPiece;
        for (QChar c : mValue) {
            if (mDelim.contains(c)) {
                lOut << lPiece;
                lPiece.clear();
            } else {
                lPiece += c;
            }
        }
        lOut << lPiece;
        return fresh(lOut);
    }

    IkzSListPtr Add(const QString &mValue) override
    {
        FList->append(mValue);
        return self();
    }

    IkzSListPtr Add(const QString &mValue, const QVariantList &mArgs) override { return Add(Format(mValue, mArgs)); }

    QStringList AsArray() const override { return *FList; }

    IkzSListPtr AppendList(const IkzSListPtr &mList) override
    {
        if (mList)
            FList->append(mList->AsArray());
        return self();
    }

    QMap<int, QString> ExtractLinesStartingWith(const QString &mStartText) const override
    {
        QMap<int, QString> lOut;
        // Compares case-insensitively by prefix; the map keys are the items' positions in this
        // list, so the lines' places are kept.
        TkzLineMatcher lMatcher(mStartText, soStart, true);
        for (int i = 0; i < FList->size(); ++i)
            if (lMatcher.Matches(FList->at(i)))
                lOut.insert(i, FList->at(i));
        return lOut;
    }

    IkzSListPtr Insert(int mPos, const QString &mText) override
    {
        // mPos may equal Count(), which appends at the end.
        if (mPos < 0 || mPos > FList->size())
            raiseIndex(mPos);
        FList->insert(mPos, mText);
        return self();
    }

    IkzSListPtr Insert(int mPos, const QString &mText, const QVariantList &mArgs) override
    {
        return Insert(mPos, Format(mText, mArgs));
    }

    QString Join(const QString &mDelim) const override { return FList->join(mDelim); }

    IkzSListPtr JoinToClipBoard(const QString &mDelim, const QString &mText) override
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::clipboard()->setText(Join(mDelim));
        if (!mText.isEmpty() && qobject_cast<QApplication *>(QCoreApplication::instance()))
            kzMessageBox(nullptr, QMessageBox::Information, QCoreApplication::applicationName(), mText);
        return self();
    }

    IkzSListPtr Clear() override
    {
        FList->clear();
        return self();
    }

    bool Contains(const QString &mSearch, bool mCaseSensitive) const override
    {
        if (mCaseSensitive)
            return FList->contains(mSearch);
        for (const QString &s : *FList)
            if (kzSameTextAZ(s, mSearch))
                return true;
        return false;
    }

    int Count() const override { return int(FList->size()); }

    IkzSListPtr Count(int &mCount) override
    {
        mCount = Count();
        return self();
    }

    int CurNr() const override { return FCurNr; }

    IkzSListPtr Delete(int mFrom, int mCount) override
    {
        const int n = Count();
        // A count of 0 means everything from mFrom to the end: on five items, Delete(2, 0) removes
        // items 2 to 4. Delete(5, 0) removes nothing without raising.
        if (mCount == 0)
            mCount = n - mFrom;
        if (mFrom < 0 || mFrom > n || mCount < 0 || mFrom + mCount > n)
            raiseIndex(mFrom);
        FList->remove(mFrom, mCount);
        return self();
    }

    IkzSListPtr ExtractLines(int mStartIndex, int mEndIndex) const override
    {
        // A reversed range gives an empty list without checking either index. Otherwise both ends
        // must be valid and are included, so 1..3 gives three lines.
        if (mEndIndex < mStartIndex)
            return fresh(QStringList());
        check(mStartIndex);
        check(mEndIndex);
        return fresh(FList->mid(mStartIndex, mEndIndex - mStartIndex + 1));
    }

    IkzSListPtr ExtractLines(const QString &mSearch, TioSearchOption mSearchOption, bool mIgnoreCase) const override
    {
        return filter(mSearch, mSearchOption, mIgnoreCase, true);
    }

    IkzSListPtr ReplaceLines(int mStartIndex, int mEndIndex, const IkzSListPtr &mReplaceList) override
    {
        // Deletes first, then inserts at the same start. A reversed range deletes nothing and only
        // inserts, and InsertLines then checks mStartIndex against the shortened list.
        DeleteLines(mStartIndex, mEndIndex);
        return InsertLines(mStartIndex, mReplaceList);
    }

    IkzSListPtr DeleteLines(int mStartIndex, int mEndIndex) override
    {
        if (mEndIndex < mStartIndex)
            return self();
        check(mStartIndex);
        check(mEndIndex);
        FList->remove(mStartIndex, mEndIndex - mStartIndex + 1);
        return self();
    }

    IkzSListPtr RemoveLines(const QString &mSearch, TioSearchOption mSearchOption, bool mIgnoreCase) const override
    {
        return filter(mSearch, mSearchOption, mIgnoreCase, false);
    }

    IkzSListPtr InsertLines(int mStartIndex, const IkzSListPtr &mInsertList) override
    {
        // The index is checked before the null test, so a bad index raises even when there is
        // nothing to insert.
        if (mStartIndex < 0 || mStartIndex > Count())
            raiseIndex(mStartIndex);
        if (!mInsertList)
            return self();
        const QStringList lItems = mInsertList->AsArray();
        QStringList lOut;
        lOut.reserve(FList->size() + lItems.size());
        lOut << FList->mid(0, mStartIndex) << lItems << FList->mid(mStartIndex);
        *FList = lOut;
        return self();
    }

    IkzSListPtr AppendLines(const IkzSListPtr &mAppendList) override { return AppendList(mAppendList); }

    QString First() const override { return FList->isEmpty() ? QString() : FList->first(); }
    QString Last() const override { return FList->isEmpty() ? QString() : FList->last(); }

    IkzSListPtr FormatStr(const QString &mFormatStr) override
    {
        // Each item is passed as the single argument of mFormatStr, and the result replaces the
        // item.
        for (QString &s : *FList)
            s = Format(mFormatStr, {s});
        return self();
    }

    IkzSListPtr ForEach(const TkzIterateStringProc &mProc, int mMax) override
    {
        // mMax of 0 or less visits all items. Count() is read again on each pass, so the bound
        // reflects the current size.
        for (int i = 0; i < Count() && (mMax <= 0 || i < mMax); ++i)
            mProc(FList->at(i));
        return self();
    }

    IkzSListPtr ForEachI(const TkzIterateStringIntProc &mProc, int mMax) override
    {
        for (int i = 0; i < Count() && (mMax <= 0 || i < mMax); ++i) {
            // Set before each call so that CurNr() inside mProc gives the current index; after the
            // loop it keeps the last index visited.
            FCurNr = i;
            mProc(FList->at(i), i);
        }
        return self();
    }

    int IndexOf(const QString &mSearch, int mStartIndex, TioSearchOption mSearchOption,
                bool mCaseSensitive) const override
    {
        if (mStartIndex < 0)
            raiseIndex(mStartIndex);
        // The matcher takes an ignore-case flag, so the case-sensitive flag is inverted here. A
        // start index past the end returns -1 without raising.
        TkzLineMatcher lMatcher(mSearch, mSearchOption, !mCaseSensitive);
        for (int i = mStartIndex; i < Count(); ++i)
            if (lMatcher.Matches(FList->at(i)))
                return i;
        return -1;
    }

    bool IsEmpty() const override { return FList->isEmpty(); }

    IkzSListPtr IntersectWith(const IkzSListPtr &mSecondList, bool mCaseSensitive) const override
    {
        // Keeps this list's order and its duplicates; the second list only supplies the keys to
        // look up.
        const QSet<QString> lOther = keySet(items(mSecondList), mCaseSensitive);
        QStringList lOut;
        for (const QString &s : *FList)
            if (lOther.contains(hashKey(s, mCaseSensitive)))
                lOut << s;
        return fresh(lOut);
    }

    IkzSListPtr UniqueInLists(const IkzSListPtr &mSecondList, bool mCaseSensitive) const override
    {
        const QStringList lSecond = items(mSecondList);
        const QSet<QString> lOther = keySet(lSecond, mCaseSensitive);
        const QSet<QString> lMine = keySet(*FList, mCaseSensitive);
        QStringList lOut;
        // Gives the items of this list missing from the second, followed by the items of the
        // second missing from this one. Duplicates on either side stay.
        for (const QString &s : *FList)
            if (!lOther.contains(hashKey(s, mCaseSensitive)))
                lOut << s;
        for (const QString &s : lSecond)
            if (!lMine.contains(hashKey(s, mCaseSensitive)))
                lOut << s;
        return fresh(lOut);
    }

    IkzSListPtr MissingEntries(const IkzSListPtr &mSecondList, bool mCaseSensitive) const override
    {
        const QSet<QString> lMine = keySet(*FList, mCaseSensitive);
        QStringList lOut;
        for (const QString &s : items(mSecondList))
            if (!lMine.contains(hashKey(s, mCaseSensitive)))
                lOut << s;
        return fresh(lOut);
    }

    // Replaces the current items with the file's lines through the copying Init, so a shared list
    // receives them.
    IkzSListPtr LoadFromFile(const QString &mFilename) override { return Init(TkzTextFile::ReadLines(mFilename)); }

    IkzSListPtr SaveToFile(const QString &mFilename) override
    {
        TkzTextFile::WriteLines(mFilename, *FList);
        return self();
    }

    IkzSListPtr LowerCase() override
    {
        for (QString &s : *FList)
            s = kzLowerAZ(s);
        return self();
    }

    IkzSListPtr Map(const TkzIterateStringFunc &mFunc) const override
    {
        QStringList lOut;
        lOut.reserve(FList->size());
        for (const QString &s : *FList)
            lOut << mFunc(s);
        return fresh(lOut);
    }

    IkzSListPtr Sort() override
    {
        // QString's operator< compares UTF-16 code units, so the order is case-sensitive: "B"
        // sorts before "a".
        std::sort(FList->begin(), FList->end());
        return self();
    }

    int StartIndex(const QString &mStartString) const override
    {
        // The prefix test is case-sensitive, unlike the soStart search mode with ignore case.
        for (int i = 0; i < Count(); ++i)
            if (FList->at(i).startsWith(mStartString))
                return i;
        return -1;
    }

    int EndIndex(const QString &mStartString, int mStartIndex) const override
    {
        if (mStartIndex < 0)
            raiseIndex(mStartIndex);
        for (int i = mStartIndex; i < Count(); ++i)
            if (FList->at(i).startsWith(mStartString))
                return i;
        return -1;
    }

    // Equivalent to EndIndexByRegEx from index 0. Each call compiles the pattern again.
    int StartIndexByRegEx(const QString &mRegEx) const override { return EndIndexByRegEx(0, mRegEx); }

    int EndIndexByRegEx(int mStartIndex, const QString &mRegEx) const override
    {
        if (mStartIndex < 0)
            raiseIndex(mStartIndex);
        const QRegularExpression lRe = compileRegEx(mRegEx);
        for (int i = mStartIndex; i < Count(); ++i)
            if (lRe.match(FList->at(i)).hasMatch())
                return i;
        return -1;
    }

    IkzSListPtr ToCodeSite(const QString &mCaption) override
    {
        TkzLog::SendStrings(mCaption.isEmpty() ? QStringLiteral("IkzSList") : mCaption, *FList);
        return self();
    }

    IkzSListPtr UniqueStrings() const override
    {
        QSet<QString> lSeen;
        QStringList lOut;
        for (const QString &s : *FList) {
            // Items that differ only in case share a key; the first spelling seen is kept, and the
            // later ones are dropped.
            QString k = kzUpperAZ(s);
            if (!lSeen.contains(k)) {
                lSeen.insert(k);
                lOut << s;
            }
        }
        return fresh(lOut);
    }

    IkzSListPtr UpperCase() override
    {
        for (QString &s : *FList)
            s = kzUpperAZ(s);
        return self();
    }

private:
    IkzSListPtr self() { return shared_from_this(); }

    // Results of const operations are new, independent lists, never views into this one.
    static IkzSListPtr fresh(const QStringList &mItems) { return kzSList()->Init(mItems); }

    static QStringList items(const IkzSListPtr &mList) { return mList ? mList->AsArray() : QStringList(); }

    void check(int mIndex) const
    {
        // Valid indexes are 0 to Count()-1; Insert and InsertLines check separately because they
        // also accept Count().
        if (mIndex < 0 || mIndex >= FList->size())
            raiseIndex(mIndex);
    }

    // mKeep true keeps the matching lines (ExtractLines); false keeps the lines that do not match
    // (RemoveLines).
    IkzSListPtr filter(const QString &mSearch, TioSearchOption mOption, bool mIgnoreCase, bool mKeep) const
    {
        TkzLineMatcher lMatcher(mSearch, mOption, mIgnoreCase);
        QStringList lOut;
        for (const QString &s : *FList)
            if (lMatcher.Matches(s) == mKeep)
                lOut << s;
        return fresh(lOut);
    }

    TkzStringListPtr FList;
    int FCurNr = 0;
};

} // namespace

// Builds a new matcher on each call, so a regular expression is compiled again for every line
// tested this way.
bool kzLineMatches(const QString &mLine, const QString &mSearch, TioSearchOption mOption, bool mIgnoreCase)
{
    return TkzLineMatcher(mSearch, mOption, mIgnoreCase).Matches(mLine);
}

IkzSListPtr kzSList() { return std::make_shared<TkzSList>(); }
// Both array factories copy the given items into a new, independent list.
IkzSListPtr kzSListFromStrings(const QStringList &mList) { return kzSList()->Init(mList); }
IkzSListPtr kzSListFromArray(const QStringList &mArray) { return kzSList()->Init(mArray); }
IkzSListPtr kzSListSplit(const QString &mText, QChar mDelim) { return kzSList()->Init(mText, mDelim); }
IkzSListPtr kzSListSplitStr(const QString &mText, const QString &mDelim) { return kzSList()->Init(mText, mDelim); }

} // namespace kz
