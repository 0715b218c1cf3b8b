// zt_bench_lists --generate <dir> <lines>   writes a.txt and b.txt (seeded, half of b's lines are in a)
// zt_bench_lists <a> <b> <out>              writes the lines of b missing from a (as grep -Fvxf a b)
#include "Common/lists/kzslist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>

using namespace kz;

namespace {

QString randomLine(QRandomGenerator &mRng)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    QString lLine;
    const int n = 8 + int(mRng.bounded(40));
    for (int i = 0; i < n; ++i)
        lLine += QLatin1Char(kChars[mRng.bounded(int(sizeof(kChars) - 1))]);
    return lLine;
}

int generate(const QString &mDir, int mLines)
{
    QRandomGenerator lRng(20241216);
    auto a = kzSList(), b = kzSList();
    for (int i = 0; i < mLines; ++i) {
        const QString lShared = randomLine(lRng);
        a->Add(lShared);
        b->Add(i % 2 == 0 ? lShared : randomLine(lRng) + QStringLiteral("#b"));
    }
    // b in another order than a, so nothing profits from matching positions.
    QStringList lB = b->AsArray();
    for (qsizetype i = lB.size() - 1; i > 0; --i)
        lB.swapItemsAt(i, qsizetype(lRng.bounded(quint64(i + 1))));
    a->SaveToFile(mDir + QStringLiteral("/a.txt"));
    b->Init(lB)->SaveToFile(mDir + QStringLiteral("/b.txt"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--generate"))
        return generate(args[2], args[3].toInt());
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: zt_bench_lists --generate <dir> <lines> | <a> <b> <out>\n");
        return 2;
    }
    QElapsedTimer t;
    t.start();
    auto a = kzSList()->LoadFromFile(args[1]);
    auto b = kzSList()->LoadFromFile(args[2]);
    const qint64 lLoad = t.elapsed();
    auto lMissing = a->MissingEntries(b, true);
    const qint64 lCompare = t.elapsed() - lLoad;
    lMissing->SaveToFile(args[3]);
    std::fprintf(stderr, "load %lld ms, MissingEntries %lld ms, %d lines missing\n", lLoad, lCompare,
                 lMissing->Count());
    return 0;
}
