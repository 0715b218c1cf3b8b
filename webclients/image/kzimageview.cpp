/*
 * Paints the two image widgets. The single view fills its background and draws its bitmap fitted
 * into the whole widget. The strip lays its images out left to right in square cells of the
 * thumbnail size, with an 8-pixel margin and gap. Both go through one helper that shrinks but
 * never enlarges, keeps the aspect ratio and centres the result. Strip methods that take an index
 * check it first and raise on a bad one. Every change schedules a repaint; changes in count or
 * cell size also update the geometry so layouts pick up the new size hint.
 */
#include "webclients/image/kzimageview.h"

#include "Common/base/kzexception.h"

#include <QPaintEvent>
#include <QPainter>

namespace kzweb {

namespace {

// mImage scaled to fit mBox, centred in it.
void DrawFitted(QPainter &mPainter, const QImage &mImage, const QRect &mBox)
{
    if (mImage.isNull() || mBox.isEmpty())
        return;
    QSize lSize = mImage.size();
    // Only an image larger than the box is scaled, keeping its aspect ratio; a smaller one keeps
    // its own size. Example: 400x100 in a 200x200 box becomes 200x50, placed 75 pixels down.
    if (lSize.width() > mBox.width() || lSize.height() > mBox.height())
        lSize.scale(mBox.size(), Qt::KeepAspectRatio);
    const QRect lTarget(mBox.x() + (mBox.width() - lSize.width()) / 2, mBox.y() + (mBox.height() - lSize.height()) / 2,
                        lSize.width(), lSize.height());
    mPainter.setRenderHint(QPainter::SmoothPixmapTransform);
    mPainter.drawImage(lTarget, mImage);
}

} // namespace

TkzImageView::TkzImageView(QWidget *mParent) : QWidget(mParent) {}

QSize TkzImageView::sizeHint() const
{
    // Before any bitmap is set the hint is a fixed 200x150; otherwise it is the bitmap size with
    // each side capped separately at 800 and 600.
    return FBitmap.isNull() ? QSize(200, 150) : FBitmap.size().boundedTo(QSize(800, 600));
}

void TkzImageView::paintEvent(QPaintEvent *)
{
    QPainter lPainter(this);
    lPainter.fillRect(rect(), palette().window());
    DrawFitted(lPainter, FBitmap, rect());
}

TkzImageMView::TkzImageMView(QWidget *mParent) : QWidget(mParent) {}

int TkzImageMView::AppendImage()
{
    FImages.emplace_back();
    updateGeometry();
    update();
    return ImageCount() - 1;
}

void TkzImageMView::CheckIndex(int mIndex) const
{
    if (mIndex < 0 || mIndex >= ImageCount())
        kz::kzRaise(QStringLiteral("Ungültiger Bildindex %1 (%2 Bilder)").arg(mIndex).arg(ImageCount()));
}

void TkzImageMView::SetImage(int mIndex, const QImage &mImage)
{
    CheckIndex(mIndex);
    FImages[static_cast<size_t>(mIndex)] = mImage;
    update();
}

const QImage &TkzImageMView::Image(int mIndex) const
{
    CheckIndex(mIndex);
    return FImages[static_cast<size_t>(mIndex)];
}

void TkzImageMView::SetThumbSize(int mSize)
{
    // Cells are at least 16 pixels; smaller or negative requests become 16.
    FThumbSize = qMax(16, mSize);
    updateGeometry();
    update();
}

QSize TkzImageMView::sizeHint() const
{
    // Even with no images there is room for one cell, so the empty strip keeps a size. Example: 3
    // images at 96 give 3*104+8 = 320 wide and 112 high.
    const int lCount = qMax(1, ImageCount());
    return {lCount * (FThumbSize + 8) + 8, FThumbSize + 16};
}

void TkzImageMView::paintEvent(QPaintEvent *)
{
    QPainter lPainter(this);
    lPainter.fillRect(rect(), palette().base());
    const int lCell = FThumbSize + 8;
    for (int i = 0; i < ImageCount(); ++i) {
        const QRect lBox(8 + i * lCell, 8, FThumbSize, FThumbSize);
        lPainter.setPen(palette().mid().color());
        // The frame sits one pixel outside the cell on the left and top, so it does not cover the
        // image.
        lPainter.drawRect(lBox.adjusted(-1, -1, 0, 0));
        DrawFitted(lPainter, FImages[static_cast<size_t>(i)], lBox);
    }
}

} // namespace kzweb
