// The data grid of the host's data pane: shows a module's result set, a text when
// there are no rows, optional multi-select with row check boxes.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QTableView>

class QAbstractItemModel;

namespace zentrive::host {

class TDataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDataGrid(QWidget *mParent = nullptr);
    ~TDataGrid() override;

    // Binds the result set (none unbinds), recreates the columns and fits their widths.
    void Bind(const TzentriveTable &mTable);
    void Unbind() { Bind(nullptr); }
    TzentriveTable BoundTable() const { return FTable; }
    int RowCount() const;

    void SetEmptyText(const QString &mText);
    QString EmptyText() const { return FEmptyText; }
    // Multi-select with a check box on every data row.
    void SetCheckboxSelection(bool mOn);
    bool CheckboxSelection() const { return FCheckboxes; }

    // The table model over a result set (owned by mParent).
    static QAbstractItemModel *CreateModel(const TzentriveTable &mTable, QObject *mParent);

protected:
    void paintEvent(QPaintEvent *mEvent) override;

private:
    TzentriveTable FTable;
    QAbstractItemModel *FModel = nullptr;
    QString FEmptyText;
    bool FCheckboxes = false;
};

} // namespace zentrive::host
