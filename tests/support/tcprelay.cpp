/*
 * Runs the relay script under python3 as a child process and drives it by a line protocol: each
 * command is written as one line to its standard input, and the reply is the next line read from
 * its standard output. The constructor reads the first line the relay prints, "PORT=n", to learn
 * its listening port. The destructor closes standard input and waits for the process, killing it
 * after 5 s. The command methods return false, or -1 for Count, when no reply line arrives within
 * 10 s.
 */
#include "tests/support/tcprelay.h"

#include "tests/support/testsupport.h"

namespace zt::test {

TTcpRelay::TTcpRelay(const QString &mHost, int mPort)
{
    FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcess.start(QStringLiteral("/usr/bin/python3"),
                   {sourceDir() + QStringLiteral("/tests/peers/relay/relay.py"), QStringLiteral("--target"),
                    QStringLiteral("%1:%2").arg(mHost).arg(mPort)});
    if (!FProcess.waitForStarted(10000))
        return;
    // An empty command writes nothing and only reads the first line; "PORT=40123" sets FPort to
    // 40123, and any other reply leaves it 0.
    const QString lLine = command({});
    if (lLine.startsWith(QLatin1String("PORT=")))
        FPort = lLine.mid(5).toInt();
}

TTcpRelay::~TTcpRelay()
{
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(5000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TTcpRelay::command(const QByteArray &mCommand)
{
    if (!mCommand.isEmpty()) {
        FProcess.write(mCommand + '\n');
        FProcess.waitForBytesWritten(5000);
    }
    while (!FProcess.canReadLine())
        if (!FProcess.waitForReadyRead(10000))
            return {};
    return QString::fromUtf8(FProcess.readLine()).trimmed();
}

bool TTcpRelay::Silent() { return command("silent") == QLatin1String("ok"); }
bool TTcpRelay::Forward() { return command("forward") == QLatin1String("ok"); }
bool TTcpRelay::Cut() { return command("cut") == QLatin1String("ok"); }
bool TTcpRelay::Close() { return command("close") == QLatin1String("ok"); }

int TTcpRelay::Count()
{
    const QString lLine = command("count");
    return lLine.startsWith(QLatin1String("count=")) ? lLine.mid(6).toInt() : -1;
}

} // namespace zt::test
