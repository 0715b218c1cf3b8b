// IkzImage: one raster image with loading (file, stream, Base64, clipboard, blob field,
// web address, image views), saving as PNG or JPEG, a Lanczos-3 downscale that never
// enlarges, and placing the image in a grid of tiles on another bitmap.
//
//   auto lImg = kzweb::TkzImage::Create();
//   lImg->LoadFromFile("/tmp/foto.jpg")->ResizeImage(200)->RecodeImage(85)
//       ->SaveToFile("/tmp/thumb.jpg", kzweb::itJPG);
//   if (lImg->HasErrors()) show(lImg->LastErrors().join("\n"));
//
// Nothing raises except the two database helpers: a failing operation appends its German
// message to the error list, which is never emptied (HasErrors stays True). PNG and JPEG go
// through Qt's readers and writers; JPEG 2000 files and code streams are read with OpenJPEG
// within the same allocation budget (QImageReader::allocationLimit), checked on the header.
// JPEG output carries no EXIF or text block.
#pragma once

#include "webclients/webclientsexport.h"

#include "Common/dbconn/kzconnection.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace kz {
class TkzDataSet;
class TkzField;
} // namespace kz

namespace kzweb {

class TkzImageView;
class TkzImageMView;

enum TkzImageType { itPNG = 0, itJPG = 1 };

class IkzImage;
using IkzImagePtr = std::shared_ptr<IkzImage>;

class ZT_WEBCLIENTS_EXPORT IkzImage
{
public:
    virtual ~IkzImage() = default;
    virtual TkzImageType ImageType() const = 0;
    virtual IkzImagePtr AppendToMView(TkzImageMView *mView) = 0;
    // The image as JPEG in Base64 text (empty when it cannot be written).
    virtual QString AsBase64() = 0;
    virtual IkzImagePtr AssignFrom(int mIndex, TkzImageMView *mImageM) = 0;
    virtual IkzImagePtr AssignFrom(TkzImageView *mImage) = 0;
    virtual IkzImagePtr AssignTo(TkzImageView *mImage) = 0;
    virtual IkzImagePtr Clear() = 0;
    virtual IkzImagePtr FillImage(const QColor &mColor) = 0;
    virtual bool HasErrors() const = 0;
    virtual QStringList LastErrors() const = 0;
    virtual IkzImagePtr LoadFromBase64(const QString &mStr) = 0;
    virtual IkzImagePtr LoadFromClipboard() = 0;
    virtual IkzImagePtr LoadFromDataset(kz::TkzDataSet *mDataset, const QString &mImageField) = 0;
    // Only blob fields are read; any other field leaves the object as it is.
    virtual IkzImagePtr LoadFromField(kz::TkzField *mField) = 0;
    virtual IkzImagePtr LoadFromFile(const QString &mFilename) = 0;
    virtual IkzImagePtr LoadFromMView(TkzImageMView *mView, int mIndex) = 0;
    // From the stream's current position; the format is taken from the content.
    virtual IkzImagePtr LoadFromStream(QIODevice *mStream) = 0;
    // Through the project's HTTP client (certificates checked); failures are logged only.
    virtual IkzImagePtr LoadFromUrl(const QString &mUrl) = 0;
    virtual IkzImagePtr MakeThumb(int mDimensions) = 0;
    virtual void ReadImageInfo() = 0;
    // Quality of the next JPEG save (outside 0..100 the nearest of the two); optimal Huffman
    // tables, no EXIF. Records nothing: setting the parameters does not fail.
    virtual IkzImagePtr RecodeImage(int mQuality) = 0;
    // Shrinks to fit a square of mMaxDim (Lanczos-3); never enlarges.
    virtual IkzImagePtr ResizeImage(int mMaxDim) = 0;
    virtual IkzImagePtr SaveToDataset(kz::TkzDataSet *mDataset, const QString &mImageField, TkzImageType mImageType,
                                      bool mPost) = 0;
    // Creates missing folders.
    virtual IkzImagePtr SaveToFile(const QString &mFilename, TkzImageType mImageType) = 0;
    virtual IkzImagePtr SaveToStream(QIODevice *mStream, TkzImageType mImageType) = 0;
    // ResizeImage(mSize), then drawn centred into cell (mPosX, mPosY) (from 1) of a grid of
    // mSize cells separated by mSpace.
    virtual IkzImagePtr SizeAndCopyTo(TkzImageView *mImageEn, int mSize, int mPosX, int mPosY, int mSpace) = 0;
    virtual IkzImagePtr SizeAndCopyTo(QImage *mBitmap, int mSize, int mPosX, int mPosY, int mSpace) = 0;
    virtual IkzImagePtr SelectAll() = 0;
    virtual IkzImagePtr UnSelectAll() = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual QImage &IEBitmap() = 0;
};

class ZT_WEBCLIENTS_EXPORT TkzImage : public IkzImage, public std::enable_shared_from_this<TkzImage>
{
public:
    TkzImage();
    ~TkzImage() override;
    static std::shared_ptr<TkzImage> Create() { return std::make_shared<TkzImage>(); }

    TkzImageType ImageType() const override { return FImageType; }
    IkzImagePtr AppendToMView(TkzImageMView *mView) override;
    QString AsBase64() override;
    IkzImagePtr AssignFrom(int mIndex, TkzImageMView *mImageM) override;
    IkzImagePtr AssignFrom(TkzImageView *mImage) override;
    virtual IkzImagePtr AssignTo(TkzImageView *mImage) override;
    IkzImagePtr Clear() override { return Self(); }
    IkzImagePtr FillImage(const QColor &) override { return Self(); }
    bool HasErrors() const override { return !FLastErrors.isEmpty(); }
    QStringList LastErrors() const override { return FLastErrors; }
    IkzImagePtr LoadFromBase64(const QString &mStr) override;
    IkzImagePtr LoadFromClipboard() override;
    IkzImagePtr LoadFromDataset(kz::TkzDataSet *mDataset, const QString &mImageField) override;
    IkzImagePtr LoadFromField(kz::TkzField *mField) override;
    IkzImagePtr LoadFromFile(const QString &mFilename) override;
    IkzImagePtr LoadFromMView(TkzImageMView *mView, int mIndex) override;
    IkzImagePtr LoadFromStream(QIODevice *mStream) override;
    IkzImagePtr LoadFromUrl(const QString &mUrl) override;
    IkzImagePtr MakeThumb(int mDimensions) override { return ResizeImage(mDimensions); }
    void ReadImageInfo() override;
    IkzImagePtr RecodeImage(int mQuality) override;
    IkzImagePtr ResizeImage(int mMaxDim) override;
    IkzImagePtr SaveToDataset(kz::TkzDataSet *mDataset, const QString &mImageField, TkzImageType mImageType,
                              bool mPost) override;
    IkzImagePtr SaveToFile(const QString &mFilename, TkzImageType mImageType) override;
    IkzImagePtr SaveToStream(QIODevice *mStream, TkzImageType mImageType) override;
    IkzImagePtr SizeAndCopyTo(TkzImageView *mImageEn, int mSize, int mPosX, int mPosY, int mSpace) override;
    IkzImagePtr SizeAndCopyTo(QImage *mBitmap, int mSize, int mPosX, int mPosY, int mSpace) override;
    IkzImagePtr SelectAll() override { return Self(); }
    IkzImagePtr UnSelectAll() override { return Self(); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    QImage &IEBitmap() override { return FImage; }

    bool HasContent() const { return FHasContent; }
    qint64 FileSize() const { return FFileSize; }
    int JpegQuality() const { return FJpegQuality; }

    // Byte size of mImageField in row mID; with mSave written into mSizeField and posted.
    // Names are quoted, the id bound; database errors raise.
    static qint64 CalcDBImageSize(const kz::TkzConnectionPtr &mDB, const QString &mTablename,
                                  const QString &mImageField, const QString &mSizeField, qint64 mID, bool mSave);
    // Writes the current width and height into row mID (names quoted, values bound).
    void SaveDimensionsToDB(const kz::TkzConnectionPtr &mDB, const QString &mTablename, qint64 mID,
                            const QString &mWidthField, const QString &mHeightField);

    // The Lanczos-3 resample used by ResizeImage (any size; exposed for the benchmark).
    static QImage Lanczos3(const QImage &mSource, int mWidth, int mHeight);
    // Reads an image from bytes (PNG, JPEG, ... through Qt; JPEG 2000 through OpenJPEG);
    // a null image when the bytes hold none.
    static QImage Decode(const QByteArray &mBytes);
    // Writes mImage as PNG or JPEG (quality, optimised Huffman tables, no metadata).
    static bool Encode(const QImage &mImage, TkzImageType mType, int mQuality, QIODevice *mOut);

private:
    IkzImagePtr Self();
    void AddError(const QString &mMessage);
    // Decodes mBytes into the image; false (image unchanged) when that fails.
    bool LoadBytes(const QByteArray &mBytes);

    int FAspect = 0;
    QString FFilename;
    TkzImageType FImageType = itPNG;
    QStringList FLastErrors;
    QBuffer FMemStream;
    bool FHasContent = false;
    qint64 FFileSize = 0;
    int FHeight = 0;
    int FWidth = 0;
    int FJpegQuality = 80;
    QImage FImage;
};

} // namespace kzweb
