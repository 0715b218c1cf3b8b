// IkzCombo: combo boxes whose items stand for database rows; each item carries the row's
// integer ID (item data, Qt::UserRole). The same class serves tool bars (QToolBar::addWidget)
// and forms.
#pragma once

#include "Common/commonexport.h"

#include <QComboBox>
#include <QString>
#include <QVector>
#include <memory>

namespace kz {

class IkzCombo;
using IkzComboPtr = std::shared_ptr<IkzCombo>;

struct ZT_COMMON_EXPORT TkzComboItem
{
    QString Text;
    int ID = 0;
    bool operator==(const TkzComboItem &) const = default;
};

// The combo box itself: items with their IDs.
class ZT_COMMON_EXPORT TkzComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TkzComboBox(QWidget *mParent = nullptr);
    void AddItem(const QString &mText, int mID);
    int ItemID(int mIndex) const;
};

class ZT_COMMON_EXPORT IkzCombo
{
public:
    virtual ~IkzCombo() = default;
    // -1 when nothing is selected.
    virtual int ItemIndex() const = 0;
    virtual QVector<TkzComboItem> Items() const = 0;
    virtual IkzComboPtr SetItemIndex(int mIndex) = 0;
    // The ID of the selected item; raises the list index error when nothing is selected.
    virtual int CurID() const = 0;
    // The ID of the item with that index (-1 = the selected item); raises outside the list.
    virtual int IntFromObject(int mIndex) const = 0;
    // The index of the first item carrying the ID, -1 when none.
    virtual int ItemIndexByObjectAsID(int mID) const = 0;
};

class ZT_COMMON_EXPORT TkzCombo : public IkzCombo, public std::enable_shared_from_this<TkzCombo>
{
public:
    // Any combo box; the IDs are read from Qt::UserRole (not owned).
    explicit TkzCombo(QComboBox *mComboBox);
    int ItemIndex() const override;
    QVector<TkzComboItem> Items() const override;
    IkzComboPtr SetItemIndex(int mIndex) override;
    int CurID() const override;
    int IntFromObject(int mIndex) const override;
    int ItemIndexByObjectAsID(int mID) const override;

private:
    QComboBox *FComboBox;
};

IkzComboPtr kzCombo(QComboBox *mComboBox);

} // namespace kz
