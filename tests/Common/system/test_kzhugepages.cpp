// The restart with glibc's huge-page heap: only where the kernel gives huge pages on request,
// never over a GLIBC_TUNABLES the environment sets, with the arguments kept.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

QString probe(const QProcessEnvironment &mEnv, const QStringList &mArgs)
{
    QProcess p;
    p.setProcessEnvironment(mEnv);
    p.start(QStringLiteral(ZT_HUGEPAGE_PROBE), mArgs);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return QStringLiteral("failed");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool onRequest()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[madvise]");
}

} // namespace

TEST(HugePageHeap, RestartsWithTheTunableAndKeepsTheArguments)
{
    QProcessEnvironment lEnv = QProcessEnvironment::systemEnvironment();
    lEnv.remove(QStringLiteral("GLIBC_TUNABLES"));
    const QString lExpected = onRequest() ? QStringLiteral("glibc.malloc.hugetlb=1") : QStringLiteral("-");
    EXPECT_EQ(probe(lEnv, {QStringLiteral("a b"), QStringLiteral("Straße"), QString()}),
              lExpected + QStringLiteral("|a b|Straße|"));
}

TEST(HugePageHeap, LeavesTunablesOfTheEnvironmentAlone)
{
    QProcessEnvironment lEnv = QProcessEnvironment::systemEnvironment();
    lEnv.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0"));
    EXPECT_EQ(probe(lEnv, {QStringLiteral("x")}), QStringLiteral("glibc.malloc.tcache_count=0|x"));
}
