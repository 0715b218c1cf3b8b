// zt_bench_smtp <peers folder> cl|indy <count>
// Sends <count> messages to the STARTTLS listener of the test SMTP server, each Send on its own
// connection (STARTTLS, certificate check, AUTH), and prints messages, seconds and messages/s.
#include "bench/support/benchpeer.h"

#include "messaging/email/kzmsgcontent.h"
#include "messaging/email/kzmsgemailsmtp.h"
#include "messaging/smtp/kzmsgemailsmtpcl.h"
#include "messaging/smtp/kzmsgemailsmtpindy.h"

#include "Common/base/kzexception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: zt_bench_smtp <peers folder> cl|indy <count>\n");
        return 2;
    }
    // The env file is always smtp.env inside the peers folder; it is read before the check below,
    // and an empty map means missing or unreadable.
    const QMap<QString, QString> env = zt::bench::ReadPeerEnv(QString::fromLocal8Bit(argv[1]) + "/smtp.env");
    const QString which = QString::fromLatin1(argv[2]);
    // A non-numeric count becomes 0, so the loop sends nothing.
    const int count = QString::fromLatin1(argv[3]).toInt();
    if (env.isEmpty()) {
        std::fprintf(stderr, "no smtp.env in %s\n", argv[1]);
        return 2;
    }
    kz::TkzMsgEmailSmtpPtr s;
    // Any transport word other than "cl" selects the Indy transport.
    if (which == QLatin1String("cl"))
        s = std::make_shared<kz::TkzMsgEmailSmtpCl>();
    else
        s = std::make_shared<kz::TkzMsgEmailSmtpIndy>();
    s->Auth(env.value("USER"), env.value("PASSWORD"));
    // The port comes from STARTTLS_PORT; a missing key gives port 0.
    s->Host(env.value("HOST"))->Port(env.value("STARTTLS_PORT").toInt())->UseTls(true);
    s->CAFile(env.value("CA_FILE"));
    s->Sender("bench@example.org", QStringLiteral("Zentrive Lasttest"));
    s->Content(kz::kzMsgContent()
                   ->Subject(QStringLiteral("Lasttest: Grüße aus Köln"))
                   ->Body(QStringLiteral("Zeile mit Umlauten: äöü ÄÖÜ ß\n").repeated(30))
                   ->Recipients(QStringLiteral("bench-a@example.org;bench-b@example.org")));
    QElapsedTimer t;
    t.start();
    // Only the Send loop is timed; the first EkzException ends the run with code 1 and nothing is
    // printed about messages already sent.
    try {
        for (int i = 0; i < count; ++i)
            s->Send();
    } catch (const kz::EkzException &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // nsecsElapsed gives sub-millisecond resolution, and per_s is count divided by those seconds.
    const double secs = t.nsecsElapsed() / 1e9;
    std::printf("transport=%s messages=%d seconds=%.3f per_s=%.1f\n", argv[2], count, secs, count / secs);
    return 0;
}
