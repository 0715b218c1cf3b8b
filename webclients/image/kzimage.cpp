/*
 * Loads images from bytes, files, streams, base64 text, the clipboard, image views, database
 * fields and URLs into one QImage (FImage), shrinks it with a two-pass Lanczos-3 filter and writes
 * it out as JPEG or PNG. Loads that start from bytes go through LoadBytes and Decode: JPEG 2000
 * data is decoded from memory with openjpeg after its header has been checked against Qt's image
 * allocation limit, and other formats go to QImageReader. Successful loads and resizes refresh the
 * cached width, height and content flag through ReadImageInfo, most failures append German
 * messages to FLastErrors instead of raising, and each fluent method returns Self(). FJpegQuality
 * applies to every later JPEG encode, FMemStream is emptied after each database transfer, and the
 * database helpers admit only table and column names of 1 to 64 letters, digits or underscores.
 */
#include "webclients/image/kzimage.h"

#include "webclients/http/kzhttpclient.h"
#include "webclients/image/kzimageview.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbfield.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace kzweb {

namespace {

// ---------------------------------------------------------------- Lanczos-3

constexpr double kLanczosSupport = 3.0;

double Sinc(double x)
{
    // Exact zero is special-cased because sin(p)/p would be 0/0 there; the limit is 1.
    if (x == 0.0)
        return 1.0;
    const double p = M_PI * x;
    return std::sin(p) / p;
}

double Lanczos(double x)
{
    x = std::fabs(x);
    // Taps outside three units from the centre get no weight, so every filter has a finite width.
    return x < kLanczosSupport ? Sinc(x) * Sinc(x / kLanczosSupport) : 0.0;
}

// Filter taps of one axis: for output i, Count[i] weights from input Start[i] on, stored at
// i * Stride in Weights (normalised to sum 1).
struct TAxis
{
    std::vector<int> Start;
    std::vector<int> Count;
    std::vector<float> Weights;
    int Stride = 0;
};

// Builds the resampling weights for one axis. The filter widens by the shrink factor, so every
// input pixel contributes when downscaling. Example: 1000 to 250 gives scale 4, support 12 and a
// stride of 26. Output 0 centres on 2.0, so it reads inputs 0 to 13, which is 14 taps.
TAxis Taps(int mIn, int mOut)
{
    TAxis a;
    const double lScale = double(mIn) / double(mOut);
    const double lFilterScale = std::max(lScale, 1.0);
    const double lSupport = kLanczosSupport * lFilterScale;
    // Two extra slots absorb rounding of the start and stop indexes. The stop is also clamped to
    // Start + Stride, so one output row never writes past its slice of Weights.
    a.Stride = int(std::ceil(2.0 * lSupport)) + 2;
    a.Start.resize(size_t(mOut));
    a.Count.resize(size_t(mOut));
    a.Weights.assign(size_t(mOut) * size_t(a.Stride), 0.0f);
    std::vector<double> lW(size_t(a.Stride));
    for (int i = 0; i < mOut; ++i) {
        // Pixel centres sit at half-integers. Example: upscaling 100 to 200 gives output 10 the
        // centre 10.5 * 0.5 = 5.25, with inputs 2 to 7 (six taps).
        const double lCenter = (i + 0.5) * lScale;
        int lStart = std::max(0, int(lCenter - lSupport + 0.5));
        int lStop = std::min(mIn, int(lCenter + lSupport + 0.5));
        lStop = std::min(lStop, lStart + a.Stride);
        double lSum = 0.0;
        int n = 0;
        for (int j = lStart; j < lStop; ++j, ++n) {
            // Adding 0.5 measures from the input pixel's centre, and dividing by lFilterScale
            // stretches the kernel when shrinking.
            lW[size_t(n)] = Lanczos((j - lCenter + 0.5) / lFilterScale);
            lSum += lW[size_t(n)];
        }
        if (n == 0) {  // cannot happen for mIn >= 1; keep one tap
            lStart = std::min(mIn - 1, int(lCenter));
            n = 1;
            lW[0] = lSum = 1.0;
        }
        a.Start[size_t(i)] = lStart;
        a.Count[size_t(i)] = n;
        for (int k = 0; k < n; ++k)
            a.Weights[size_t(i) * size_t(a.Stride) + size_t(k)] = float(lW[size_t(k)] / lSum);
    }
    return a;
}

// Runs mWork(from, to) over [0, mCount) on a few threads.
template <class F>
void Parallel(int mCount, F mWork)
{
    // Splits the range into at most 8 contiguous slices and keeps at least 16 items per slice.
    // Below 32 items, the work runs inline on the calling thread.
    const int lThreads = std::clamp(int(std::thread::hardware_concurrency()), 1, 8);
    const int lParts = std::min(lThreads, std::max(1, mCount / 16));
    if (lParts <= 1) {
        mWork(0, mCount);
        return;
    }
    std::vector<std::thread> lPool;
    // Ceiling division. Example: 100 rows over 6 parts gives a step of 17, so the slices are 0-17,
    // 17-34, ..., 85-100.
    const int lStep = (mCount + lParts - 1) / lParts;
    for (int p = 0; p < lParts; ++p) {
        const int lFrom = p * lStep;
        const int lTo = std::min(mCount, lFrom + lStep);
        if (lFrom < lTo)
            lPool.emplace_back([=] { mWork(lFrom, lTo); });
    }
    // Every thread is joined before returning, so buffers captured by reference outlive the work.
    for (auto &t : lPool)
        t.join();
}

inline uchar ToByte(float v)
{
    // Rounds to the nearest value and saturates. Example: 254.6 gives 255, and -3.2 gives 0.
    // Lanczos lobes can overshoot the 0..255 range.
    v += 0.5f;
    return v <= 0.0f ? 0 : v >= 255.0f ? 255 : uchar(v);
}

// ---------------------------------------------------------------- JPEG 2000

struct TMemSource
{
    const uchar *Data;
    OPJ_SIZE_T Size;
    OPJ_SIZE_T Pos;
};

OPJ_SIZE_T MemRead(void *mBuffer, OPJ_SIZE_T mBytes, void *mUser)
{
    auto *s = static_cast<TMemSource *>(mUser);
    // Once every byte is consumed, returns (OPJ_SIZE_T)-1 rather than 0.
    if (s->Pos >= s->Size)
        return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = std::min(mBytes, s->Size - s->Pos);
    std::memcpy(mBuffer, s->Data + s->Pos, n);
    s->Pos += n;
    return n;
}

OPJ_OFF_T MemSkip(OPJ_OFF_T mBytes, void *mUser)
{
    auto *s = static_cast<TMemSource *>(mUser);
    // The target is clamped into [0, Size], so the return value is the distance actually moved. It
    // may be shorter than asked, or negative for a backward skip.
    const OPJ_OFF_T lTarget = std::clamp<OPJ_OFF_T>(OPJ_OFF_T(s->Pos) + mBytes, 0, OPJ_OFF_T(s->Size));
    const OPJ_OFF_T lMoved = lTarget - OPJ_OFF_T(s->Pos);
    s->Pos = OPJ_SIZE_T(lTarget);
    return lMoved;
}

OPJ_BOOL MemSeek(OPJ_OFF_T mPos, void *mUser)
{
    auto *s = static_cast<TMemSource *>(mUser);
    // Seeking exactly to Size is allowed and leaves the stream at its end; anything beyond it, or
    // below 0, fails.
    if (mPos < 0 || OPJ_SIZE_T(mPos) > s->Size)
        return OPJ_FALSE;
    s->Pos = OPJ_SIZE_T(mPos);
    return OPJ_TRUE;
}

// Compares the first 12 bytes with a fixed signature, so a shorter buffer never matches.
bool IsJp2(const QByteArray &b)
{
    static const char kBox[] = "\x00\x00\x00\x0CjP  \r\n\x87\n";
    return b.size() >= 12 && std::memcmp(b.constData(), kBox, 12) == 0;
}

bool IsJ2k(const QByteArray &b)
{
    // Checks four fixed leading bytes; data that matches is handed to the raw-codestream decoder.
    return b.size() >= 4 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0x4F && uchar(b[2]) == 0xFF && uchar(b[3]) == 0x51;
}

// Whether one buffer of mBytes fits the allocation budget Qt gives its own image readers
// (QImageReader::allocationLimit in MB, 0 = none).
bool WithinAllocationLimit(quint64 mBytes)
{
    const int lMb = QImageReader::allocationLimit();
    // The limit is in megabytes; shifting by 20 converts it to bytes.
    return lMb <= 0 || mBytes <= (quint64(lMb) << 20);
}

// Reads mBytes bytes from mPos as an unsigned big-endian number. The caller must keep mPos +
// mBytes within the buffer.
quint64 BigEndian(const QByteArray &b, qint64 mPos, int mBytes)
{
    quint64 v = 0;
    for (int i = 0; i < mBytes; ++i)
        v = v << 8 | uchar(b[mPos + i]);
    return v;
}

// Calls mVisit(type, content start, content end) for each box in [mFrom, mTo) of a JP2 file
// until it returns false or the boxes end.
template <class F>
void Jp2Boxes(const QByteArray &b, qint64 mFrom, qint64 mTo, F mVisit)
{
    // Each box starts with a 4-byte big-endian length and a 4-byte type. Example: length 20 at
    // offset 0 gives content [8, 20), and the next box starts at 20.
    for (qint64 lPos = mFrom; lPos + 8 <= mTo;) {
        quint64 lLength = BigEndian(b, lPos, 4);
        qint64 lHeader = 8;
        // A length of 1 means an 8-byte length follows the type, so the header is 16 bytes.
        if (lLength == 1) {
            if (lPos + 16 > mTo)
                return;
            lLength = BigEndian(b, lPos + 8, 8);
            lHeader = 16;
        } else if (lLength == 0) {
            // A length of 0 means the box runs to the end of the range.
            lLength = quint64(mTo - lPos);
        }
        // A length shorter than its own header, or one that runs past the range, ends the walk. A
        // zero-length loop and reads beyond the buffer are both ruled out.
        if (lLength < quint64(lHeader) || lLength > quint64(mTo - lPos))
            return;
        if (!mVisit(b.mid(lPos + 4, 4), lPos + lHeader, lPos + qint64(lLength)))
            return;
        lPos += qint64(lLength);
    }
}

// The channels the palette of a JP2 file (pclr box in its header box) gives; 0 without one.
// The decoder expands the image to them, one sample buffer each.
int Jp2PaletteChannels(const QByteArray &mBytes)
{
    int lChannels = 0;
    Jp2Boxes(mBytes, 0, mBytes.size(), [&](const QByteArray &mType, qint64 mStart, qint64 mEnd) {
        if (mType == "jp2h")
            Jp2Boxes(mBytes, mStart, mEnd, [&](const QByteArray &mSub, qint64 mSubStart, qint64 mSubEnd) {
                if (mSub == "pclr" && mSubEnd - mSubStart >= 3)
                    lChannels = std::max(lChannels, int(uchar(mBytes[mSubStart + 2])));
                return true;
            });
        // Stops the top-level walk after the codestream box, so the image data itself is never
        // scanned.
        return mType != "jp2c";
    });
    return lChannels;
}

// Grey, grey + alpha, RGB or RGBA with every component at full size, and both the decoder's
// sample buffers (32 bits a sample, the palette's channels beside the indexes) and the
// bitmap within the allocation budget. Checked on the header, before any sample is decoded.
bool Jpeg2000Acceptable(const opj_image_t *mImage, int mPaletteChannels)
{
    // Accepts only one to four components, sides of 1 to 65535 pixels, and at most four palette
    // channels.
    const OPJ_UINT32 n = mImage->numcomps;
    const opj_image_comp_t *c = mImage->comps;
    if (n < 1 || n > 4 || mPaletteChannels > 4 || !c || c[0].w == 0 || c[0].h == 0 || c[0].w > 65535 ||
        c[0].h > 65535)
        return false;
    // Every component must match the first one's size, because the pixel loop indexes all of them
    // with the same offset.
    for (OPJ_UINT32 k = 1; k < n; ++k)
        if (c[k].w != c[0].w || c[k].h != c[0].h)
            return false;
    const quint64 lPixels = quint64(c[0].w) * c[0].h;
    const quint64 lPlanes = n + quint64(mPaletteChannels);
    // Example: 4000 x 3000 with three components needs 12,000,000 * 3 * 4 = 144,000,000 bytes of
    // sample buffers and 48,000,000 bytes of bitmap. A 128 MB limit refuses it.
    return WithinAllocationLimit(lPixels * lPlanes * sizeof(OPJ_INT32)) && WithinAllocationLimit(lPixels * sizeof(QRgb));
}

QImage DecodeJpeg2000(const QByteArray &mBytes, bool mJp2)
{
    // The stream reads straight from mBytes, which must stay alive until the stream is destroyed
    // at the end.
    TMemSource lSrc{reinterpret_cast<const uchar *>(mBytes.constData()), OPJ_SIZE_T(mBytes.size()), 0};
    opj_stream_t *lStream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(lStream, &lSrc, nullptr);
    // Giving the total length lets the decoder bound its reads and seeks.
    opj_stream_set_user_data_length(lStream, OPJ_UINT64(mBytes.size()));
    opj_stream_set_read_function(lStream, MemRead);
    opj_stream_set_skip_function(lStream, MemSkip);
    opj_stream_set_seek_function(lStream, MemSeek);
    opj_codec_t *lCodec = opj_create_decompress(mJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_dparameters_t lParams;
    opj_set_default_decoder_parameters(&lParams);
    opj_image_t *lImage = nullptr;
    QImage lResult;
    // Each stage short-circuits the next. The header check runs before opj_decode, so an oversized
    // image is never decoded. The second check, without the palette, re-checks the components the
    // decoder finally produced.
    if (opj_setup_decoder(lCodec, &lParams) && opj_read_header(lStream, lCodec, &lImage) &&
        Jpeg2000Acceptable(lImage, mJp2 ? Jp2PaletteChannels(mBytes) : 0) && opj_decode(lCodec, lStream, lImage) &&
        opj_end_decompress(lCodec, lStream) && Jpeg2000Acceptable(lImage, 0)) {
        const OPJ_UINT32 n = lImage->numcomps;
        const opj_image_comp_t *c = lImage->comps;
        const int w = int(c[0].w), h = int(c[0].h);
        const bool lAlpha = n == 2 || n == 4;
        lResult = QImage(w, h, lAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // A bitmap that could not be allocated, or a component without samples, leaves the result
        // null and skips the pixel loop.
        bool lData = !lResult.isNull();
        for (OPJ_UINT32 k = 0; lData && k < n; ++k)
            lData = c[k].data != nullptr;
        if (!lData)
            lResult = QImage();
        auto lValue = [&](OPJ_UINT32 k, size_t i) -> int {
            // Signed samples are shifted up by half their range, and then the precision is scaled
            // to 8 bits. Example: unsigned 12-bit 4095 >> 4 gives 255; 1-bit 1 << 7 gives 128;
            // signed 8-bit -128 gives 0.
            int v = c[k].data[i] + (c[k].sgnd ? 1 << (c[k].prec - 1) : 0);
            if (c[k].prec > 8)
                v >>= (c[k].prec - 8);
            else if (c[k].prec < 8)
                v <<= (8 - c[k].prec);
            return std::clamp(v, 0, 255);
        };
        for (int y = 0; lData && y < h; ++y) {
            auto *lLine = reinterpret_cast<QRgb *>(lResult.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                // One or two components are grey, with the second as alpha. Three or four are RGB,
                // with the fourth as alpha. Without alpha, pixels are opaque.
                if (n <= 2) {
                    const int g = lValue(0, i);
                    lLine[x] = qRgba(g, g, g, n == 2 ? lValue(1, i) : 255);
                } else {
                    lLine[x] = qRgba(lValue(0, i), lValue(1, i), lValue(2, i), n == 4 ? lValue(3, i) : 255);
                }
            }
        }
    }
    // The cleanup runs on every path, including a failed setup or header read, which leave the
    // image null.
    if (lImage)
        opj_image_destroy(lImage);
    opj_destroy_codec(lCodec);
    opj_stream_destroy(lStream);
    return lResult;
}

const QRegularExpression &NamePattern()
{
    // Compiled once and then shared by all calls.
    static const QRegularExpression r(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return r;
}

// A table or column name of the database helpers, quoted; anything else raises.
QString Ident(const kz::TkzConnectionPtr &mDB, const QString &mName)
{
    // Only 1 to 64 ASCII letters, digits or underscores pass. A rejected name is echoed at most 80
    // characters long.
    if (!NamePattern().match(mName).hasMatch())
        kz::kzRaise(QStringLiteral("Ungültiger Tabellen- oder Feldname: \"%1\"").arg(mName.left(80)));
    return kz::TkzSqlQuery::QuoteIdent(mDB, mName);
}

} // namespace

// ---------------------------------------------------------------- TkzImage

TkzImage::TkzImage() = default;
TkzImage::~TkzImage() = default;

IkzImagePtr TkzImage::Self()
{
    // Empty when the object is not owned by a std::shared_ptr.
    return weak_from_this().lock();
}

void TkzImage::AddError(const QString &mMessage)
{
    // Errors accumulate across calls; nothing here clears FLastErrors.
    FLastErrors << mMessage;
}

QImage TkzImage::Lanczos3(const QImage &mSource, int mWidth, int mHeight)
{
    if (mSource.isNull() || mWidth < 1 || mHeight < 1)
        return {};
    const bool lAlpha = mSource.hasAlphaChannel();
    // Premultiplied alpha keeps the colour of transparent pixels from bleeding into their
    // neighbours while filtering.
    const QImage lSrc = mSource.convertToFormat(lAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const int lInW = lSrc.width(), lInH = lSrc.height();
    const TAxis lX = Taps(lInW, mWidth);
    const TAxis lY = Taps(lInH, mHeight);

    // Horizontal pass, rows lY needs only: every input row into mWidth float pixels.
    std::vector<float> lTmp(size_t(lInH) * size_t(mWidth) * 4);
    // The first pass makes a float buffer of lInH rows, each mWidth pixels of four channels. The
    // second pass blends rows of it vertically.
    Parallel(lInH, [&](int mFrom, int mTo) {
        std::vector<float> lRow(size_t(lInW) * 4);
        for (int y = mFrom; y < mTo; ++y) {
            const uchar *s = lSrc.constScanLine(y);
            for (int i = 0; i < lInW * 4; ++i)
                lRow[size_t(i)] = s[i];
            float *d = lTmp.data() + size_t(y) * size_t(mWidth) * 4;
            for (int x = 0; x < mWidth; ++x) {
                const float *w = lX.Weights.data() + size_t(x) * size_t(lX.Stride);
                const float *p = lRow.data() + size_t(lX.Start[size_t(x)]) * 4;
                float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
                for (int k = 0, n = lX.Count[size_t(x)]; k < n; ++k, p += 4) {
                    a0 += w[k] * p[0];
                    a1 += w[k] * p[1];
                    a2 += w[k] * p[2];
                    a3 += w[k] * p[3];
                }
                d[x * 4 + 0] = a0;
                d[x * 4 + 1] = a1;
                d[x * 4 + 2] = a2;
                d[x * 4 + 3] = a3;
            }
        }
    });

    QImage lOut(mWidth, mHeight, lSrc.format());
    Parallel(mHeight, [&](int mFrom, int mTo) {
        std::vector<float> lAcc(size_t(mWidth) * 4);
        for (int y = mFrom; y < mTo; ++y) {
            std::fill(lAcc.begin(), lAcc.end(), 0.0f);
            const float *w = lY.Weights.data() + size_t(y) * size_t(lY.Stride);
            for (int k = 0, n = lY.Count[size_t(y)]; k < n; ++k) {
                const float *r = lTmp.data() + size_t(lY.Start[size_t(y)] + k) * size_t(mWidth) * 4;
                const float lW = w[k];
                for (int i = 0; i < mWidth * 4; ++i)
                    lAcc[size_t(i)] += lW * r[i];
            }
            uchar *d = lOut.scanLine(y);
            for (int x = 0; x < mWidth; ++x) {
                // byte order of a QRgb in memory on little-endian: B G R A
                const uchar a = lAlpha ? ToByte(lAcc[size_t(x) * 4 + 3]) : 255;
                for (int c = 0; c < 3; ++c) {
                    const uchar v = ToByte(lAcc[size_t(x) * 4 + size_t(c)]);
                    // Overshoot can push a colour above its alpha. Capping at alpha keeps the
                    // premultiplied values valid. Without alpha, the fourth byte is forced to 255.
                    d[x * 4 + c] = lAlpha ? std::min(v, a) : v;
                }
                d[x * 4 + 3] = a;
            }
        }
    });
    // Converting back to ARGB32 undoes the premultiplication for callers.
    return lAlpha ? lOut.convertToFormat(QImage::Format_ARGB32) : lOut;
}

QImage TkzImage::Decode(const QByteArray &mBytes)
{
    // Empty input yields a null image, which LoadBytes treats as failure.
    if (mBytes.isEmpty())
        return {};
    if (IsJp2(mBytes) || IsJ2k(mBytes))
        return DecodeJpeg2000(mBytes, IsJp2(mBytes));
    QBuffer lBuffer;
    lBuffer.setData(mBytes);
    lBuffer.open(QIODevice::ReadOnly);
    QImageReader lReader(&lBuffer);
    // The format is chosen from the bytes themselves, since the buffer has no file name.
    lReader.setDecideFormatFromContent(true);
    return lReader.read();
}

bool TkzImage::Encode(const QImage &mImage, TkzImageType mType, int mQuality, QIODevice *mOut)
{
    if (mImage.isNull() || !mOut)
        return false;
    // A copy of the pixels only: no text blocks, no colour profile, no EXIF.
    QImage lPixels;
    // JPEG has no alpha, so the image is painted onto white and transparent areas come out white.
    if (mType == itJPG) {
        lPixels = QImage(mImage.size(), QImage::Format_RGB32);
        lPixels.fill(Qt::white);
        QPainter p(&lPixels);
        p.drawImage(0, 0, mImage);
    } else {
        const QImage lSrc = mImage.convertToFormat(mImage.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        lPixels = QImage(lSrc.constBits(), lSrc.width(), lSrc.height(), lSrc.bytesPerLine(), lSrc.format()).copy();
    }
    // Every type other than itJPG is written as PNG. Quality applies to JPEG only.
    QImageWriter lWriter(mOut, mType == itJPG ? QByteArray("jpeg") : QByteArray("png"));
    if (mType == itJPG) {
        lWriter.setQuality(mQuality);
        lWriter.setOptimizedWrite(true);
    }
    return lWriter.write(lPixels);
}

bool TkzImage::LoadBytes(const QByteArray &mBytes)
{
    // A failed decode keeps the previous FImage and size.
    QImage lImage = Decode(mBytes);
    if (lImage.isNull())
        return false;
    FImage = std::move(lImage);
    ReadImageInfo();
    return true;
}

void TkzImage::ReadImageInfo()
{
    // Cached copies of the size. Every path that replaces FImage calls this afterwards.
    FWidth = FImage.width();
    FHeight = FImage.height();
    FHasContent = true;
}

IkzImagePtr TkzImage::AppendToMView(TkzImageMView *mView)
{
    // A null view is ignored without an error. Otherwise a new slot is appended and filled with
    // FImage.
    if (mView)
        mView->SetImage(mView->AppendImage(), FImage);
    return Self();
}

QString TkzImage::AsBase64()
{
    QBuffer lBuffer;
    lBuffer.open(QIODevice::WriteOnly);
    // Always JPEG at FJpegQuality, whatever FImageType is. A null image gives an empty string.
    if (!Encode(FImage, itJPG, FJpegQuality, &lBuffer))
        return {};
    return QString::fromLatin1(lBuffer.data().toBase64());
}

IkzImagePtr TkzImage::AssignFrom(int mIndex, TkzImageMView *mImageM)
{
    try {
        // Raising here routes the missing view into the same error message as a failure of
        // Image(mIndex).
        if (!mImageM)
            kz::kzRaise(QStringLiteral("keine Bildleiste"));
        FImage = mImageM->Image(mIndex);
        ReadImageInfo();
    } catch (const std::exception &) {
        AddError(QStringLiteral("Fehler beim Kopieren des Bitmaps aus einem TImageEnMView"));
    }
    return Self();
}

IkzImagePtr TkzImage::AssignFrom(TkzImageView *mImage)
{
    if (!mImage)
        AddError(QStringLiteral("Fehler beim Kopieren des Bitmaps aus einem anderen TImageEnView"));
    else {
        FImage = mImage->Bitmap();
        ReadImageInfo();
    }
    return Self();
}

IkzImagePtr TkzImage::AssignTo(TkzImageView *mImage)
{
    if (!mImage) {
        AddError(QStringLiteral("Fehler beim Kopieren des Bitmaps in einen anderen TImageEnView"));
        return Self();
    }
    mImage->Bitmap() = FImage;
    mImage->Refresh();
    return Self();
}

IkzImagePtr TkzImage::LoadFromBase64(const QString &mStr)
{
    const auto lDecoded = QByteArray::fromBase64Encoding(mStr.trimmed().toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!lDecoded || !LoadBytes(*lDecoded))
        AddError(QStringLiteral("Fehler beim Laden des Bildes aus einem Base64-String"));
    return Self();
}

IkzImagePtr TkzImage::LoadFromClipboard()
{
    // The clipboard is only queried in a GUI application. In a console application this always
    // records an error.
    const QClipboard *lClipboard = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                       ? QGuiApplication::clipboard()
                                       : nullptr;
    const QImage lImage = lClipboard ? lClipboard->image() : QImage();
    if (lImage.isNull())
        AddError(QStringLiteral("Fehler beim Laden vom Clipboard"));
    else {
        FImage = lImage;
        ReadImageInfo();
    }
    return Self();
}

IkzImagePtr TkzImage::LoadFromDataset(kz::TkzDataSet *mDataset, const QString &mImageField)
{
    try {
        if (!mDataset)
            kz::kzRaise(QStringLiteral("keine Datenmenge"));
        kz::TkzField *lField = mDataset->FieldByName(mImageField);
        // The stream is closed before its buffer is replaced. The buffer is emptied again on both
        // paths, so the blob is not kept after loading.
        FMemStream.close();
        FMemStream.setData(lField->AsBytes());
        // FFileSize records the encoded size of the blob, not the size of the bitmap.
        FFileSize = FMemStream.size();
        const bool lOk = LoadBytes(FMemStream.data());
        FMemStream.setData(QByteArray());
        if (!lOk)
            kz::kzRaise(QStringLiteral("kein Bild"));
    } catch (const std::exception &) {
        FMemStream.setData(QByteArray());
        AddError(QStringLiteral("Fehler beim Laden aus einem Tabellenfeld"));
    }
    return Self();
}

IkzImagePtr TkzImage::LoadFromField(kz::TkzField *mField)
{
    // A missing or non-blob field returns quietly, without an error.
    if (!mField || mField->DataType() != kz::TkzFieldType::ftBlob)
        return Self();
    try {
        FMemStream.close();
        FMemStream.setData(mField->AsBytes());
    } catch (const std::exception &) {
        AddError(QStringLiteral("Fehler beim Laden von TField in den MemoryStream"));
        FMemStream.setData(QByteArray());
        return Self();
    }
    FFileSize = FMemStream.size();
    if (!LoadBytes(FMemStream.data()))
        AddError(QStringLiteral("Fehler beim Laden aus dem MemoryStream"));
    FMemStream.setData(QByteArray());
    return Self();
}

IkzImagePtr TkzImage::LoadFromFile(const QString &mFilename)
{
    QFile lFile(mFilename);
    if (!lFile.open(QIODevice::ReadOnly) || !LoadBytes(lFile.readAll()))
        AddError(QStringLiteral("Fehler beim Laden aus Datei"));
    return Self();
}

IkzImagePtr TkzImage::LoadFromMView(TkzImageMView *mView, int mIndex)
{
    try {
        if (!mView)
            kz::kzRaise(QStringLiteral("keine Bildleiste"));
        FImage = mView->Image(mIndex);
        ReadImageInfo();
    } catch (const std::exception &) {
        AddError(QStringLiteral("Fehler beim Laden aus ImageEnMView"));
    }
    return Self();
}

IkzImagePtr TkzImage::LoadFromStream(QIODevice *mStream)
{
    if (!mStream || !mStream->isReadable() || !LoadBytes(mStream->readAll()))
        AddError(QStringLiteral("Fehler beim Laden aus TStream"));
    return Self();
}

IkzImagePtr TkzImage::LoadFromUrl(const QString &mUrl)
{
    try {
        IkzHttpClientPtr lClient = kzHttpClient(mUrl);
        // Get raises on transport failures, and the catch below takes them too. Failures here go
        // to the log, not to FLastErrors.
        lClient->Get();
        if (!lClient->ResponseCodeOk())
            kz::kzRaise(QStringLiteral("HTTP %1 %2").arg(lClient->ResponseCode()).arg(lClient->ErrorText()));
        if (!LoadBytes(lClient->AsBytes()))
            kz::kzRaise(QStringLiteral("Die Antwort enthält kein lesbares Bild."));
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("LoadFromUrl"), e);
    }
    return Self();
}

IkzImagePtr TkzImage::RecodeImage(int mQuality)
{
    // Setting the parameters cannot fail here; a quality outside 0..100 becomes the nearest
    // one, as the JPEG library itself treats it.
    FJpegQuality = std::clamp(mQuality, 0, 100);
    // Only stores the value; it takes effect at the next encode (AsBase64 or SaveTo*).
    return Self();
}

IkzImagePtr TkzImage::ResizeImage(int mMaxDim)
{
    const int w = FImage.width(), h = FImage.height();
    // Only ever shrinks. A null image has sides 0, so it returns here unchanged for any
    // non-negative mMaxDim.
    if (mMaxDim >= w && mMaxDim >= h)
        return Self();
    if (mMaxDim < 1 || FImage.isNull()) {
        AddError(QStringLiteral("Fehler beim Verkleinern"));
        return Self();
    }
    int lW, lH;
    // The longer side becomes mMaxDim and the other keeps the ratio. Example: 4000 x 3000 with 800
    // gives 800 x 600; a square goes to the second branch.
    if (h < w) {
        lW = mMaxDim;
        // Never below 1. Example: 10000 x 10 with 100 would round to 0 and becomes 1.
        lH = std::max(1, int(std::lround(double(h) * mMaxDim / w)));
    } else {
        lH = mMaxDim;
        lW = std::max(1, int(std::lround(double(w) * mMaxDim / h)));
    }
    QImage lOut = Lanczos3(FImage, lW, lH);
    if (lOut.isNull()) {
        AddError(QStringLiteral("Fehler beim Verkleinern"));
        return Self();
    }
    FImage = std::move(lOut);
    ReadImageInfo();
    return Self();
}

IkzImagePtr TkzImage::SaveToDataset(kz::TkzDataSet *mDataset, const QString &mImageField, TkzImageType mImageType,
                                    bool mPost)
{
    if (!mDataset) {
        AddError(QStringLiteral("Fehler beim Speichern in das Datenfeld"));
        return Self();
    }
    kz::IkzDatasetPtr lDS = kz::kzDS(mDataset, false);
    FMemStream.close();
    FMemStream.setData(QByteArray());
    FMemStream.open(QIODevice::WriteOnly);
    // Encoding happens before the dataset enters edit mode, so a failed encode leaves the record
    // untouched.
    const bool lOk = Encode(FImage, mImageType, FJpegQuality, &FMemStream);
    FMemStream.close();
    if (!lOk) {
        AddError(QStringLiteral("Fehler beim Speichern in den MemoryStream"));
        FMemStream.setData(QByteArray());
        return Self();
    }
    FFileSize = FMemStream.size();
    try {
        lDS->Edit();
        FMemStream.open(QIODevice::ReadOnly);
        // The stream is reopened for reading, because the field reads it from the start.
        lDS->FieldByName(mImageField)->LoadFromStream(&FMemStream);
        FMemStream.close();
        FHasContent = true;
        // Without mPost, the record stays in edit mode for the caller to post.
        if (mPost)
            lDS->Post();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("SaveToDataset"), e);
        AddError(QStringLiteral("Fehler beim Speichern in das Datenfeld"));
    }
    FMemStream.close();
    FMemStream.setData(QByteArray());
    return Self();
}

IkzImagePtr TkzImage::SaveToFile(const QString &mFilename, TkzImageType mImageType)
{
    const QString lDir = QFileInfo(mFilename).absolutePath();
    // Missing parent directories are created first.
    if (!QDir(lDir).exists() && !QDir().mkpath(lDir)) {
        AddError(QStringLiteral("Fehler beim Anlegen des Verzeichnisses"));
        return Self();
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any existing file as it was.
    QSaveFile lFile(mFilename);
    if (!lFile.open(QIODevice::WriteOnly) || !Encode(FImage, mImageType, FJpegQuality, &lFile) || !lFile.commit()) {
        lFile.cancelWriting();
        AddError(QStringLiteral("Fehler beim Speichern der Datei"));
        return Self();
    }
    FHasContent = true;
    return Self();
}

IkzImagePtr TkzImage::SaveToStream(QIODevice *mStream, TkzImageType mImageType)
{
    // The type is recorded even when the write fails.
    FImageType = mImageType;
    if (!mStream || !mStream->isWritable() || !Encode(FImage, mImageType, FJpegQuality, mStream))
        AddError(QStringLiteral("Fehler beim Speichern des Streams"));
    else
        FHasContent = true;
    return Self();
}

IkzImagePtr TkzImage::SizeAndCopyTo(TkzImageView *mImageEn, int mSize, int mPosX, int mPosY, int mSpace)
{
    if (!mImageEn)
        return Self();
    // Draws into the view's bitmap, then repaints the view.
    SizeAndCopyTo(&mImageEn->Bitmap(), mSize, mPosX, mPosY, mSpace);
    mImageEn->Refresh();
    return Self();
}

IkzImagePtr TkzImage::SizeAndCopyTo(QImage *mBitmap, int mSize, int mPosX, int mPosY, int mSpace)
{
    // Shrinks FImage itself, so the image stays resized after the call.
    ResizeImage(mSize);
    if (!mBitmap || mBitmap->isNull() || FImage.isNull())
        return Self();
    // C++ division truncates toward zero, as the cell formula wants.
    const int x = (mSize - Width()) / 2 + mSpace * mPosX + mSize * (mPosX - 1) - mSpace / 2;
    const int y = (mSize - Height()) / 2 + mSpace * mPosY + mSize * (mPosY - 1) - mSpace / 2;
    QPainter p(mBitmap);
    p.drawImage(x, y, FImage);
    return Self();
}

qint64 TkzImage::CalcDBImageSize(const kz::TkzConnectionPtr &mDB, const QString &mTablename,
                                 const QString &mImageField, const QString &mSizeField, qint64 mID, bool mSave)
{
    // Every name is checked by Ident before it goes into the SQL text, and the id is bound as a
    // parameter.
    const QString lSql = QStringLiteral("SELECT id, %1, %2 FROM %3 WHERE id = :id")
                             .arg(Ident(mDB, mImageField), Ident(mDB, mSizeField), Ident(mDB, mTablename));
    kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(mDB, lSql, false, {{QStringLiteral("id"), mID}});
    // No row with this id gives 0.
    if (lDS->ResultEmpty())
        return 0;
    // The size is the stored blob's length in bytes.
    const qint64 lSize = lDS->FieldByName(mImageField)->AsBytes().size();
    if (mSave)
        lDS->SetI(mSizeField, lSize, true);
    return lSize;
}

void TkzImage::SaveDimensionsToDB(const kz::TkzConnectionPtr &mDB, const QString &mTablename, qint64 mID,
                                  const QString &mWidthField, const QString &mHeightField)
{
    const QString lSql = QStringLiteral("UPDATE %1 SET %2 = :w, %3 = :h WHERE id = :id")
                             .arg(Ident(mDB, mTablename), Ident(mDB, mWidthField), Ident(mDB, mHeightField));
    // Writes the image's Width() and Height() into the row with this id.
    kz::TkzSqlQuery::ExecSQL(mDB, lSql,
                             {{QStringLiteral("w"), Width()}, {QStringLiteral("h"), Height()}, {QStringLiteral("id"), mID}});
}

} // namespace kzweb
