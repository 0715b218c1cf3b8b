// Two small image views that the image helper (kzimage.h) copies pictures into and out of:
// TkzImageView shows one bitmap scaled to fit; TkzImageMView holds a row of bitmaps and shows
// them as thumbnails.
//
//   kzweb::TkzImageView lView;                 // lView.Bitmap() = ...; lView.Refresh();
//   kzweb::TkzImageMView lStrip;
//   int i = lStrip.AppendImage();              // an empty slot at the end
//   lStrip.SetImage(i, lPicture);              // Image(i) raises kz::EkzException for a bad index
#pragma once

#include "webclients/webclientsexport.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace kzweb {

class ZT_WEBCLIENTS_EXPORT TkzImageView : public QWidget
{
    Q_OBJECT
public:
    explicit TkzImageView(QWidget *mParent = nullptr);
    QImage &Bitmap() { return FBitmap; }
    const QImage &Bitmap() const { return FBitmap; }
    // Repaints after the bitmap was changed.
    void Refresh() { update(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *mEvent) override;

private:
    QImage FBitmap;
};

class ZT_WEBCLIENTS_EXPORT TkzImageMView : public QWidget
{
    Q_OBJECT
public:
    explicit TkzImageMView(QWidget *mParent = nullptr);
    int ImageCount() const { return static_cast<int>(FImages.size()); }
    // Appends an empty image; returns its index.
    int AppendImage();
    void SetImage(int mIndex, const QImage &mImage);
    const QImage &Image(int mIndex) const;
    // Side of the square cell of one thumbnail.
    int ThumbSize() const { return FThumbSize; }
    void SetThumbSize(int mSize);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *mEvent) override;

private:
    void CheckIndex(int mIndex) const;
    std::vector<QImage> FImages;
    int FThumbSize = 96;
};

} // namespace kzweb
