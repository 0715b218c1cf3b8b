// zt_bench_image thumb <in.jpg> <out.jpg> <max side> <quality>
// Loads the file with the image helper, shrinks it (Lanczos-3) and saves it as JPEG; prints the
// time of each step to stderr.
#include "webclients/image/kzimage.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication lApp(argc, argv);
    if (argc != 6 || QByteArray(argv[1]) != "thumb") {
        std::fprintf(stderr, "usage: %s thumb <in> <out> <max side> <quality>\n", argv[0]);
        return 2;
    }
    QElapsedTimer t;
    t.start();
    auto lImg = kzweb::TkzImage::Create();
    lImg->LoadFromFile(QString::fromLocal8Bit(argv[2]));
    const qint64 lLoad = t.restart();
    lImg->ResizeImage(QByteArray(argv[4]).toInt());
    const qint64 lResize = t.restart();
    lImg->RecodeImage(QByteArray(argv[5]).toInt())->SaveToFile(QString::fromLocal8Bit(argv[3]),
                                                      QByteArray(argv[3]).endsWith(".png") ? kzweb::itPNG : kzweb::itJPG);
    const qint64 lSave = t.restart();
    if (lImg->HasErrors()) {
        std::fprintf(stderr, "%s\n", lImg->LastErrors().join("; ").toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "load %lld ms, resize %lld ms, save %lld ms -> %dx%d\n", lLoad, lResize, lSave,
                 lImg->Width(), lImg->Height());
    return 0;
}
