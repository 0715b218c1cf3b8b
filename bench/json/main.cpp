// zt_bench_json --generate FILE MB   writes a seeded document of about MB megabytes
// zt_bench_json FILE [OUT]           parses FILE, pretty-prints it (two-space indentation)
//                                    to OUT (default /dev/null) and reports the times
#include "Common/system/kzhugepages.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// Rows are written until the file position reaches the target, so the last row can overshoot it.
// With 0 MB no row is written and the file holds only the empty rows array.
int generate(const QString &mFile, int mMegabytes)
{
    QFile lFile(mFile);
    if (!lFile.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(mFile));
        return 1;
    }
    // The fixed seed makes the same MB value produce the same bytes on every run.
    QRandomGenerator lRandom(4711);
    const qint64 lTarget = qint64(mMegabytes) * 1024 * 1024;
    // One name contains double quotes, which are escaped with replace before being put into the
    // JSON string.
    static const char *kNames[] = {"Müller", "Schmidt", "Łukasz", "O'Brien", "Grün \"Ost\"", "Zoë"};
    lFile.write("{\"generated\":true,\"rows\":[");
    for (int i = 0; lFile.pos() < lTarget; ++i) {
        const QByteArray lRow =
            QStringLiteral("%1{\"id\":%2,\"name\":\"%3\",\"score\":%4,\"active\":%5,\"note\":null,"
                           "\"tags\":[\"a\",\"b%6\"],\"address\":{\"zip\":\"%7\",\"city\":\"Stadt %8\"}}")
                .arg(i == 0 ? "" : ",")
                .arg(i)
                .arg(QString::fromUtf8(kNames[lRandom.bounded(6)]).replace("\"", "\\\""))
                .arg(lRandom.bounded(100000) / 100.0)
                .arg(lRandom.bounded(2) ? "true" : "false")
                .arg(lRandom.bounded(1000))
                .arg(lRandom.bounded(10000, 99999))
                .arg(lRandom.bounded(500))
                .toUtf8();
        lFile.write(lRow);
    }
    lFile.write("]}\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    // Generate mode is checked before the usage test and needs at least four arguments; a
    // non-numeric MB value becomes 0.
    if (argc >= 4 && QByteArray(argv[1]) == "--generate")
        return generate(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc < 2) {
        std::fprintf(stderr, "usage: zt_bench_json FILE [OUT] | --generate FILE MB\n");
        return 2;
    }
    QFile lIn(QString::fromLocal8Bit(argv[1]));
    if (!lIn.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QElapsedTimer lTimer;
    lTimer.start();
    // The timer is already running, so the parse figure includes reading the whole file into
    // memory.
    const QByteArray lBytes = lIn.readAll();
    const kz::IkzJsonPtr lJson = kz::kzJsonFromNode(kz::TkzJsonNode::Parse(lBytes, true));
    const qint64 lParsed = lTimer.elapsed();
    // Format's layout, printed as UTF-8 straight from the tree.
    const QByteArray lText = lJson->AsSO()->AsFormattedJsonUtf8(QStringLiteral("  "));
    // Without OUT, the text goes to /dev/null, so formatting and writing are still timed but
    // nothing is kept.
    QFile lOut(argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("/dev/null"));
    // A short write counts as a failure, just like a failed open.
    if (!lOut.open(QIODevice::WriteOnly) || lOut.write(lText) != lText.size()) {
        std::fprintf(stderr, "cannot write the output\n");
        return 1;
    }
    lOut.close();
    const qint64 lTotal = lTimer.elapsed();
    // Sizes are bytes divided by 1048576; the second figure is the total minus the parse time.
    std::fprintf(stderr, "parse %lld ms, pretty-print and write %lld ms, total %lld ms (%.1f MB in, %.1f MB out)\n",
                 lParsed, lTotal - lParsed, lTotal, lBytes.size() / 1048576.0, lText.size() / 1048576.0);
    return 0;
}
