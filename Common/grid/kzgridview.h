// The data grid: a tree view over the grid proxy (sort, filter, group) of a flat table model,
// with columns bound to field names, a footer with summaries, row check boxes and multi-select,
// a text for an empty grid, a find field and best fit over a bounded sample of rows.
// The focused data row follows the source's cursor and moves it.
#pragma once

#include "Common/commonexport.h"

#include "Common/grid/kzgridmodel.h"
#include "Common/grid/kzgridproxy.h"

#include <QHash>
#include <QSet>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTimer;

namespace kz {

class TkzGridView;
class TkzGridTree;
class TkzGridFooter;
class TkzGridRowIndicator;

// A column of the grid, bound to a field by name. Owned by its view.
class ZT_COMMON_EXPORT TkzGridColumn
{
public:
    TkzGridColumn(TkzGridView *mView, int mLogical) : FView(mView), FLogical(mLogical) {}
    // Component-style name: "col" + field name.
    QString Name() const;
    QString FieldName() const;
    QString Caption() const;
    void SetCaption(const QString &mCaption);
    bool Visible() const;
    void SetVisible(bool mVisible);
    int Width() const;
    void SetWidth(int mWidth);
    // Position among all columns as shown (hidden ones included), from 0.
    int Index() const;
    void SetIndex(int mIndex);
    // Position in the model (creation order).
    int ModelIndex() const { return FLogical; }
    void BestFit(int mSampleRows = 500);

private:
    TkzGridView *FView;
    int FLogical;
    // A hidden section reports no width: the one it comes back with.
    int FHiddenWidth = 0;
};

enum class TkzSummaryKind { Count, Sum, Min, Max, Average };

struct ZT_COMMON_EXPORT TkzSummaryItem
{
    QString FieldName;
    TkzSummaryKind Kind = TkzSummaryKind::Count;
    // "%1" is replaced by the value.
    QString Format = QStringLiteral("%1");
};

// One row of the grid as the export and the helpers see it.
struct ZT_COMMON_EXPORT TkzGridExportRow
{
    bool Group = false;
    int Level = 0;
    QString Label;          // group rows
    QVector<QVariant> Values; // data rows: one per exported column
};

class ZT_COMMON_EXPORT TkzGridView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString EmptyText READ EmptyText WRITE SetEmptyText)
    Q_PROPERTY(bool FooterVisible READ FooterVisible WRITE SetFooterVisible)
    Q_PROPERTY(bool FindPanelVisible READ FindPanelVisible WRITE SetFindPanelVisible)
    Q_PROPERTY(bool RowIndicatorVisible READ RowIndicatorVisible WRITE SetRowIndicatorVisible)
    Q_PROPERTY(bool MultiSelect READ MultiSelect WRITE SetMultiSelect)
    Q_PROPERTY(bool CheckBoxSelection READ CheckBoxSelection WRITE SetCheckBoxSelection)
public:
    explicit TkzGridView(QWidget *mParent = nullptr);
    ~TkzGridView() override;

    // The flat table (not owned unless given with mOwned).
    void SetSourceModel(TkzGridSourceModel *mModel, bool mOwned = false);
    TkzGridSourceModel *SourceModel() const { return FSource; }
    TkzGridProxy *Proxy() const { return FProxy; }
    QTreeView *Tree() const;

    // Columns
    void ClearColumns();
    void CreateColumns(const QStringList &mFieldNames);
    // One column per field of the source.
    void CreateAllColumns();
    int ColumnCount() const { return int(FColumns.size()); }
    TkzGridColumn *Column(int mModelIndex) const;
    TkzGridColumn *ColumnByFieldName(const QString &mFieldName) const;
    // Columns in the order shown (hidden ones included).
    QList<TkzGridColumn *> ColumnsInViewOrder() const;
    // Fits the widths of all visible columns to header and the first mSampleRows rows.
    void BestFitColumns(int mSampleRows = 500);
    int BestFitWidth(int mModelIndex, int mSampleRows = 500) const;

    // Sorting, grouping, filter, find text
    void SetSortFields(const QVector<TkzSortField> &mFields);
    void SetGroupFields(const QStringList &mFields);
    QStringList GroupFields() const { return FProxy->GroupFields(); }
    void SetFilter(const TkzGridFilter &mFilter);
    TkzGridFilter Filter() const { return FProxy->Filter(); }
    void SetFindText(const QString &mText);

    QString EmptyText() const { return FEmptyText; }
    void SetEmptyText(const QString &mText);
    bool FooterVisible() const;
    void SetFooterVisible(bool mVisible);
    bool FindPanelVisible() const;
    // A narrow strip left of the rows with a marker at the focused row (off by default).
    bool RowIndicatorVisible() const;
    void SetRowIndicatorVisible(bool mVisible);
    // Where the marker is drawn, in the strip's coordinates; empty when hidden or no row is focused.
    QRect RowIndicatorMarker() const;
    void SetFindPanelVisible(bool mVisible);
    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool mOn);
    bool CheckBoxSelection() const { return FCheckBoxes; }
    void SetCheckBoxSelection(bool mOn);

    // Footer summaries, shown under the column of their field.
    std::vector<TkzSummaryItem> &FooterSummaries() { return FSummaries; }
    void FooterChanged();
    // The text the footer shows for a summary item.
    QString SummaryText(const TkzSummaryItem &mItem) const;

    // Rows as the view shows them: group rows and the data rows of expanded groups, from 0.
    int RowCount() const;
    QModelIndex RowIndex(int mRow) const;
    int RowOfIndex(const QModelIndex &mIndex) const;
    bool IsDataRow(const QModelIndex &mIndex) const;
    // Source row of a proxy index, -1 for group rows.
    int SourceRow(const QModelIndex &mIndex) const;
    // Value of a field in a row given by its proxy index (Null for group rows and unknown fields).
    QVariant Value(const QModelIndex &mIndex, const QString &mFieldName) const;

    QModelIndex FocusedIndex() const;
    int FocusedRow() const;
    void SetFocusedRow(int mRow);

    // Selected rows (column 0 proxy indexes) in the order they were selected.
    QModelIndexList SelectedIndexes() const;
    // The same as source rows: stable while callbacks change data and rows move.
    std::vector<int> SelectedSourceRows() const;
    void SelectRow(int mRow, bool mSelected = true);
    void SelectAll();
    void ClearSelection();

    // All rows with every group expanded, visible columns in view order.
    std::vector<TkzGridExportRow> ExportRows(QList<TkzGridColumn *> *mColumns = nullptr) const;
    void ExportToXlsx(const QString &mFileName) const;

    // Own layout text: columns (field, caption, visible, width, index), sort and grouping.
    QByteArray SaveLayout() const;
    // Creates columns the text holds and the view lacks; deletes none.
    // Raises EkzException for a text of another form.
    void RestoreLayout(const QByteArray &mLayout);

    // Called before a data cell is drawn (colours, fonts).
    using TCustomDraw = std::function<void(const QModelIndex &, QStyleOptionViewItem &)>;
    void SetCustomDrawCell(TCustomDraw mHandler) { FCustomDraw = std::move(mHandler); }
    const TCustomDraw &CustomDrawCell() const { return FCustomDraw; }

signals:
    void FocusedRowChanged();
    void SelectionChanged();

private:
    friend class TkzGridColumn;
    friend class TkzGridTree;
    friend class TkzGridFooter;
    void RebuildColumns();
    void InvalidateRows();
    void BuildRowCache() const;
    void OnCurrentChanged(const QModelIndex &mCurrent);
    void OnSourceCurrentRowChanged(int mRow);
    void RefocusCurrentRecord();
    void OnSelectionChanged(const QItemSelection &mSelected, const QItemSelection &mDeselected);
    void ShowHeaderMenu(const QPoint &mPos);
    void UpdateFindColumns();
    // Group rows stay expanded unless the user collapsed them (kept by their key path).
    QString GroupPath(const QModelIndex &mGroup) const;
    void RestoreExpansion();

    TkzGridSourceModel *FSource = nullptr;
    std::unique_ptr<TkzGridSourceModel> FOwnedSource;
    TkzGridProxy *FProxy;
    TkzGridTree *FTree;
    TkzGridFooter *FFooter;
    TkzGridRowIndicator *FIndicator;
    QLineEdit *FFindEdit;
    QTimer *FFindTimer;
    std::vector<std::unique_ptr<TkzGridColumn>> FColumns;
    std::vector<TkzSummaryItem> FSummaries;
    QString FEmptyText;
    bool FMultiSelect = false;
    bool FCheckBoxes = false;
    bool FSyncing = false;
    bool FRefocusSelects = false;
    mutable bool FRowsDirty = true;
    mutable std::vector<QModelIndex> FRowCache;
    QSet<QString> FCollapsed;
    bool FRestoringExpansion = false;
    QHash<int, quint64> FSelOrder;
    quint64 FSelSeq = 0;
    TCustomDraw FCustomDraw;
};

} // namespace kz
