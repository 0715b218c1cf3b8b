// The star column of the module tree and the favourites grid (icbFavorites): the value 1 shows
// the star of the favourites image list, 0 nothing, drawn on the side the cell is aligned to.
#pragma once

#include <QIdentityProxyModel>
#include <QIcon>
#include <QStyledItemDelegate>

#include <functional>

namespace zentrive::host {

// The icon for a star column value (0 none, 1 the star).
using TFavoriteIconProc = std::function<QIcon(int mValue)>;

// Draws a cell's icon at the side of its text alignment (the default delegate draws it left).
class TFavoriteStarDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *mOption, const QModelIndex &mIndex) const override;
};

// A table model whose column mColumn shows its 0/1 values as the star (decoration role, no
// text) aligned right; the other columns are the source's.
class TFavoriteStarModel : public QIdentityProxyModel
{
    Q_OBJECT
public:
    TFavoriteStarModel(int mColumn, TFavoriteIconProc mIcon, QObject *mParent = nullptr);
    QVariant data(const QModelIndex &mIndex, int mRole = Qt::DisplayRole) const override;

private:
    int FColumn;
    TFavoriteIconProc FIcon;
};

} // namespace zentrive::host
