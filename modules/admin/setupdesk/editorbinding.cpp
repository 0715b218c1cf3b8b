/*
 * Binds line edits, check boxes and combo boxes to fields of a dataset's current record in both
 * directions. Bind stores the widget, field and kind, and connects the widget's user-only signal
 * to Write. Write switches the record from browse to edit state, sets the field and then calls
 * OnEdited. ToWidgets copies the record into every bound control while FShowing is set, so any
 * signal it causes is ignored by Write.
 */
#include "modules/admin/setupdesk/editorbinding.h"

#include "Common/data/kzdbfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace setupdesk {

TEditorBinding::TEditorBinding(kz::TkzDataSet *mTable, QObject *mParent) : QObject(mParent), FTable(mTable) {}

void TEditorBinding::Bind(QLineEdit *mEdit, const QString &mField)
{
    FItems.push_back({mEdit, mField, TKind::Edit});
    // textEdited, clicked and activated fire only on user action, not on setText, setChecked or
    // setCurrentIndex.
    connect(mEdit, &QLineEdit::textEdited, this, [this, mField](const QString &mText) { Write(mField, mText); });
}

void TEditorBinding::Bind(QCheckBox *mCheck, const QString &mField)
{
    FItems.push_back({mCheck, mField, TKind::Check});
    connect(mCheck, &QCheckBox::clicked, this, [this, mField](bool mChecked) { Write(mField, mChecked); });
}

void TEditorBinding::Bind(QComboBox *mCombo, const QString &mField)
{
    FItems.push_back({mCombo, mField, TKind::Combo});
    connect(mCombo, &QComboBox::activated, this,
            [this, mCombo, mField](int mIndex) { Write(mField, mCombo->itemData(mIndex).toString()); });
}

void TEditorBinding::Write(const QString &mField, const QVariant &mValue)
{
    // Edits made while no table is open or no record exists are dropped. A record already in edit
    // or insert state is written directly.
    if (FShowing || !FTable->Active() || FTable->IsEmpty())
        return;
    if (FTable->State() == kz::TkzDataSetState::dsBrowse)
        FTable->Edit();
    FTable->FieldByName(mField)->SetValue(mValue);
    if (OnEdited)
        OnEdited(mField);
}

void TEditorBinding::ToWidgets()
{
    FShowing = true;
    const bool lHasRecord = FTable->Active() && !FTable->IsEmpty();
    for (const TItem &lItem : FItems) {
        // With no record, every control is reset: empty text, unchecked, first combo item.
        kz::TkzField *lField = lHasRecord ? FTable->FindField(lItem.Field) : nullptr;
        switch (lItem.Kind) {
        case TKind::Edit:
            static_cast<QLineEdit *>(lItem.Widget)->setText(lField ? lField->AsString() : QString());
            break;
        case TKind::Check:
            // A null field shows as unchecked.
            static_cast<QCheckBox *>(lItem.Widget)->setChecked(lField && !lField->IsNull() && lField->AsBoolean());
            break;
        case TKind::Combo: {
            auto *lCombo = static_cast<QComboBox *>(lItem.Widget);
            const int lIndex = lCombo->findData(lField ? lField->AsString() : QString());
            // A value not among the items falls back to the first item, but that choice is not
            // written back to the field.
            lCombo->setCurrentIndex(lIndex < 0 ? 0 : lIndex);
            break;
        }
        }
    }
    FShowing = false;
}

} // namespace setupdesk
