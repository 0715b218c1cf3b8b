// The data grid of the host's data pane: the core library's grid view over a module's
// result set, a text when there are no rows, optional multi-select with row check boxes.
#pragma once

#include "Common/grid/kzgridview.h"
#include "framework/contract/zentrivemodule.h"

class QAbstractItemModel;

namespace zentrive::host {

class TDataGrid : public kz::TkzGridView
{
    Q_OBJECT
public:
    explicit TDataGrid(QWidget *mParent = nullptr);
    ~TDataGrid() override;

    // Binds the result set (none unbinds), recreates the columns and fits their widths.
    void Bind(const TzentriveTable &mTable);
    void Unbind() { Bind(nullptr); }
    TzentriveTable BoundTable() const { return FTable; }

    // Multi-select with a check box on every data row.
    void SetCheckboxSelection(bool mOn);
    bool CheckboxSelection() const { return CheckBoxSelection(); }

    // A plain table model over a dataset (owned by mParent), for small lists.
    static QAbstractItemModel *CreateModel(const TzentriveTable &mTable, QObject *mParent);

private:
    TzentriveTable FTable;
};

} // namespace zentrive::host
