// The list of integers (record ids, button tags); insertion order, duplicates allowed.
#pragma once

#include "Common/commonexport.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace kz {

class IkzIList;
using IkzIListPtr = std::shared_ptr<IkzIList>;
using TkzIntListPtr = std::shared_ptr<QList<int>>;

class ZT_COMMON_EXPORT IkzIList
{
public:
    virtual ~IkzIList() = default;
    // Works on mList itself from now on (shared, not copied); read the values through it.
    virtual IkzIListPtr Init(const TkzIntListPtr &mList) = 0;
    // The other forms append. A piece that is not an integer raises EkzException;
    // the values before it stay. Text pieces are trimmed, empty pieces skipped.
    virtual IkzIListPtr Init(const QList<int> &mList) = 0;
    virtual IkzIListPtr Init(const QString &mValue, const QString &mDelim) = 0;
    virtual IkzIListPtr Init(const QString &mValue, QChar mDelim) = 0;
    virtual IkzIListPtr Add(int mValue) = 0;
    virtual QString Join(const QString &mDelim) const = 0;
    virtual IkzIListPtr ForEach(const std::function<void(int)> &mProc, int mMax = 0) = 0;
};

class ZT_COMMON_EXPORT TkzIList : public IkzIList, public std::enable_shared_from_this<TkzIList>
{
public:
    TkzIList();
    IkzIListPtr Init(const TkzIntListPtr &mList) override;
    IkzIListPtr Init(const QList<int> &mList) override;
    IkzIListPtr Init(const QString &mValue, const QString &mDelim) override;
    IkzIListPtr Init(const QString &mValue, QChar mDelim) override;
    IkzIListPtr Add(int mValue) override;
    QString Join(const QString &mDelim) const override;
    IkzIListPtr ForEach(const std::function<void(int)> &mProc, int mMax = 0) override;

    // Indexed access; an index outside the list raises EkzException.
    int GetItems(int mIndex) const;
    void SetItems(int mIndex, int mValue);
    int Count() const;

private:
    void addPieces(const QStringList &mPieces);
    TkzIntListPtr FList;
};

IkzIListPtr kzIList();

} // namespace kz
