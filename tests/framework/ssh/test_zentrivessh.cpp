#include "framework/ssh/zentriveppk.h"
#include "framework/ssh/zentrivessh.h"
#include "framework/ssh/zentrivesshtunnel.h"

#include "Common/base/kzexception.h"
#include "tests/support/sshtestsupport.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace zentrive;
using namespace zt::test;

namespace {

// ---- PuTTY keys -----------------------------------------------------------------------------------

struct PpkCase
{
    const char *type; // ssh-keygen -t
    int bits;
    int version;
    bool encrypted;
};

std::string ppkCaseName(const testing::TestParamInfo<PpkCase> &i)
{
    return std::string(i.param.type) + std::to_string(i.param.bits) + "_v" + std::to_string(i.param.version) +
           (i.param.encrypted ? "_enc" : "_plain");
}

class PuttyKeyTable : public testing::TestWithParam<PpkCase>
{
};

TEST_P(PuttyKeyTable, ConvertsToTheSameKey)
{
    const PpkCase c = GetParam();
    QTemporaryDir lDir;
    const QString lKey = lDir.filePath("id");
    int lRc = -1;
    runProgram("ssh-keygen", {"-q", "-t", c.type, "-b", QString::number(c.bits), "-N", "", "-C", "Kommentar äö",
                              "-f", lKey},
               &lRc);
    ASSERT_EQ(lRc, 0);
    const QString lPass = c.encrypted ? QStringLiteral("Pass wört 1") : QString();
    ASSERT_TRUE(makePpk(lKey, lDir.filePath("id.ppk"), c.version, lPass));
    const QByteArray lPpk = readFile(lDir.filePath("id.ppk"));
    ASSERT_TRUE(lPpk.startsWith("PuTTY-User-Key-File-" + QByteArray::number(c.version)));

    QByteArray lOpenSSH = TzentrivePuttyKey::ToOpenSSH(lPpk, lPass, "id.ppk");
    writeFile(lDir.filePath("converted"), lOpenSSH);
    EXPECT_EQ(publicKeyOf(lDir.filePath("converted")), publicKeyOf(lKey));
    // libssh takes it as well
    EXPECT_NO_THROW(TzentriveSSHKeyStorage::FromPuttyFile(lDir.filePath("id.ppk"), lPass));

    if (c.encrypted) {
        const QString lWrong = raisedMessage([&] { TzentrivePuttyKey::ToOpenSSH(lPpk, "falsch", "id.ppk"); });
        EXPECT_TRUE(lWrong.contains("falsche Passphrase")) << lWrong.toStdString();
        EXPECT_FALSE(raisedMessage([&] { TzentrivePuttyKey::ToOpenSSH(lPpk, QString(), "id.ppk"); }).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PuttyKeyTable,
                         testing::Values(PpkCase{"ed25519", 256, 2, false}, PpkCase{"ed25519", 256, 2, true},
                                         PpkCase{"ed25519", 256, 3, false}, PpkCase{"ed25519", 256, 3, true},
                                         PpkCase{"rsa", 2048, 2, true}, PpkCase{"rsa", 2048, 3, false},
                                         PpkCase{"rsa", 2048, 3, true}, PpkCase{"ecdsa", 256, 2, false},
                                         PpkCase{"ecdsa", 384, 3, true}, PpkCase{"ecdsa", 521, 3, false}),
                         ppkCaseName);

TEST(PuttyKey, DamagedFilesAreRefused)
{
    QTemporaryDir lDir;
    const QString lKey = lDir.filePath("id");
    int lRc = -1;
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", lKey}, &lRc);
    ASSERT_EQ(lRc, 0);
    ASSERT_TRUE(makePpk(lKey, lDir.filePath("id.ppk"), 3, QString()));
    const QByteArray lGood = readFile(lDir.filePath("id.ppk"));

    QByteArray lComment = lGood;
    lComment.replace("Comment: ", "Comment: x"); // covered by the MAC
    QByteArray lMac = lGood;
    const int lAt = lMac.indexOf("Private-MAC: ") + 13;
    lMac[lAt] = lMac[lAt] == '0' ? '1' : '0';
    QByteArray lV1 = lGood;
    lV1.replace("PuTTY-User-Key-File-3", "PuTTY-User-Key-File-1");
    const QList<QByteArray> lBad = {lComment, lMac, lV1, "kein Schlüssel", QByteArray()};
    for (const QByteArray &b : lBad)
        EXPECT_FALSE(raisedMessage([&] { TzentrivePuttyKey::ToOpenSSH(b, QString(), "id.ppk"); }).isEmpty());
    EXPECT_TRUE(TzentrivePuttyKey::ToOpenSSH(lGood, QString(), "id.ppk").startsWith("-----BEGIN OPENSSH"));
}

// ---- key file lookup ------------------------------------------------------------------------------

struct LookupCase
{
    QStringList present;
    QString expected;
};

TEST(KeyFileLookup, OrderOfThePlaces)
{
    const QList<LookupCase> lCases = {
        {{"keys/k.ppk"}, "keys/k.ppk"},
        {{"k.ppk", "keys/k.ppk"}, "k.ppk"},
        {{"keys/k.key", "k.ppk"}, "keys/k.key"},
        {{"k.key", "keys/k.key", "k.ppk"}, "k.key"},
        {{"keys/k.key", "keys/k.ppk"}, "keys/k.key"},
        {{"keys/other.key"}, ""},
        {{}, ""},
    };
    for (const LookupCase &c : lCases) {
        QTemporaryDir lDir;
        for (const QString &f : c.present)
            writeFile(lDir.filePath(f), "x");
        const QString lFound = zentriveFindKeyFile(lDir.path(), "k");
        const QString lExpected = c.expected.isEmpty() ? QString() : lDir.filePath(c.expected);
        EXPECT_EQ(lFound, lExpected) << c.present.join(",").toStdString();
    }
    QTemporaryDir lDir;
    writeFile(lDir.filePath("keys/k.key"), "x");
    EXPECT_TRUE(zentriveFindKeyFile(lDir.path(), "keys/k").isEmpty());
    EXPECT_TRUE(zentriveFindKeyFile(lDir.path(), "../k").isEmpty());
    EXPECT_TRUE(zentriveFindKeyFile(lDir.path(), "").isEmpty());
}

// ---- against the sshd peer ------------------------------------------------------------------------

class SshPeerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FPeer = sshPeer();
        if (!FPeer.valid())
            GTEST_SKIP() << "sshd peer not running";
        FKnownHosts = FDir.filePath("keys/known_hosts");
        writeFile(FKnownHosts, readFile(FPeer.knownHosts));
    }

    TzentriveSSHClientPtr client(const QString &mKeyName, const QString &mPassphrase)
    {
        TzentriveSSHClientPtr c = TzentriveSSHClient::Create();
        c->HostName = FPeer.host;
        c->Port = FPeer.port;
        c->User = FPeer.user;
        c->KnownHostsFile = FKnownHosts;
        c->PrivateKeyName = mKeyName;
        zentriveAssignKeyFile(c, FDir.path(), mKeyName, mPassphrase);
        return c;
    }

    SshPeer FPeer;
    QTemporaryDir FDir;
    QString FKnownHosts;
};

struct LoginCase
{
    const char *name;
    int keyKind;     // 0 ed25519, 1 rsa, 2 ecdsa
    const char *file; // relative to the program folder
    int ppkVersion;   // 0 = OpenSSH .key
    bool encrypted;
};

TEST_F(SshPeerTest, LogsInWithEveryKeyForm)
{
    const QList<LoginCase> lCases = {
        {"plain openssh key", 0, "k1.key", 0, false},      {"encrypted openssh key", 0, "keys/k2.key", 0, true},
        {"ppk v2 plain", 0, "k3.ppk", 2, false},           {"ppk v2 encrypted rsa", 1, "keys/k4.ppk", 2, true},
        {"ppk v3 plain ecdsa", 2, "k5.ppk", 3, false},     {"ppk v3 encrypted", 0, "keys/k6.ppk", 3, true},
        {"ppk v3 encrypted rsa", 1, "k7.ppk", 3, true},
    };
    const QString lPass = "Geheim 123";
    for (const LoginCase &c : lCases) {
        SCOPED_TRACE(c.name);
        const QString lSource = c.keyKind == 0 ? FPeer.key : c.keyKind == 1 ? FPeer.keyRsa : FPeer.keyEcdsa;
        const QString lTarget = FDir.filePath(c.file);
        QDir().mkpath(QFileInfo(lTarget).absolutePath());
        const QString lPassphrase = c.encrypted ? lPass : QString();
        if (c.ppkVersion == 0) {
            if (c.encrypted)
                ASSERT_TRUE(makeEncryptedKey(lSource, lTarget, lPass));
            else
                ASSERT_TRUE(zt::test::copyFile(lSource, lTarget));
        } else {
            ASSERT_TRUE(makePpk(lSource, lTarget, c.ppkVersion, lPassphrase));
        }
        const QString lName = QFileInfo(lTarget).completeBaseName();
        TzentriveSSHClientPtr lClient = client(lName, lPassphrase);
        ASSERT_TRUE(lClient->KeyStorage());
        EXPECT_EQ(lClient->KeyStorage()->Filename(), lTarget);
        EXPECT_NO_THROW(lClient->Connect());
        EXPECT_TRUE(lClient->Connected());
        EXPECT_EQ(lClient->HostKeyState(), TzentriveHostKeyState::Ok);
        lClient->Disconnect();
        EXPECT_FALSE(lClient->Connected());
    }
}

TEST_F(SshPeerTest, WrongPassphraseOrMissingKeyIsRefused)
{
    ASSERT_TRUE(makeEncryptedKey(FPeer.key, FDir.filePath("keys/k.key"), "richtig"));
    EXPECT_FALSE(raisedMessage([&] { client("k", "falsch"); }).isEmpty());

    TzentriveSSHClientPtr lNoKey = client("fehlt", "");
    EXPECT_FALSE(lNoKey->KeyStorage());
    const QString lMessage = raisedMessage([&] { lNoKey->Connect(); });
    EXPECT_TRUE(lMessage.contains("keine Schlüsseldatei")) << lMessage.toStdString();
    EXPECT_FALSE(lNoKey->Connected());

    // A key the server does not know.
    int lRc = -1;
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", FDir.filePath("fremd.key")}, &lRc);
    ASSERT_EQ(lRc, 0);
    TzentriveSSHClientPtr lForeign = client("fremd", "");
    EXPECT_TRUE(raisedMessage([&] { lForeign->Connect(); }).contains("fehlgeschlagen"));
}

TEST_F(SshPeerTest, UnknownAndChangedHostKeysAreRefused)
{
    ASSERT_TRUE(zt::test::copyFile(FPeer.key, FDir.filePath("k.key")));
    // unknown: empty file, and no file at all
    writeFile(FKnownHosts, "");
    TzentriveSSHClientPtr lClient = client("k", "");
    QString lMessage = raisedMessage([&] { lClient->Connect(); });
    EXPECT_TRUE(lMessage.contains("unbekannt")) << lMessage.toStdString();
    EXPECT_EQ(lClient->HostKeyState(), TzentriveHostKeyState::Unknown);
    EXPECT_FALSE(lClient->Connected());
    QFile::remove(FKnownHosts);
    EXPECT_TRUE(raisedMessage([&] { lClient->Connect(); }).contains("unbekannt"));

    // changed: another key recorded for this server
    int lRc = -1;
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", FDir.filePath("other_host")}, &lRc);
    ASSERT_EQ(lRc, 0);
    const QByteArray lOther = readFile(FDir.filePath("other_host.pub")).split(' ').mid(0, 2).join(' ');
    writeFile(FKnownHosts, QStringLiteral("[%1]:%2 ").arg(FPeer.host).arg(FPeer.port).toUtf8() + lOther + "\n");
    lMessage = raisedMessage([&] { lClient->Connect(); });
    EXPECT_TRUE(lMessage.contains("stimmt nicht")) << lMessage.toStdString();
    EXPECT_EQ(lClient->HostKeyState(), TzentriveHostKeyState::Changed);
    EXPECT_FALSE(lClient->Connected());

    // the right key listed for another port only counts as unknown
    const QByteArray lOtherPort = readFile(FPeer.knownHosts)
                                      .replace("]:" + QByteArray::number(FPeer.port) + " ",
                                               "]:" + QByteArray::number(FPeer.port + 1) + " ");
    ASSERT_NE(lOtherPort, readFile(FPeer.knownHosts));
    writeFile(FKnownHosts, lOtherPort);
    EXPECT_TRUE(raisedMessage([&] { lClient->Connect(); }).contains("unbekannt"));
}

TEST_F(SshPeerTest, RecordsOnlyTheConfirmedKey)
{
    ASSERT_TRUE(zt::test::copyFile(FPeer.key, FDir.filePath("k.key")));
    QFile::remove(FKnownHosts);
    const QString lFingerprint = zentriveFetchServerKeyFingerprint(FPeer.host, FPeer.port);
    int lRc = -1;
    const QString lExpected = runProgram("ssh-keygen", {"-l", "-E", "sha256", "-f", FPeer.hostKeyPub}, &lRc);
    ASSERT_EQ(lRc, 0);
    EXPECT_TRUE(lFingerprint.startsWith("SHA256:"));
    EXPECT_EQ(lExpected.section(' ', 1, 1), lFingerprint);

    EXPECT_FALSE(raisedMessage([&] {
                     zentriveRecordServerKey(FPeer.host, FPeer.port, "SHA256:falsch", FKnownHosts);
                 }).isEmpty());
    EXPECT_TRUE(readFile(FKnownHosts).isEmpty());

    zentriveRecordServerKey(FPeer.host, FPeer.port, lFingerprint, FKnownHosts);
    EXPECT_FALSE(readFile(FKnownHosts).isEmpty());
    EXPECT_EQ(QFileInfo(FKnownHosts).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    TzentriveSSHClientPtr lClient = client("k", "");
    EXPECT_NO_THROW(lClient->Connect());
    EXPECT_EQ(lClient->ServerKeyFingerprint(), lFingerprint);
    lClient->Disconnect();

    // a changed key, once confirmed, replaces the stale entry
    runProgram("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", FDir.filePath("other_host")}, &lRc);
    const QByteArray lOther = readFile(FDir.filePath("other_host.pub")).split(' ').mid(0, 2).join(' ');
    writeFile(FKnownHosts, QStringLiteral("[%1]:%2 ").arg(FPeer.host).arg(FPeer.port).toUtf8() + lOther + "\n" +
                               "[example.org]:22 " + lOther + "\n");
    EXPECT_TRUE(raisedMessage([&] { lClient->Connect(); }).contains("stimmt nicht"));
    zentriveRecordServerKey(FPeer.host, FPeer.port, lFingerprint, FKnownHosts);
    EXPECT_NO_THROW(lClient->Connect());
    EXPECT_FALSE(readFile(FKnownHosts).contains(QStringLiteral("[%1]:%2 ").arg(FPeer.host).arg(FPeer.port).toUtf8() + lOther));
    EXPECT_TRUE(readFile(FKnownHosts).contains("[example.org]:22 " + lOther)); // other hosts stay
    lClient->Disconnect();

    // the same with hashed host names
    writeFile(FKnownHosts, QStringLiteral("[%1]:%2 ").arg(FPeer.host).arg(FPeer.port).toUtf8() + lOther + "\n");
    runProgram("ssh-keygen", {"-q", "-H", "-f", FKnownHosts}, &lRc);
    ASSERT_EQ(lRc, 0);
    ASSERT_TRUE(readFile(FKnownHosts).startsWith("|1|"));
    EXPECT_TRUE(raisedMessage([&] { lClient->Connect(); }).contains("stimmt nicht"));
    zentriveRecordServerKey(FPeer.host, FPeer.port, lFingerprint, FKnownHosts);
    EXPECT_FALSE(readFile(FKnownHosts).contains(lOther.split(' ').value(1)));
    EXPECT_NO_THROW(lClient->Connect());
}

TEST_F(SshPeerTest, UnreachableServerRaises)
{
    ASSERT_TRUE(zt::test::copyFile(FPeer.key, FDir.filePath("k.key")));
    TzentriveSSHClientPtr lClient = client("k", "");
    lClient->Port = 1; // nothing listens there
    EXPECT_TRUE(raisedMessage([&] { lClient->Connect(); }).contains("nicht erreichbar"));
}

// ---- tunnel ---------------------------------------------------------------------------------------

// An echo server on 127.0.0.1 that serves mClients connections one after the other.
class EchoServer
{
public:
    explicit EchoServer(int mClients)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t l = sizeof a;
        ::bind(FFd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FFd, 8);
        ::getsockname(FFd, reinterpret_cast<sockaddr *>(&a), &l);
        FPort = ntohs(a.sin_port);
        FThread = std::thread([this, mClients] {
            for (int i = 0; i < mClients; ++i) {
                const int c = ::accept(FFd, nullptr, nullptr);
                if (c < 0)
                    return;
                char buf[65536];
                for (;;) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0)
                        break;
                    for (ssize_t off = 0; off < n;) {
                        const ssize_t w = ::send(c, buf + off, size_t(n - off), MSG_NOSIGNAL);
                        if (w <= 0)
                            break;
                        off += w;
                    }
                }
                ::close(c);
            }
        });
    }
    ~EchoServer()
    {
        ::shutdown(FFd, SHUT_RDWR);
        ::close(FFd);
        if (FThread.joinable())
            FThread.join();
    }
    int port() const { return FPort; }

private:
    int FFd = -1;
    int FPort = 0;
    std::thread FThread;
};

int connectLocal(int mPort)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(mPort));
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    timeval lTimeout{10, 0}; // a stuck tunnel fails the test instead of hanging it
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &lTimeout, sizeof lTimeout);
    return s;
}

// Sends mData (then half-closes) while reading the echo to the end.
QByteArray roundTrip(int mPort, const QByteArray &mData)
{
    const int s = connectLocal(mPort);
    if (s < 0)
        return {};
    std::thread lWriter([s, &mData] {
        for (qsizetype off = 0; off < mData.size();) {
            const ssize_t w = ::send(s, mData.constData() + off, size_t(std::min<qsizetype>(mData.size() - off, 100000)),
                                     MSG_NOSIGNAL);
            if (w <= 0)
                break;
            off += w;
        }
        ::shutdown(s, SHUT_WR);
    });
    QByteArray lResult;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(s, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        lResult.append(buf, int(n));
    }
    lWriter.join();
    ::close(s);
    return lResult;
}

TEST_F(SshPeerTest, TunnelCarriesDataBothWaysAndKeepsItsSession)
{
    ASSERT_TRUE(zt::test::copyFile(FPeer.key, FDir.filePath("k.key")));
    TzentriveSSHClientPtr lClient = client("k", "");
    lClient->Connect();
    EchoServer lEcho(8);
    TzentriveSSHForwardPtr lForward;
    {
        TzentriveSSHIOHandlerPtr lHandler = TzentriveSSHIOHandler::Create(lClient);
        lForward = lHandler->Forward("127.0.0.1", lEcho.port());
    }
    // The forward alone keeps the handler and its session.
    ASSERT_TRUE(lForward->Handler());
    EXPECT_NE(lForward->LocalPort(), lEcho.port());

    QByteArray lData(6 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator lRandom(42);
    lRandom.fillRange(reinterpret_cast<quint32 *>(lData.data()), lData.size() / 4);
    EXPECT_EQ(roundTrip(lForward->LocalPort(), lData), lData);

    // two at once
    QByteArray a, b;
    std::thread t1([&] { a = roundTrip(lForward->LocalPort(), lData.left(1000000)); });
    std::thread t2([&] { b = roundTrip(lForward->LocalPort(), lData.right(777777)); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, lData.left(1000000));
    EXPECT_EQ(b, lData.right(777777));

    // a session closed under an open connection ends that connection ...
    const int lOpen = connectLocal(lForward->LocalPort());
    ASSERT_GE(lOpen, 0);
    ASSERT_EQ(::send(lOpen, "ping", 4, MSG_NOSIGNAL), 4);
    char lPong[4];
    ASSERT_EQ(::recv(lOpen, lPong, 4, MSG_WAITALL), 4);
    lClient->Disconnect();
    EXPECT_LE(::recv(lOpen, lPong, 4, 0), 0);
    ::close(lOpen);
    // ... and the next connection gets a new session
    lClient->Disconnect();
    EXPECT_EQ(roundTrip(lForward->LocalPort(), "nach dem Neuaufbau"), QByteArray("nach dem Neuaufbau"));
    EXPECT_TRUE(lClient->Connected());

    const int lPort = lForward->LocalPort();
    lForward.reset();
    // the listener is gone with its forward
    for (int i = 0; i < 50 && connectLocal(lPort) >= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_LT(connectLocal(lPort), 0);
}

TEST_F(SshPeerTest, TunnelToAClosedPortClosesTheLocalSocket)
{
    ASSERT_TRUE(zt::test::copyFile(FPeer.key, FDir.filePath("k.key")));
    TzentriveSSHClientPtr lClient = client("k", "");
    lClient->Connect();
    TzentriveSSHIOHandlerPtr lHandler = TzentriveSSHIOHandler::Create(lClient);
    TzentriveSSHForwardPtr lForward = lHandler->Forward("127.0.0.1", 1);
    EXPECT_TRUE(roundTrip(lForward->LocalPort(), "hallo").isEmpty());
    EXPECT_TRUE(lClient->Connected());
    EXPECT_FALSE(raisedMessage([&] { lHandler->Forward("", 80); }).isEmpty());
}

// The local IPv4 addresses of the listening TCP sockets on mPort, from /proc/net/tcp.
QStringList listenAddressesOf(int mPort)
{
    QFile lFile(QStringLiteral("/proc/net/tcp"));
    if (!lFile.open(QIODevice::ReadOnly))
        return {QStringLiteral("unreadable")};
    QStringList lOut;
    for (const QByteArray &lLine : lFile.readAll().split('\n')) {
        const QList<QByteArray> f = lLine.simplified().split(' ');
        if (f.size() < 4 || f.at(3) != "0A") // 0A = LISTEN
            continue;
        const QList<QByteArray> lLocal = f.at(1).split(':');
        if (lLocal.size() != 2 || lLocal.at(1).toInt(nullptr, 16) != mPort)
            continue;
        in_addr a{};
        a.s_addr = lLocal.at(0).toUInt(nullptr, 16); // kernel prints the address in host order of a be32
        lOut << QString::fromLatin1(inet_ntoa(a));
    }
    return lOut;
}

// The first IPv4 address of this machine that is not a loopback address, empty when none.
QString nonLoopbackAddress()
{
    ifaddrs *lList = nullptr;
    if (::getifaddrs(&lList) != 0)
        return {};
    QString lFound;
    for (ifaddrs *i = lList; i && lFound.isEmpty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        const auto *a = reinterpret_cast<const sockaddr_in *>(i->ifa_addr);
        if ((ntohl(a->sin_addr.s_addr) >> 24) == 127)
            continue;
        lFound = QString::fromLatin1(inet_ntoa(a->sin_addr));
    }
    ::freeifaddrs(lList);
    return lFound;
}

// errno of a connect to mAddress:mPort, 0 when it was accepted.
int connectError(const QString &mAddress, int mPort)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, mAddress.toLatin1().constData(), &a.sin_addr);
    a.sin_port = htons(quint16(mPort));
    const int r = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    const int e = r == 0 ? 0 : errno;
    ::close(s);
    return e;
}

TEST_F(SshPeerTest, TunnelListensOnTheLoopbackAddressOnly)
{
    ASSERT_TRUE(zt::test::copyFile(FPeer.key, FDir.filePath("k.key")));
    TzentriveSSHClientPtr lClient = client("k", "");
    lClient->Connect();
    EchoServer lEcho(2);
    TzentriveSSHIOHandlerPtr lHandler = TzentriveSSHIOHandler::Create(lClient);
    TzentriveSSHForwardPtr lForward = lHandler->Forward("127.0.0.1", lEcho.port());
    EXPECT_EQ(listenAddressesOf(lForward->LocalPort()), QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(roundTrip(lForward->LocalPort(), "hallo"), QByteArray("hallo"));
    const QString lOther = nonLoopbackAddress();
    if (lOther.isEmpty())
        GTEST_SKIP() << "this machine has no IPv4 address besides loopback: the refused connection is not tried";
    EXPECT_EQ(connectError(lOther, lForward->LocalPort()), ECONNREFUSED) << lOther.toStdString();
}

} // namespace
