// Edit controls bound to the fields of an editor table's current record: the user's edits
// put the record into edit state and write the field; ToWidgets shows the record again.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace kz {
class TkzDataSet;
}

namespace setupdesk {

class TEditorBinding : public QObject
{
    Q_OBJECT
public:
    TEditorBinding(kz::TkzDataSet *mTable, QObject *mParent);

    void Bind(QLineEdit *mEdit, const QString &mField);
    void Bind(QCheckBox *mCheck, const QString &mField);
    // The field holds the item data (text) of the chosen item.
    void Bind(QComboBox *mCombo, const QString &mField);
    // Shows the current record in every control.
    void ToWidgets();
    // Called after each edit of the user with the field's name.
    std::function<void(const QString &)> OnEdited;

private:
    enum class TKind { Edit, Check, Combo };
    struct TItem
    {
        QWidget *Widget;
        QString Field;
        TKind Kind;
    };
    void Write(const QString &mField, const QVariant &mValue);
    kz::TkzDataSet *FTable;
    QVector<TItem> FItems;
    bool FShowing = false;
};

} // namespace setupdesk
