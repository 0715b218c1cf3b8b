/*
 * Wraps a Qt combo box whose items carry integer IDs as Qt::UserRole data. TkzComboBox fills such
 * a box, and TkzCombo reads it through IkzCombo. kzCombo creates the shared wrapper that
 * SetItemIndex relies on.
 */
#include "Common/grid/kzcombo.h"

#include "Common/base/kzexception.h"

namespace kz {

namespace {

[[noreturn]] void RaiseListIndex(int mIndex)
{
    kzRaise(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(mIndex));
}

} // namespace

TkzComboBox::TkzComboBox(QWidget *mParent) : QComboBox(mParent) {}

// addItem stores the ID under Qt::UserRole, where ItemID and TkzCombo read it.
void TkzComboBox::AddItem(const QString &mText, int mID) { addItem(mText, mID); }

int TkzComboBox::ItemID(int mIndex) const { return itemData(mIndex, Qt::UserRole).toInt(); }

TkzCombo::TkzCombo(QComboBox *mComboBox) : FComboBox(mComboBox) {}

IkzComboPtr kzCombo(QComboBox *mComboBox) { return std::make_shared<TkzCombo>(mComboBox); }

int TkzCombo::ItemIndex() const { return FComboBox->currentIndex(); }

QVector<TkzComboItem> TkzCombo::Items() const
{
    QVector<TkzComboItem> l;
    l.reserve(FComboBox->count());
    for (int i = 0; i < FComboBox->count(); ++i)
        l.append({FComboBox->itemText(i), FComboBox->itemData(i, Qt::UserRole).toInt()});
    return l;
}

IkzComboPtr TkzCombo::SetItemIndex(int mIndex)
{
    FComboBox->setCurrentIndex(mIndex);
    // Requires the object to be owned by a shared_ptr, as kzCombo creates it.
    return shared_from_this();
}

int TkzCombo::CurID() const { return IntFromObject(-1); }

int TkzCombo::IntFromObject(int mIndex) const
{
    // -1 selects the current item; with nothing selected that index is still -1, and the error
    // reports -1.
    const int i = mIndex == -1 ? FComboBox->currentIndex() : mIndex;
    if (i < 0 || i >= FComboBox->count())
        RaiseListIndex(i);
    return FComboBox->itemData(i, Qt::UserRole).toInt();
}

int TkzCombo::ItemIndexByObjectAsID(int mID) const
{
    for (int i = 0; i < FComboBox->count(); ++i) {
        const QVariant v = FComboBox->itemData(i, Qt::UserRole);
        // Items without data are skipped, so an ID of 0 never matches them.
        if (v.isValid() && v.toInt() == mID)
            return i;
    }
    return -1;
}

} // namespace kz
