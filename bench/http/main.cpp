// zt_bench_http <url> <file>: GET the address with the HTTP client and save the body.
#include "webclients/http/kzhttpclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zt_bench_http <url> <file>\n");
        return 2;
    }
    try {
        QElapsedTimer timer;
        // The timer starts before the client is created, so "get" includes setting it up as well
        // as the request.
        timer.start();
        auto c = kzweb::kzHttpClient(QString::fromLocal8Bit(argv[1]));
        c->Get();
        const qint64 got = timer.elapsed();
        // When the response code is not OK, the status is printed, nothing is saved and the run
        // exits with 1.
        if (!c->ResponseCodeOk()) {
            std::fprintf(stderr, "status %d\n", c->ResponseCode());
            return 1;
        }
        c->SaveToFile(QString::fromLocal8Bit(argv[2]));
        // The phase times go out only when ZT_BENCH_PHASES is set; the save time is the total
        // minus the get time.
        if (qEnvironmentVariableIsSet("ZT_BENCH_PHASES"))
            std::fprintf(stderr, "get %lld ms, save %lld ms\n", got, timer.elapsed() - got);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
