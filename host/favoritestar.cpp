/*
 * A delegate and an identity proxy together show a 0/1 column as an icon. The proxy blanks that
 * column's text, hands out FIcon's icon as decoration and reports right alignment. The delegate
 * then moves the decoration to the right because of that alignment.
 */
#include "host/favoritestar.h"

#include "host/datamodule.h"

namespace zentrive::host {

void TFavoriteStarDelegate::initStyleOption(QStyleOptionViewItem *mOption, const QModelIndex &mIndex) const
{
    QStyledItemDelegate::initStyleOption(mOption, mIndex);
    if (mOption->displayAlignment & Qt::AlignRight)
        mOption->decorationPosition = QStyleOptionViewItem::Right;
    mOption->decorationAlignment = mOption->displayAlignment;
}

TFavoriteStarModel::TFavoriteStarModel(int mColumn, TFavoriteIconProc mIcon, QObject *mParent)
    : QIdentityProxyModel(mParent), FColumn(mColumn), FIcon(std::move(mIcon))
{
}

QVariant TFavoriteStarModel::data(const QModelIndex &mIndex, int mRole) const
{
    if (mIndex.column() != FColumn)
        return QIdentityProxyModel::data(mIndex, mRole);
    switch (mRole) {
    case Qt::DisplayRole: return {};
    case Qt::DecorationRole: {
        // EditRole reads the raw stored value. With no FIcon, or a null icon (as for 0), the cell
        // gets no decoration at all and stays empty.
        const QIcon lIcon = FIcon ? FIcon(QIdentityProxyModel::data(mIndex, Qt::EditRole).toInt()) : QIcon();
        return lIcon.isNull() ? QVariant() : QVariant(lIcon);
    }
    case Qt::TextAlignmentRole: return int(Tdm::icbFavoritesAlignment);
    default: return QIdentityProxyModel::data(mIndex, mRole);
    }
}

} // namespace zentrive::host
