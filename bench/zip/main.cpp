// zt_bench_zip extract <archive> <mask> <folder> | zipdir <folder> <mask> <archive>
// | generate <folder> <files> <bytes per file>
#include "webclients/zip/kzzip.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <exception>
#include <random>

namespace {

// Text-like content (words from a small vocabulary with numbers): compresses about as well
// as table dumps and directory files do.
void generate(const QString &mDir, int mFiles, int mBytes)
{
    static const char *words[] = {"Gemeinde", "Kreis", "Schule", "Student", "Semester", "Raum", "Prüfung",
                                  "Note", "Datum", "Anmeldung", "Straße", "München", "Köln", "Zeile"};
    QDir().mkpath(mDir);
    std::mt19937 rng(42);
    for (int i = 0; i < mFiles; ++i) {
        QByteArray data;
        data.reserve(mBytes + 64);
        while (data.size() < mBytes) {
            data += words[rng() % 14];
            data += ';';
            data += QByteArray::number(int(rng() % 100000));
            data += (rng() % 8 == 0) ? '\n' : ' ';
        }
        data.truncate(mBytes);
        QFile f(QString("%1/entry%2.txt").arg(mDir).arg(i, 5, 10, QChar('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            throw std::runtime_error("cannot write the data");
    }
    QFile other(mDir + "/readme.dat");
    other.open(QIODevice::WriteOnly);
    other.write("not matched by *.txt\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.size() == 5 && args[1] == "extract") {
            // The benchmark's data set is larger than what the helper unpacks by default.
            const kzweb::IkzZipPtr zip = kzweb::kzZip(args[2]);
            zip->MaxUnpackedSize(qint64(4) << 30);
            zip->ExtractAllToDir(args[3], args[4]);
            return 0;
        }
        if (args.size() == 5 && args[1] == "zipdir") {
            const int n = kzweb::kzZip()->ZipDir(args[2], args[3], args[4]);
            std::fprintf(stderr, "%d files packed\n", n);
            return 0;
        }
        if (args.size() == 5 && args[1] == "generate") {
            generate(args[2], args[3].toInt(), args[4].toInt());
            return 0;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: zt_bench_zip extract <archive> <mask> <folder> | zipdir <folder> <mask> <archive> | "
                         "generate <folder> <files> <bytes>\n");
    return 2;
}
