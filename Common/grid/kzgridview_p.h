// Inner widgets of the data grid: the tree view with its cell painting and the footer bar.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

namespace kz {

class TkzGridView;

class TkzGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TkzGridDelegate(TkzGridView *mGrid, QObject *mParent) : QStyledItemDelegate(mParent), FGrid(mGrid) {}
    void paint(QPainter *mPainter, const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const override;
    // The check box square of a cell in the first shown column.
    static QRect CheckRect(const QRect &mCell);

private:
    TkzGridView *FGrid;
};

class TkzGridTree : public QTreeView
{
    Q_OBJECT
public:
    explicit TkzGridTree(TkzGridView *mGrid);
    bool IsCheckColumn(int mLogical) const;
    // Logical index of the first shown column, -1 when none.
    int FirstShownColumn() const;
    // Indentation, branches and check boxes go into the first shown column.
    void UpdateTreePosition();

protected:
    void drawRow(QPainter *mPainter, const QStyleOptionViewItem &mOption, const QModelIndex &mIndex) const override;
    void paintEvent(QPaintEvent *mEvent) override;
    void mousePressEvent(QMouseEvent *mEvent) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    TkzGridView *FGrid;
};

// The row indicator: a narrow strip left of the rows marking the focused row.
class TkzGridRowIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 14;
    explicit TkzGridRowIndicator(TkzGridView *mGrid);
    QSize sizeHint() const override { return {Width, 0}; }
    // The marker's rectangle in this widget, empty when no row is focused or it is scrolled away.
    QRect MarkerRect() const;

protected:
    void paintEvent(QPaintEvent *mEvent) override;

private:
    TkzGridView *FGrid;
};

class TkzGridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TkzGridFooter(TkzGridView *mGrid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *mEvent) override;

private:
    TkzGridView *FGrid;
};

} // namespace kz
