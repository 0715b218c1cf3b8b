/*
 * A tree over the settings rows. The model shows rows whose "active" value is "1" in bold. While
 * CanFocusCheck is set, the view keeps mouse clicks, double clicks and keyboard moves off root
 * rows, meaning those whose parentid is null or -1.
 */
#include "modules/admin/setupdesk/settingstree.h"

#include <QFont>
#include <QMouseEvent>

namespace setupdesk {

QVariant TSettingsTreeModel::data(const QModelIndex &mIndex, int mRole) const
{
    if (mRole == Qt::FontRole && mIndex.isValid()) {
        const int lActive = FieldIndex(QStringLiteral("active"));
        QFont lFont;
        // A missing "active" column means no row is bold; the value is compared as text, so only
        // "1" counts.
        lFont.setBold(lActive >= 0 && FieldValue(mIndex.row(), lActive).toString() == QLatin1String("1"));
        return lFont;
    }
    return kz::TkzDatasetModel::data(mIndex, mRole);
}

bool TSettingsTreeView::CanFocusNode(const QModelIndex &mNode) const
{
    if (!mNode.isValid())
        return false;
    const QVariant lParent = Value(mNode, QStringLiteral("parentid"));
    // A null parentid counts as a root just like -1.
    return !lParent.isNull() && lParent.toInt() != -1;
}

void TSettingsTreeView::mousePressEvent(QMouseEvent *mEvent)
{
    const QModelIndex lNode = indexAt(mEvent->position().toPoint());
    // The row is tested through its column-0 sibling, so a click in any column of a root is
    // caught; the click is consumed so the selection stays where it was.
    if (CanFocusCheck && lNode.isValid() && !CanFocusNode(lNode.sibling(lNode.row(), 0))) {
        // The branch sign still opens and closes a root.
        if (mEvent->position().x() < visualRect(lNode).x())
            setExpanded(lNode.sibling(lNode.row(), 0), !isExpanded(lNode.sibling(lNode.row(), 0)));
        mEvent->accept();
        return;
    }
    kz::TkzTreeListView::mousePressEvent(mEvent);
}

void TSettingsTreeView::mouseDoubleClickEvent(QMouseEvent *mEvent)
{
    const QModelIndex lNode = indexAt(mEvent->position().toPoint());
    if (CanFocusCheck && lNode.isValid() && !CanFocusNode(lNode.sibling(lNode.row(), 0))) {
        mEvent->accept();
        return;
    }
    kz::TkzTreeListView::mouseDoubleClickEvent(mEvent);
}

QModelIndex TSettingsTreeView::moveCursor(CursorAction mAction, Qt::KeyboardModifiers mModifiers)
{
    QModelIndex lNext = kz::TkzTreeListView::moveCursor(mAction, mModifiers);
    if (!CanFocusCheck)
        return lNext;
    // Skip roots in the direction of the move; stay when there is no node left to go to.
    const QModelIndex lStart = currentIndex();
    const bool lUp = mAction == MoveUp || mAction == MovePageUp || mAction == MoveHome || mAction == MovePrevious
                     || mAction == MoveLeft;
    QModelIndex lCandidate = lNext;
    // Walks one visible row at a time, for at most 1000 steps. For example, MoveDown landing on an
    // expanded root goes on to that root's first child. Running off the end of the tree keeps the
    // old focus.
    for (int i = 0; i < 1000 && lCandidate.isValid() && !CanFocusNode(lCandidate.sibling(lCandidate.row(), 0)); ++i) {
        const QModelIndex lMore = lUp ? indexAbove(lCandidate) : indexBelow(lCandidate);
        if (!lMore.isValid())
            return lStart;
        lCandidate = lMore;
    }
    return lCandidate.isValid() ? lCandidate : lStart;
}

} // namespace setupdesk
