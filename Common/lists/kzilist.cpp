/*
 * Keeps a list of integers inside a shared QList<int>. Every Init form except the shared-list one,
 * and Add, append to that list; nothing here clears it. Init with a list pointer makes this object
 * work on the caller's list, so later appends show up there too. Text input is split into pieces,
 * trimmed and converted one piece at a time. Bad indexes go to kzRaise.
 */
#include "Common/lists/kzilist.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/strings/kzstr.h"

#include <QStringList>

namespace kz {

TkzIList::TkzIList() : FList(std::make_shared<QList<int>>()) {}

IkzIListPtr TkzIList::Init(const TkzIntListPtr &mList)
{
    // A null pointer is not stored; the object gets a new empty list, so FList is never null.
    FList = mList ? mList : std::make_shared<QList<int>>();
    return shared_from_this();
}

IkzIListPtr TkzIList::Init(const QList<int> &mList)
{
    // Appends and does not replace: Init({3,4}) after Add(1) gives 1,3,4.
    FList->append(mList);
    return shared_from_this();
}

void TkzIList::addPieces(const QStringList &mPieces)
{
    for (const QString &lPiece : mPieces) {
        QString lText = lPiece.trimmed();
        if (lText.isEmpty())
            continue;
        // A piece " 7 " adds 7, and an all-blank piece adds nothing. StrToInt raising on a piece
        // leaves the earlier pieces' values in the list.
        FList->append(StrToInt(lText));
    }
}

IkzIListPtr TkzIList::Init(const QString &mValue, const QString &mDelim)
{
    addPieces(kzSplitPieces(mValue, mDelim));
    return shared_from_this();
}

IkzIListPtr TkzIList::Init(const QString &mValue, QChar mDelim)
{
    return Init(mValue, QString(mDelim));
}

IkzIListPtr TkzIList::Add(int mValue)
{
    FList->append(mValue);
    return shared_from_this();
}

QString TkzIList::Join(const QString &mDelim) const
{
    QString lOut;
    for (qsizetype i = 0; i < FList->size(); ++i) {
        if (i > 0)
            lOut += mDelim;
        lOut += QString::number(FList->at(i));
    }
    return lOut;
}

IkzIListPtr TkzIList::ForEach(const std::function<void(int)> &mProc, int mMax)
{
    // mMax of 0 or less visits every item; mMax 2 on five items visits the first two.
    for (qsizetype i = 0; i < FList->size() && (mMax <= 0 || i < mMax); ++i)
        mProc(FList->at(i));
    return shared_from_this();
}

int TkzIList::GetItems(int mIndex) const
{
    // Valid indexes are 0 to Count()-1; the message carries the index that was asked for.
    if (mIndex < 0 || mIndex >= FList->size())
        kzRaise(QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(mIndex));
    return FList->at(mIndex);
}

void TkzIList::SetItems(int mIndex, int mValue)
{
    if (mIndex < 0 || mIndex >= FList->size())
        kzRaise(QStringLiteral("Listenindex außerhalb des gültigen Bereichs (%1)").arg(mIndex));
    (*FList)[mIndex] = mValue;
}

int TkzIList::Count() const { return int(FList->size()); }

IkzIListPtr kzIList() { return std::make_shared<TkzIList>(); }

} // namespace kz
