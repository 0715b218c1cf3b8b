/*
 * Reads a peer's KEY=VALUE env file into a map and opens a MySQL connection from its HOST, PORT,
 * USER, PASSWORD and DATABASE keys.
 */
#include "bench/support/benchpeer.h"

#include <QFile>

namespace zt::bench {

QMap<QString, QString> ReadPeerEnv(const QString &mFile)
{
    QMap<QString, QString> lEnv;
    QFile f(mFile);
    if (!f.open(QIODevice::ReadOnly))
        return lEnv;
    for (const QByteArray &l : f.readAll().split('\n')) {
        // Lines without '=' or starting with it are skipped; only the value is trimmed, and a
        // repeated key keeps its last value.
        const int p = l.indexOf('=');
        if (p > 0)
            lEnv.insert(QString::fromUtf8(l.left(p)), QString::fromUtf8(l.mid(p + 1)).trimmed());
    }
    return lEnv;
}

kz::TkzConnectionPtr ConnectMySql(const QMap<QString, QString> &mEnv)
{
    auto c = kz::TkzConnection::Create();
    c->ProviderName = QStringLiteral("MySQL");
    c->Server = mEnv.value(QStringLiteral("HOST"));
    c->Port = mEnv.value(QStringLiteral("PORT")).toInt();
    c->Username = mEnv.value(QStringLiteral("USER"));
    c->Password = mEnv.value(QStringLiteral("PASSWORD"));
    c->Database = mEnv.value(QStringLiteral("DATABASE"));
    c->Connect();
    return c;
}

} // namespace zt::bench
