/*
 * Builds a margin-free pane with a bold plain-text caption over a read-only grid, handing both
 * widgets back through the reference parameters.
 */
#include "modules/campus/frame/campuspane.h"

#include "Common/grid/kzgridview.h"

#include <QLabel>
#include <QTreeView>
#include <QVBoxLayout>

namespace zentrive::campus {

QWidget *CaptionedGridPane(QWidget *mParent, QLabel *&mCaption, kz::TkzGridView *&mGrid, const QString &mName,
                           const QString &mCaptionText)
{
    auto *lPane = new QWidget(mParent);
    auto *lLayout = new QVBoxLayout(lPane);
    lLayout->setContentsMargins(0, 0, 0, 0);
    mCaption = new QLabel(lPane);
    mCaption->setTextFormat(Qt::PlainText); // captions name campus data (rooms, courses)
    mCaption->setText(mCaptionText);
    QFont lBold = mCaption->font();
    lBold.setBold(true);
    mCaption->setFont(lBold);
    mGrid = new kz::TkzGridView(lPane);
    mGrid->setObjectName(mName);
    mGrid->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lLayout->addWidget(mCaption);
    // Stretch 1 gives the grid all the height the caption leaves.
    lLayout->addWidget(mGrid, 1);
    return lPane;
}

} // namespace zentrive::campus
