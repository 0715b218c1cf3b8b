// The image helper: the shrink table, the Lanczos-3 resample, tile positions, JPEG output
// without EXIF, the sticky German error list, JPEG 2000 reading, blob fields and the two
// database helpers on SQLite, the views, and loading from the HTTP stand-in.
#include "webclients/image/kzimage.h"
#include "webclients/image/kzimageview.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/log/kzlog.h"
#include "tests/support/testsupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

using namespace kzweb;

namespace {

QImage Solid(int w, int h, QColor c = Qt::red)
{
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(c);
    return i;
}

std::shared_ptr<TkzImage> ImageOf(const QImage &mPixels)
{
    auto lImg = TkzImage::Create();
    lImg->IEBitmap() = mPixels;
    return lImg;
}

QString DataFile(const char *mName)
{
    return zt::test::sourceDir() + "/tests/webclients/image/data/" + mName;
}

QByteArray JpegBytes(const QImage &mImage, int mQuality)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(TkzImage::Encode(mImage, itJPG, mQuality, &b));
    return b.data();
}

// The APP1 (EXIF) and COM markers of a JPEG, as marker bytes found before the scan.
QList<int> JpegMarkers(const QByteArray &mJpeg)
{
    QList<int> lMarkers;
    int i = 2;
    while (i + 4 <= mJpeg.size() && uchar(mJpeg[i]) == 0xFF) {
        const int m = uchar(mJpeg[i + 1]);
        lMarkers << m;
        if (m == 0xDA)
            break;
        i += 2 + (uchar(mJpeg[i + 2]) << 8 | uchar(mJpeg[i + 3]));
    }
    return lMarkers;
}

// A J2K code stream of one tile whose packets are all empty: the header declares the size and
// the decoder fills every sample with mid grey. 82 bytes for one component, whatever the size.
QByteArray EmptyCodeStream(quint32 mWidth, quint32 mHeight, int mComps)
{
    QByteArray b;
    auto u8 = [&](int v) { b.append(char(v)); };
    auto u16 = [&](int v) {
        u8(v >> 8);
        u8(v & 0xFF);
    };
    auto u32 = [&](quint32 v) {
        u16(int(v >> 16));
        u16(int(v & 0xFFFF));
    };
    u16(0xFF4F);                                             // SOC
    u16(0xFF51), u16(38 + 3 * mComps), u16(0);               // SIZ
    u32(mWidth), u32(mHeight), u32(0), u32(0);               //   image size and offset
    u32(mWidth), u32(mHeight), u32(0), u32(0);               //   one tile
    u16(mComps);
    for (int k = 0; k < mComps; ++k)
        u8(7), u8(1), u8(1);                                 //   8 bit unsigned, no subsampling
    u16(0xFF52), u16(12), u8(0), u8(0), u16(1), u8(0);       // COD: one layer, no colour transform
    u8(0), u8(4), u8(4), u8(0), u8(1);                       //   no decomposition, 64 x 64 blocks, 5/3
    u16(0xFF5C), u16(4), u8(0x40), u8(0x40);                 // QCD: no quantisation
    u16(0xFF90), u16(10), u16(0), u32(14 + mComps), u8(0), u8(1); // SOT
    u16(0xFF93);                                             // SOD
    for (int k = 0; k < mComps; ++k)
        u8(0);                                               //   an empty packet per component
    u16(0xFFD9);                                             // EOC
    return b;
}

// A JP2 file around EmptyCodeStream(mWidth, mHeight, 1) whose samples index a palette of two
// entries with mChannels channels each; entry 1 (which the mid grey index falls on) is
// (10, 200, 30, 0, ...).
QByteArray PaletteJp2(quint32 mWidth, quint32 mHeight, int mChannels)
{
    auto u8 = [](QByteArray &b, int v) { b.append(char(v)); };
    auto u16 = [&](QByteArray &b, int v) {
        u8(b, v >> 8);
        u8(b, v & 0xFF);
    };
    auto u32 = [&](QByteArray &b, quint32 v) {
        u16(b, int(v >> 16));
        u16(b, int(v & 0xFFFF));
    };
    auto box = [&](const char *mType, const QByteArray &mBody) {
        QByteArray b;
        u32(b, quint32(8 + mBody.size()));
        return b + mType + mBody;
    };
    QByteArray lSig, lType, lIhdr, lColr, lPclr, lCmap;
    u32(lSig, 0x0D0A870A);
    lType = "jp2 ";
    u32(lType, 0);
    lType += "jp2 ";
    u32(lIhdr, mHeight), u32(lIhdr, mWidth), u16(lIhdr, 1), u8(lIhdr, 7), u8(lIhdr, 7), u8(lIhdr, 0), u8(lIhdr, 0);
    u8(lColr, 1), u8(lColr, 0), u8(lColr, 0), u32(lColr, 16);
    u16(lPclr, 2), u8(lPclr, mChannels);
    for (int i = 0; i < mChannels; ++i)
        u8(lPclr, 7);
    for (int e = 0; e < 2; ++e)
        for (int i = 0; i < mChannels; ++i)
            u8(lPclr, e == 0 ? 0 : i == 0 ? 10 : i == 1 ? 200 : i == 2 ? 30 : 0);
    for (int i = 0; i < mChannels; ++i)
        u16(lCmap, 0), u8(lCmap, 1), u8(lCmap, i);
    return box("jP  ", lSig) + box("ftyp", lType) +
           box("jp2h", box("ihdr", lIhdr) + box("colr", lColr) + box("pclr", lPclr) + box("cmap", lCmap)) +
           box("jp2c", EmptyCodeStream(mWidth, mHeight, 1));
}

// For death-test children: the address space capped at what the process maps now plus mExtra.
void CapAddressSpace(quint64 mExtra)
{
    std::ifstream lStatm("/proc/self/statm");
    unsigned long long lPages = 0;
    lStatm >> lPages;
    rlimit r;
    r.rlim_cur = r.rlim_max = rlim_t(lPages * quint64(sysconf(_SC_PAGESIZE)) + mExtra);
    if (setrlimit(RLIMIT_AS, &r) != 0)
        std::_Exit(3);
}

long PeakRssKb()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The children re-run the test binary (threadsafe style); under AddressSanitizer they get null
// from a failed allocation as the program does from glibc.
class ChildEnv
{
public:
    ChildEnv() : FOld(qgetenv("ASAN_OPTIONS"))
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        qputenv("ASAN_OPTIONS", FOld + (FOld.isEmpty() ? "" : ":") + "allocator_may_return_null=1");
    }
    ~ChildEnv()
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        qputenv("ASAN_OPTIONS", FOld);
    }

private:
    QByteArray FOld;
};

} // namespace

struct ResizeCase
{
    int W, H, Max, WantW, WantH;
};

class ResizeTable : public ::testing::TestWithParam<ResizeCase>
{
};

TEST_P(ResizeTable, ShrinksToFitNeverEnlarges)
{
    const ResizeCase c = GetParam();
    auto lImg = ImageOf(Solid(c.W, c.H));
    const qint64 lKey = lImg->IEBitmap().cacheKey();
    lImg->ResizeImage(c.Max);
    EXPECT_EQ(lImg->Width(), c.WantW);
    EXPECT_EQ(lImg->Height(), c.WantH);
    EXPECT_FALSE(lImg->HasErrors());
    if (c.W <= c.Max && c.H <= c.Max) {
        EXPECT_EQ(lImg->IEBitmap().cacheKey(), lKey) << "an image that fits is left alone";
    }
    // MakeThumb is the same operation.
    auto lThumb = ImageOf(Solid(c.W, c.H));
    lThumb->MakeThumb(c.Max);
    EXPECT_EQ(lThumb->IEBitmap().size(), QSize(c.WantW, c.WantH));
}

INSTANTIATE_TEST_SUITE_P(Image, ResizeTable,
                         ::testing::Values(ResizeCase{100, 50, 200, 100, 50}, ResizeCase{400, 300, 200, 200, 150},
                                           ResizeCase{300, 300, 200, 200, 200}, ResizeCase{300, 400, 200, 150, 200},
                                           ResizeCase{200, 200, 200, 200, 200}, ResizeCase{6000, 4000, 200, 200, 133},
                                           ResizeCase{1000, 3, 100, 100, 1}));

TEST(Image, LanczosKeepsFlatColoursAndEdges)
{
    // A flat colour stays exactly that colour (weights sum to one, no ringing on flat areas).
    const QImage lFlat = TkzImage::Lanczos3(Solid(640, 480, QColor(12, 200, 77)), 64, 48);
    for (int y = 0; y < lFlat.height(); y += 7)
        for (int x = 0; x < lFlat.width(); x += 5)
            ASSERT_EQ(lFlat.pixel(x, y), qRgb(12, 200, 77)) << x << "," << y;
    // Left half black, right half white: far from the edge the halves stay pure.
    QImage lHalves(400, 100, QImage::Format_RGB32);
    lHalves.fill(Qt::white);
    QPainter(&lHalves).fillRect(0, 0, 200, 100, Qt::black);
    const QImage lSmall = TkzImage::Lanczos3(lHalves, 40, 10);
    EXPECT_EQ(qGray(lSmall.pixel(5, 5)), 0);
    EXPECT_EQ(qGray(lSmall.pixel(35, 5)), 255);
    EXPECT_GT(qGray(lSmall.pixel(20, 5)), 64);
    EXPECT_LT(qGray(lSmall.pixel(19, 5)), 192);
    // Transparency is kept.
    QImage lAlpha(100, 100, QImage::Format_ARGB32);
    lAlpha.fill(Qt::transparent);
    const QImage lClear = TkzImage::Lanczos3(lAlpha, 10, 10);
    EXPECT_TRUE(lClear.hasAlphaChannel());
    EXPECT_EQ(qAlpha(lClear.pixel(5, 5)), 0);
}

TEST(Image, SizeAndCopyToPlacesTheImageInItsCell)
{
    // size 100, space 10, cell (1,1), image 100 x 50: drawn at x 5, y 30.
    QImage lTarget = Solid(400, 300, Qt::white);
    auto lImg = ImageOf(Solid(100, 50, Qt::red));
    lImg->SizeAndCopyTo(&lTarget, 100, 1, 1, 10);
    EXPECT_EQ(lTarget.pixel(5, 30), qRgb(255, 0, 0));
    EXPECT_EQ(lTarget.pixel(104, 79), qRgb(255, 0, 0));
    EXPECT_EQ(lTarget.pixel(4, 30), qRgb(255, 255, 255));
    EXPECT_EQ(lTarget.pixel(5, 29), qRgb(255, 255, 255));
    EXPECT_EQ(lTarget.pixel(105, 79), qRgb(255, 255, 255));
    EXPECT_EQ(lTarget.pixel(5, 80), qRgb(255, 255, 255));
    // Cell (2,1) of a 400 x 200 image shrunk to 100 x 50: x = 0 + 20 + 100 - 5 = 115.
    QImage lTarget2 = Solid(400, 300, Qt::white);
    ImageOf(Solid(400, 200, Qt::blue))->SizeAndCopyTo(&lTarget2, 100, 2, 1, 10);
    EXPECT_EQ(lTarget2.pixel(115, 30), qRgb(0, 0, 255));
    EXPECT_EQ(lTarget2.pixel(114, 30), qRgb(255, 255, 255));
    // Onto a view: the view's bitmap gets it.
    TkzImageView lView;
    lView.Bitmap() = Solid(300, 300, Qt::white);
    ImageOf(Solid(100, 50, Qt::red))->SizeAndCopyTo(&lView, 100, 1, 1, 10);
    EXPECT_EQ(lView.Bitmap().pixel(5, 30), qRgb(255, 0, 0));
}

TEST(Image, JpegIsWrittenWithoutExifAtTheGivenQuality)
{
    // A JPEG with an EXIF block and a comment goes in ...
    QImage lPicture(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            lPicture.setPixel(x, y, qRgb(x * 2, y * 3, (x * y) % 256));
    lPicture.setText("Description", "Kamera");
    QByteArray lJpeg = JpegBytes(lPicture, 90);
    const QByteArray lExif = QByteArray("\xFF\xE1\x00\x16" "Exif\x00\x00" "II*\x00\x08\x00\x00\x00" "\x00\x00"
                                        "\x00\x00\x00\x00", 24);
    lJpeg.insert(2, lExif);
    ASSERT_TRUE(JpegMarkers(lJpeg).contains(0xE1));
    auto lImg = TkzImage::Create();
    QBuffer lIn(&lJpeg);
    lIn.open(QIODevice::ReadOnly);
    lImg->LoadFromStream(&lIn);
    ASSERT_FALSE(lImg->HasErrors());
    ASSERT_EQ(lImg->Width(), 120);
    // ... and comes out without APP1 or COM markers.
    lImg->RecodeImage(85);
    EXPECT_FALSE(lImg->HasErrors()) << "a successful RecodeImage records nothing";
    QBuffer lOut;
    lOut.open(QIODevice::WriteOnly);
    lImg->SaveToStream(&lOut, itJPG);
    EXPECT_EQ(lImg->ImageType(), itJPG);
    const QList<int> lMarkers = JpegMarkers(lOut.data());
    EXPECT_FALSE(lMarkers.contains(0xE1)) << "no EXIF";
    EXPECT_FALSE(lMarkers.contains(0xFE)) << "no comment";
    // The quality takes effect: 10 gives a much smaller file than 95.
    lImg->RecodeImage(10);
    QBuffer lLow;
    lLow.open(QIODevice::WriteOnly);
    lImg->SaveToStream(&lLow, itJPG);
    lImg->RecodeImage(95);
    QBuffer lHigh;
    lHigh.open(QIODevice::WriteOnly);
    lImg->SaveToStream(&lHigh, itJPG);
    EXPECT_LT(lLow.data().size() * 2, lHigh.data().size());
    // PNG into a stream is PNG.
    QBuffer lPng;
    lPng.open(QIODevice::WriteOnly);
    lImg->SaveToStream(&lPng, itPNG);
    EXPECT_TRUE(lPng.data().startsWith("\x89PNG"));
    EXPECT_EQ(lImg->ImageType(), itPNG);
}

TEST(Image, RecodeImageOutsideTheRangeTakesTheNearestQuality)
{
    QImage lPicture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            lPicture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    auto lJpeg = [&](int mQuality) {
        auto lImg = ImageOf(lPicture);
        lImg->RecodeImage(mQuality);
        EXPECT_FALSE(lImg->HasErrors()) << mQuality;
        QBuffer lOut;
        lOut.open(QIODevice::WriteOnly);
        lImg->SaveToStream(&lOut, itJPG);
        return std::make_pair(lImg->JpegQuality(), lOut.data());
    };
    EXPECT_EQ(lJpeg(150), std::make_pair(100, lJpeg(100).second));
    EXPECT_EQ(lJpeg(-5), std::make_pair(0, lJpeg(0).second));
    EXPECT_NE(lJpeg(0).second, lJpeg(100).second);
}

struct ErrorCase
{
    const char *Name;
    std::function<void(TkzImage &)> Run;
    const char *Message;
};

TEST(Image, EveryFailureRecordsItsGermanMessageAndStays)
{
    QTemporaryDir lTmp;
    QFile lBlocker(lTmp.filePath("datei"));
    ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
    lBlocker.close();
    const std::vector<ErrorCase> lCases = {
        {"file", [&](TkzImage &i) { i.LoadFromFile(lTmp.filePath("fehlt.png")); }, "Fehler beim Laden aus Datei"},
        {"not an image", [&](TkzImage &i) { i.LoadFromFile(lTmp.filePath("datei")); }, "Fehler beim Laden aus Datei"},
        {"stream",
         [](TkzImage &i) {
             QByteArray b("kein Bild, nur Text");
             QBuffer s(&b);
             s.open(QIODevice::ReadOnly);
             i.LoadFromStream(&s);
         },
         "Fehler beim Laden aus TStream"},
        {"base64", [](TkzImage &i) { i.LoadFromBase64("!!! kein base64 !!!"); },
         "Fehler beim Laden des Bildes aus einem Base64-String"},
        {"mview", [](TkzImage &i) {
             TkzImageMView v;
             i.LoadFromMView(&v, 3);
         }, "Fehler beim Laden aus ImageEnMView"},
        {"assign mview", [](TkzImage &i) {
             TkzImageMView v;
             i.AssignFrom(0, &v);
         }, "Fehler beim Kopieren des Bitmaps aus einem TImageEnMView"},
        {"assign from", [](TkzImage &i) { i.AssignFrom(static_cast<TkzImageView *>(nullptr)); },
         "Fehler beim Kopieren des Bitmaps aus einem anderen TImageEnView"},
        {"assign to", [](TkzImage &i) { i.AssignTo(nullptr); },
         "Fehler beim Kopieren des Bitmaps in einen anderen TImageEnView"},
        {"folder", [&](TkzImage &i) { i.SaveToFile(lTmp.filePath("datei/unter/bild.png"), itPNG); },
         "Fehler beim Anlegen des Verzeichnisses"},
        {"save file", [&](TkzImage &i) {
             i.IEBitmap() = QImage();
             i.SaveToFile(lTmp.filePath("leer.png"), itPNG);
         }, "Fehler beim Speichern der Datei"},
        {"save stream", [](TkzImage &i) {
             QBuffer s;
             s.open(QIODevice::ReadOnly);
             i.SaveToStream(&s, itJPG);
         }, "Fehler beim Speichern des Streams"},
        {"resize", [](TkzImage &i) { i.ResizeImage(0); }, "Fehler beim Verkleinern"},
    };
    for (const ErrorCase &c : lCases) {
        auto lImg = ImageOf(Solid(30, 20, Qt::green));
        c.Run(*lImg);
        ASSERT_TRUE(lImg->HasErrors()) << c.Name;
        EXPECT_EQ(lImg->LastErrors(), QStringList{QString::fromUtf8(c.Message)}) << c.Name;
        // Sticky: a later success does not clear the list.
        lImg->LoadFromBase64(QString::fromLatin1(JpegBytes(Solid(4, 4), 80).toBase64()));
        EXPECT_EQ(lImg->Width(), 4) << c.Name;
        EXPECT_TRUE(lImg->HasErrors()) << c.Name;
        EXPECT_EQ(lImg->LastErrors().size(), 1) << c.Name;
    }
    // A failed load leaves the image as it was.
    auto lKept = ImageOf(Solid(30, 20, Qt::green));
    lKept->LoadFromFile(lTmp.filePath("fehlt.png"));
    EXPECT_EQ(lKept->IEBitmap().size(), QSize(30, 20));
}

TEST(Image, SaveToFileCreatesTheFolderAndLoadsBack)
{
    QTemporaryDir lTmp;
    const QString lFile = lTmp.filePath("neu/tiefer/bild.jpg");
    auto lImg = ImageOf(Solid(64, 32, Qt::blue));
    lImg->SaveToFile(lFile, itJPG);
    ASSERT_FALSE(lImg->HasErrors()) << lImg->LastErrors().join(";").toStdString();
    ASSERT_TRUE(QFile::exists(lFile));
    auto lBack = TkzImage::Create();
    lBack->LoadFromFile(lFile);
    EXPECT_FALSE(lBack->HasErrors());
    EXPECT_TRUE(lBack->HasContent());
    EXPECT_EQ(lBack->IEBitmap().size(), QSize(64, 32));
    const QRgb p = lBack->IEBitmap().pixel(30, 15);
    EXPECT_LT(qRed(p), 10);
    EXPECT_GT(qBlue(p), 240);
    // AsBase64 is JPEG and reads back.
    const QString lB64 = lBack->AsBase64();
    EXPECT_TRUE(QByteArray::fromBase64(lB64.toLatin1()).startsWith("\xFF\xD8"));
    auto lFrom64 = TkzImage::Create();
    lFrom64->LoadFromBase64(lB64);
    EXPECT_EQ(lFrom64->Width(), 64);
}

TEST(Image, ReadsJpeg2000FilesAndCodeStreams)
{
    for (const char *lName : {"halves.jp2", "halves.j2k"}) {
        auto lImg = TkzImage::Create();
        lImg->LoadFromFile(DataFile(lName));
        ASSERT_FALSE(lImg->HasErrors()) << lName;
        ASSERT_EQ(lImg->IEBitmap().size(), QSize(40, 30)) << lName;
        const QRgb lLeft = lImg->IEBitmap().pixel(5, 15), lRight = lImg->IEBitmap().pixel(35, 15);
        EXPECT_GT(qRed(lLeft), 230) << lName;
        EXPECT_LT(qBlue(lLeft), 25) << lName;
        EXPECT_GT(qBlue(lRight), 230) << lName;
        EXPECT_LT(qRed(lRight), 25) << lName;
    }
    // A cut code stream is an error, not a crash.
    QFile f(DataFile("halves.jp2"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray lCut = f.readAll().left(60);
    QBuffer lIn(&lCut);
    lIn.open(QIODevice::ReadOnly);
    auto lImg = TkzImage::Create();
    lImg->LoadFromStream(&lIn);
    EXPECT_EQ(lImg->LastErrors(), QStringList{"Fehler beim Laden aus TStream"});
}

TEST(Image, Jpeg2000BeyondTheAllocationBudgetIsRefusedAfterItsHeader)
{
    // The crafted stream decodes when it declares a small size ...
    const QImage lSmall = TkzImage::Decode(EmptyCodeStream(40, 30, 1));
    ASSERT_EQ(lSmall.size(), QSize(40, 30));
    EXPECT_EQ(lSmall.pixel(20, 15), qRgb(128, 128, 128));
    ASSERT_EQ(TkzImage::Decode(EmptyCodeStream(40, 30, 3)).size(), QSize(40, 30));
    // ... and declaring 12000 x 12000 it would take 1.1 GB (576 MB of samples, 576 MB of bitmap;
    // Qt's budget is 256 MB). In a child with 700 MB of address space to spare (enough for the
    // samples, not for the bitmap as well): refused, without crashing and without growing.
    const QByteArray lHuge = EmptyCodeStream(12000, 12000, 1);
    ASSERT_EQ(lHuge.size(), 82);
    {
        ChildEnv lChild;
        ASSERT_EXIT(
            {
                CapAddressSpace(quint64(700) << 20);
                const long lBefore = PeakRssKb();
                const bool lRefused = TkzImage::Decode(lHuge).isNull();
                std::_Exit(!lRefused ? 1 : PeakRssKb() - lBefore > 16 * 1024 ? 2 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // Through the object: the stream's message, the image as it was.
    auto lImg = ImageOf(Solid(3, 3));
    QByteArray lBytes = lHuge;
    QBuffer lIn(&lBytes);
    lIn.open(QIODevice::ReadOnly);
    lImg->LoadFromStream(&lIn);
    EXPECT_EQ(lImg->LastErrors(), QStringList{"Fehler beim Laden aus TStream"});
    EXPECT_EQ(lImg->IEBitmap().size(), QSize(3, 3));

    // The budget is Qt's own: at 1 MB, 600 x 600 grey (1.4 MB of samples) is refused, as a PNG
    // of 600 x 600 (1.4 MB of bitmap) is.
    const int lLimit = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(1);
    QBuffer lPng;
    lPng.open(QIODevice::WriteOnly);
    Solid(600, 600).save(&lPng, "PNG");
    EXPECT_TRUE(TkzImage::Decode(lPng.data()).isNull());
    EXPECT_TRUE(TkzImage::Decode(EmptyCodeStream(600, 600, 1)).isNull());
    EXPECT_EQ(TkzImage::Decode(EmptyCodeStream(400, 400, 1)).size(), QSize(400, 400));
    EXPECT_TRUE(TkzImage::Decode(EmptyCodeStream(400, 400, 3)).isNull()) << "1.9 MB of samples";
    QImageReader::setAllocationLimit(lLimit);
}

TEST(Image, Jpeg2000PaletteCountsTheChannelsItExpandsTo)
{
    const QImage lSmall = TkzImage::Decode(PaletteJp2(40, 30, 3));
    ASSERT_EQ(lSmall.size(), QSize(40, 30));
    EXPECT_EQ(lSmall.pixel(7, 7), qRgb(10, 200, 30));
    EXPECT_TRUE(TkzImage::Decode(PaletteJp2(40, 30, 5)).isNull()) << "more channels than RGBA";
    // 4000 x 4000 indexes take 64 MB; a palette of 4 channels adds 256 MB (beyond the budget).
    const QByteArray lWide = PaletteJp2(4000, 4000, 4);
    ASSERT_LT(lWide.size(), 250);
    ChildEnv lChild;
    EXPECT_EXIT(
        {
            CapAddressSpace(quint64(256) << 20);
            const long lBefore = PeakRssKb();
            const bool lRefused = TkzImage::Decode(lWide).isNull();
            std::_Exit(!lRefused ? 1 : PeakRssKb() - lBefore > 16 * 1024 ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Image, Jpeg2000WhoseBitmapCannotBeAllocatedIsAnError)
{
    // No budget, and address space for the 64 MB of decoded samples but not for the 64 MB
    // bitmap as well: no image, no crash.
    const QByteArray lStream = EmptyCodeStream(4000, 4000, 1);
    ChildEnv lChild;
    EXPECT_EXIT(
        {
            QImageReader::setAllocationLimit(0);
            CapAddressSpace(quint64(96) << 20);
            std::_Exit(TkzImage::Decode(lStream).isNull() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Image, ViewsTakeAndGiveImages)
{
    TkzImageMView lStrip;
    auto lRed = ImageOf(Solid(50, 40, Qt::red));
    lRed->AppendToMView(&lStrip);
    ImageOf(Solid(20, 20, Qt::blue))->AppendToMView(&lStrip);
    ASSERT_EQ(lStrip.ImageCount(), 2);
    auto lImg = TkzImage::Create();
    lImg->LoadFromMView(&lStrip, 1);
    EXPECT_EQ(lImg->IEBitmap().size(), QSize(20, 20));
    lImg->AssignFrom(0, &lStrip);
    EXPECT_EQ(lImg->IEBitmap().pixel(1, 1), qRgb(255, 0, 0));
    TkzImageView lView;
    lImg->AssignTo(&lView);
    EXPECT_EQ(lView.Bitmap().size(), QSize(50, 40));
    auto lCopy = TkzImage::Create();
    lCopy->AssignFrom(&lView);
    EXPECT_EQ(lCopy->Width(), 50);
    EXPECT_FALSE(lImg->HasErrors());
    EXPECT_FALSE(lCopy->HasErrors());
    // Screenshots of the two views (only when a folder is given).
    const QString lShots = qEnvironmentVariable("ZT_SHOTS_DIR");
    if (!lShots.isEmpty()) {
        lStrip.resize(lStrip.sizeHint());
        lStrip.grab().save(lShots + "/image_mview.png");
        lView.resize(200, 150);
        lView.grab().save(lShots + "/image_view.png");
    }
}

TEST(Image, BlobFieldsAndDatabaseHelpersOnSqlite)
{
    QTemporaryDir lTmp;
    kz::TkzConnectionPtr lDB = kz::TkzConnection::Create();
    lDB->ProviderName = "SQLite";
    lDB->Database = lTmp.filePath("bilder.db");
    lDB->Connect();
    kz::TkzSqlQuery::ExecSQL(lDB, "CREATE TABLE bild (id INTEGER PRIMARY KEY, name TEXT, daten BLOB, "
                                  "groesse INTEGER, breite INTEGER, hoehe INTEGER)");
    kz::TkzSqlQuery::ExecSQL(lDB, "INSERT INTO bild (id, name) VALUES (7, 'Foto')");

    kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(lDB, "SELECT * FROM bild WHERE id = 7");
    auto lImg = ImageOf(Solid(40, 20, Qt::red));
    lImg->SaveToDataset(lDS->DS(), "daten", itPNG, true);
    ASSERT_FALSE(lImg->HasErrors()) << lImg->LastErrors().join(";").toStdString();
    EXPECT_GT(lImg->FileSize(), 0);

    kz::IkzDatasetPtr lRead = kz::kzDSFromSQL(lDB, "SELECT * FROM bild WHERE id = 7");
    auto lBack = TkzImage::Create();
    lBack->LoadFromDataset(lRead->DS(), "daten");
    EXPECT_EQ(lBack->IEBitmap().size(), QSize(40, 20));
    auto lField = TkzImage::Create();
    lField->LoadFromField(lRead->FieldByName("daten"));
    EXPECT_EQ(lField->Width(), 40);
    // Not a blob field: nothing changes and nothing is recorded.
    auto lText = ImageOf(Solid(3, 3));
    lText->LoadFromField(lRead->FieldByName("name"));
    EXPECT_EQ(lText->Width(), 3);
    EXPECT_FALSE(lText->HasErrors());
    // A blob that is no image.
    kz::TkzSqlQuery::ExecSQL(lDB, "UPDATE bild SET name = 'x', daten = X'0102' WHERE id = 7");
    auto lBad = TkzImage::Create();
    lBad->LoadFromField(kz::kzDSFromSQL(lDB, "SELECT * FROM bild WHERE id = 7")->FieldByName("daten"));
    EXPECT_EQ(lBad->LastErrors(), QStringList{"Fehler beim Laden aus dem MemoryStream"});
    auto lBadDS = TkzImage::Create();
    lBadDS->LoadFromDataset(kz::kzDSFromSQL(lDB, "SELECT * FROM bild WHERE id = 7")->DS(), "fehlt");
    EXPECT_EQ(lBadDS->LastErrors(), QStringList{"Fehler beim Laden aus einem Tabellenfeld"});

    // The size of the field, written back; the dimensions of the image.
    lImg->SaveToDataset(kz::kzDSFromSQL(lDB, "SELECT * FROM bild WHERE id = 7")->DS(), "daten", itJPG, true);
    const qint64 lSize = TkzImage::CalcDBImageSize(lDB, "bild", "daten", "groesse", 7, true);
    EXPECT_EQ(lSize, lImg->FileSize());
    lImg->SaveDimensionsToDB(lDB, "bild", 7, "breite", "hoehe");
    kz::IkzDatasetPtr lRow = kz::kzDSFromSQL(lDB, "SELECT groesse, breite, hoehe FROM bild WHERE id = 7");
    EXPECT_EQ(lRow->AsI("groesse"), lSize);
    EXPECT_EQ(lRow->AsI("breite"), 40);
    EXPECT_EQ(lRow->AsI("hoehe"), 20);
    // Names are checked: a hostile one raises and changes nothing.
    EXPECT_THROW(lImg->SaveDimensionsToDB(lDB, "bild; DROP TABLE bild", 7, "breite", "hoehe"), kz::EkzException);
    EXPECT_THROW(TkzImage::CalcDBImageSize(lDB, "bild", "daten`", "groesse", 7, false), kz::EkzException);
    EXPECT_EQ(kz::kzDSFromSQL(lDB, "SELECT COUNT(*) AS n FROM bild")->AsI("n"), 1);
}

TEST(Image, LoadFromUrlThroughTheHttpClient)
{
    const auto lEnv = zt::test::peerEnv("httpstandin");
    ASSERT_FALSE(lEnv.value("BASE").isEmpty()) << "HTTP stand-in not running";
    auto lImg = TkzImage::Create();
    lImg->LoadFromUrl(lEnv.value("BASE") + "/png");
    EXPECT_EQ(lImg->IEBitmap().size(), QSize(2, 2));
    EXPECT_FALSE(lImg->HasErrors());
    // A failure is logged, not recorded, and the image stays.
    kz::TkzLogCapture lLog;
    lImg->LoadFromUrl(lEnv.value("BASE") + "/gibt-es-nicht");
    EXPECT_EQ(lImg->IEBitmap().size(), QSize(2, 2));
    EXPECT_FALSE(lImg->HasErrors());
    EXPECT_TRUE(lLog.Contains("LoadFromUrl"));
}

TEST(Image, LoadFromClipboard)
{
    QGuiApplication::clipboard()->setImage(Solid(12, 9, Qt::magenta));
    auto lImg = TkzImage::Create();
    lImg->LoadFromClipboard();
    EXPECT_EQ(lImg->IEBitmap().size(), QSize(12, 9));
    EXPECT_FALSE(lImg->HasErrors());
    QGuiApplication::clipboard()->setText("kein Bild");
    lImg->LoadFromClipboard();
    EXPECT_EQ(lImg->LastErrors(), QStringList{"Fehler beim Laden vom Clipboard"});
    EXPECT_EQ(lImg->IEBitmap().size(), QSize(12, 9));
}
