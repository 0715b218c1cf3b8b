// zt_bench_soap run <base url> <user> <password> <pairs> [CA file]
//   logs in, then times <pairs> x (fetchProfileAddressById(11) + saveProfileAddress(it)).
// zt_bench_soap prepare <base url> <user> <password> <folder>
//   logs in and writes the token and the two request bodies for the curl run to <folder>.
#include "webclients/soap/pq7factories.h"

#include "Common/base/kzexception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace kzweb::pq7;

namespace {

// Creates or truncates the file and limits it to owner read and write, since the token is one of
// the outputs; returns false when opening fails or fewer bytes than given are written.
bool writeFile(const QString &mPath, const QByteArray &mData)
{
    QFile f(mPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return f.write(mData) == mData.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication lApp(argc, argv);
    // Six arguments, or seven when a CA file is added as the last one.
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s run|prepare <base url> <user> <password> <pairs|folder> [CA file]\n", argv[0]);
        return 2;
    }
    const QString lMode = QString::fromLocal8Bit(argv[1]);
    try {
        auto lSession = TPq7Session::Create(QString::fromLocal8Bit(argv[2]));
        if (argc == 7)
            lSession->SetCaFile(QString::fromLocal8Bit(argv[6]));
        auto lCore = GetCorePortType(true, {}, lSession);
        // The login token is stored in the session before the profile address port is built from
        // the same session, so that port's calls are made after login.
        lSession->SetLoginToken(lCore->login(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4])));
        auto lPort = GetProfileAddressPortType(true, {}, lSession);
        // Any mode other than "prepare" is treated as run.
        if (lMode == u"prepare") {
            const QString lDir = QString::fromLocal8Bit(argv[5]);
            const TPq7PortInfo *lInfo = TPq7Catalogue::Find(u"ProfileAddressPortType");
            const QString lRoot = TPq7Catalogue::DefaultNamespaceRoot();
            const TPq7OperationInfo &lFetch = *lInfo->Find(u"fetchProfileAddressById");
            const TPq7OperationInfo &lSave = *lInfo->Find(u"saveProfileAddress");
            // The two request writers build, from the catalogue's operation descriptions, the same
            // bodies the port sends: fetch with id 11, and save with the address just fetched.
            TPq7RequestWriter lFetchBody(lFetch, lRoot);
            lFetchBody.Param(lFetch.Params[0], qint32(11));
            auto lAddr = lPort->fetchProfileAddressById(11);
            TPq7RequestWriter lSaveBody(lSave, lRoot);
            lSaveBody.Param(lSave.Params[0], lAddr.get());
            // The && chain stops at the first failed write, and the program then exits with 1.
            const bool lOk = writeFile(lDir + "/token", lSession->LoginToken().toUtf8())
                             && writeFile(lDir + "/fetch.xml", lFetchBody.Finish())
                             && writeFile(lDir + "/save.xml", lSaveBody.Finish())
                             && writeFile(lDir + "/fetch.action", lFetch.SoapAction(lRoot).toUtf8())
                             && writeFile(lDir + "/save.action", lSave.SoapAction(lRoot).toUtf8());
            return lOk ? 0 : 1;
        }
        const int lPairs = QString::fromLocal8Bit(argv[5]).toInt();
        QElapsedTimer lTimer;
        lTimer.start();
        // Each pair is two requests; a missing address raises, which the catch below turns into
        // exit code 1.
        for (int i = 0; i < lPairs; ++i) {
            auto lAddr = lPort->fetchProfileAddressById(11);
            if (!lAddr)
                kz::kzRaise(QStringLiteral("Adresse 11 fehlt"));
            lPort->saveProfileAddress(lAddr.get());
        }
        // Per-request time is seconds * 1e6 / (2 * pairs); for example 1.5 s over 500 pairs (1000
        // requests) gives 1500 µs.
        const double lSeconds = double(lTimer.nsecsElapsed()) / 1e9;
        std::printf("ours: requests=%d seconds=%.3f per_request_us=%.1f\n", 2 * lPairs, lSeconds,
                    lSeconds * 1e6 / (2 * lPairs));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
