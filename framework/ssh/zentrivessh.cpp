#include "framework/ssh/zentrivessh.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "framework/ssh/zentriveppk.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libssh/libssh.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace zentrive {

namespace {

// libssh is initialised once for the process.
void ensureLibssh()
{
    static const int lInit = ssh_init();
    (void)lInit;
}

QString sshError(ssh_session mSession)
{
    return QString::fromUtf8(ssh_get_error(mSession));
}

QString endpoint(const QString &mHost, int mPort)
{
    return QStringLiteral("%1:%2").arg(mHost).arg(mPort);
}

QString fingerprintOf(ssh_key mKey)
{
    unsigned char *lHash = nullptr;
    size_t lLen = 0;
    if (ssh_get_publickey_hash(mKey, SSH_PUBLICKEY_HASH_SHA256, &lHash, &lLen) != SSH_OK)
        return {};
    char *lText = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, lHash, lLen);
    const QString lResult = QString::fromLatin1(lText);
    ssh_string_free_char(lText);
    ssh_clean_pubkey_hash(&lHash);
    return lResult;
}

// A new session with the common options: no ssh config files, strict known_hosts, timeout.
ssh_session newSession(const QString &mHost, int mPort, const QString &mUser, const QString &mKnownHosts,
                       int mTimeoutSeconds)
{
    ensureLibssh();
    ssh_session lSession = ssh_new();
    if (!lSession)
        kz::kzRaise(QStringLiteral("Die SSH-Sitzung kann nicht angelegt werden."));
    int lFalse = 0, lTrue = 1;
    long lTimeout = mTimeoutSeconds > 0 ? mTimeoutSeconds : 10;
    unsigned int lPort = unsigned(mPort);
    const QByteArray lHost = mHost.toUtf8(), lUser = mUser.toUtf8(), lKnown = QFile::encodeName(mKnownHosts);
    ssh_options_set(lSession, SSH_OPTIONS_PROCESS_CONFIG, &lFalse);
    ssh_options_set(lSession, SSH_OPTIONS_HOST, lHost.constData());
    ssh_options_set(lSession, SSH_OPTIONS_PORT, &lPort);
    if (!lUser.isEmpty())
        ssh_options_set(lSession, SSH_OPTIONS_USER, lUser.constData());
    ssh_options_set(lSession, SSH_OPTIONS_TIMEOUT, &lTimeout);
    ssh_options_set(lSession, SSH_OPTIONS_NODELAY, &lTrue);
    // AES-GCM first (hardware AES), then the other current ciphers.
    static const char *const kCiphers = "aes128-gcm@openssh.com,aes256-gcm@openssh.com,chacha20-poly1305@openssh.com,"
                                        "aes128-ctr,aes192-ctr,aes256-ctr";
    ssh_options_set(lSession, SSH_OPTIONS_CIPHERS_C_S, kCiphers);
    ssh_options_set(lSession, SSH_OPTIONS_CIPHERS_S_C, kCiphers);
    // Only our own known_hosts counts, for the user file and the system-wide one alike.
    ssh_options_set(lSession, SSH_OPTIONS_KNOWNHOSTS, lKnown.constData());
    ssh_options_set(lSession, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, lKnown.constData());
    return lSession;
}

// The name a known_hosts line uses for the server: "host" on port 22, else "[host]:port".
QByteArray knownHostsName(const QString &mHost, int mPort)
{
    const QByteArray lHost = mHost.trimmed().toUtf8();
    return mPort == 22 ? lHost : "[" + lHost + "]:" + QByteArray::number(mPort);
}

bool hashedNameMatches(const QByteArray &mPattern, const QByteArray &mName)
{
    // |1|<base64 salt>|<base64 HMAC-SHA1(salt, name)>
    const QList<QByteArray> lParts = mPattern.split('|');
    if (lParts.size() != 4 || lParts[1] != "1")
        return false;
    const QByteArray lSalt = QByteArray::fromBase64(lParts[2]);
    unsigned char lMac[EVP_MAX_MD_SIZE];
    unsigned int lLen = 0;
    HMAC(EVP_sha1(), lSalt.constData(), int(lSalt.size()), reinterpret_cast<const unsigned char *>(mName.constData()),
         size_t(mName.size()), lMac, &lLen);
    return QByteArray(reinterpret_cast<const char *>(lMac), int(lLen)) == QByteArray::fromBase64(lParts[3]);
}

// Removes the server's name from every plain known_hosts line (markers such as @revoked stay),
// so that a newly confirmed key replaces the old one instead of standing beside it.
void dropKnownHostsEntries(const QString &mFile, const QString &mHost, int mPort)
{
    QFile lFile(mFile);
    if (!lFile.exists() || !lFile.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lLines = lFile.readAll().split('\n');
    lFile.close();
    const QByteArray lName = knownHostsName(mHost, mPort);
    QByteArray lOut;
    bool lChanged = false;
    for (const QByteArray &lLine : lLines) {
        const QByteArray lTrim = lLine.trimmed();
        const int lSpace = lTrim.indexOf(' ');
        if (lTrim.isEmpty() || lTrim.startsWith('#') || lTrim.startsWith('@') || lSpace <= 0) {
            if (!lLine.isEmpty())
                lOut += lLine + '\n';
            continue;
        }
        QList<QByteArray> lNames = lTrim.left(lSpace).split(',');
        const qsizetype lBefore = lNames.size();
        lNames.removeIf([&](const QByteArray &n) { return n == lName || hashedNameMatches(n, lName); });
        if (lNames.size() != lBefore)
            lChanged = true;
        if (!lNames.isEmpty())
            lOut += lNames.join(',') + lTrim.mid(lSpace) + '\n';
    }
    if (lChanged && lFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        lFile.write(lOut);
}

} // namespace

// ---- key storage -------------------------------------------------------------------------------

TzentriveSSHKeyStorage::~TzentriveSSHKeyStorage()
{
    if (FKey)
        ssh_key_free(FKey);
}

std::shared_ptr<TzentriveSSHKeyStorage> TzentriveSSHKeyStorage::FromKeyFile(const QString &mFilename,
                                                                             const QString &mPassphrase)
{
    ensureLibssh();
    std::shared_ptr<TzentriveSSHKeyStorage> lStorage(new TzentriveSSHKeyStorage());
    lStorage->FFilename = mFilename;
    QByteArray lPass = mPassphrase.toUtf8();
    ssh_key lKey = nullptr;
    const int lRc = ssh_pki_import_privkey_file(QFile::encodeName(mFilename).constData(),
                                                mPassphrase.isEmpty() ? nullptr : lPass.constData(), nullptr,
                                                nullptr, &lKey);
    zentriveWipe(lPass);
    if (lRc != SSH_OK || !lKey)
        kz::kzRaise(QStringLiteral("Die Schlüsseldatei „%1“ lässt sich nicht öffnen: falsche Passphrase oder kein "
                                   "OpenSSH-/PEM-Schlüssel.")
                        .arg(QFileInfo(mFilename).fileName()));
    lStorage->FKey = lKey;
    return lStorage;
}

std::shared_ptr<TzentriveSSHKeyStorage> TzentriveSSHKeyStorage::FromPuttyFile(const QString &mFilename,
                                                                               const QString &mPassphrase)
{
    ensureLibssh();
    const QString lName = QFileInfo(mFilename).fileName();
    QFile lFile(mFilename);
    if (!lFile.open(QIODevice::ReadOnly))
        kz::kzRaise(QStringLiteral("Die Schlüsseldatei „%1“ kann nicht gelesen werden.").arg(lName));
    QByteArray lText = lFile.read(1024 * 1024);
    QByteArray lOpenSSH = TzentrivePuttyKey::ToOpenSSH(lText, mPassphrase, lName);
    zentriveWipe(lText);
    std::shared_ptr<TzentriveSSHKeyStorage> lStorage(new TzentriveSSHKeyStorage());
    lStorage->FFilename = mFilename;
    ssh_key lKey = nullptr;
    const int lRc = ssh_pki_import_privkey_base64(lOpenSSH.constData(), nullptr, nullptr, nullptr, &lKey);
    zentriveWipe(lOpenSSH);
    if (lRc != SSH_OK || !lKey)
        kz::kzRaise(QStringLiteral("Der Schlüssel der Datei „%1“ wird nicht unterstützt.").arg(lName));
    lStorage->FKey = lKey;
    return lStorage;
}

// ---- lookup and host keys ----------------------------------------------------------------------

QString zentriveFindKeyFile(const QString &mProgramFolder, const QString &mKeyName)
{
    if (mKeyName.trimmed().isEmpty())
        return {};
    // A key name is a plain file name: no folders, no way out of the program folder.
    if (mKeyName.contains('/') || mKeyName.contains('\\') || mKeyName == "." || mKeyName == "..") {
        kz::TkzLog::SendWarning(QStringLiteral("Ungültiger Name der Schlüsseldatei: %1").arg(mKeyName));
        return {};
    }
    const QStringList lCandidates = {mKeyName + ".key", "keys/" + mKeyName + ".key", mKeyName + ".ppk",
                                     "keys/" + mKeyName + ".ppk"};
    for (const QString &lRel : lCandidates) {
        const QString lPath = zentriveResolveInFolder(mProgramFolder, lRel);
        if (QFileInfo(lPath).isFile())
            return lPath;
    }
    return {};
}

QString zentriveAssignKeyFile(const TzentriveSSHClientPtr &mClient, const QString &mProgramFolder,
                              const QString &mKeyName, const QString &mPassphrase)
{
    if (!mClient)
        return {};
    const QString lFile = zentriveFindKeyFile(mProgramFolder, mKeyName);
    if (lFile.isEmpty()) {
        mClient->SetKeyStorage(nullptr);
        return {};
    }
    if (lFile.endsWith(QStringLiteral(".ppk"), Qt::CaseInsensitive))
        mClient->SetKeyStorage(TzentriveSSHKeyStorage::FromPuttyFile(lFile, mPassphrase));
    else
        mClient->SetKeyStorage(TzentriveSSHKeyStorage::FromKeyFile(lFile, mPassphrase));
    return lFile;
}

TzentriveHostKeyState zentriveCheckServerKey(ssh_session_struct *mSession, const QString &mKnownHostsFile)
{
    if (!mSession)
        return TzentriveHostKeyState::Error;
    if (!QFileInfo(mKnownHostsFile).isFile())
        return TzentriveHostKeyState::Unknown;
    const QByteArray lKnown = QFile::encodeName(mKnownHostsFile);
    ssh_options_set(mSession, SSH_OPTIONS_KNOWNHOSTS, lKnown.constData());
    ssh_options_set(mSession, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, lKnown.constData());
    switch (ssh_session_is_known_server(mSession)) {
    case SSH_KNOWN_HOSTS_OK:
        return TzentriveHostKeyState::Ok;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        return TzentriveHostKeyState::Changed;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
        return TzentriveHostKeyState::Unknown;
    default:
        return TzentriveHostKeyState::Error;
    }
}

QString zentriveFetchServerKeyFingerprint(const QString &mHost, int mPort, int mTimeoutSeconds)
{
    ssh_session lSession = newSession(mHost, mPort, QString(), QStringLiteral("/dev/null"), mTimeoutSeconds);
    QString lResult;
    if (ssh_connect(lSession) == SSH_OK) {
        ssh_key lKey = nullptr;
        if (ssh_get_server_publickey(lSession, &lKey) == SSH_OK) {
            lResult = fingerprintOf(lKey);
            ssh_key_free(lKey);
        }
        ssh_disconnect(lSession);
    } else {
        const QString lError = sshError(lSession);
        ssh_free(lSession);
        kz::kzRaise(QStringLiteral("Der SSH-Server %1 ist nicht erreichbar: %2").arg(endpoint(mHost, mPort), lError));
    }
    ssh_free(lSession);
    return lResult;
}

void zentriveRecordServerKey(const QString &mHost, int mPort, const QString &mConfirmedFingerprint,
                             const QString &mKnownHostsFile, int mTimeoutSeconds)
{
    QDir().mkpath(QFileInfo(mKnownHostsFile).absolutePath());
    ssh_session lSession = newSession(mHost, mPort, QString(), mKnownHostsFile, mTimeoutSeconds);
    auto lFail = [&](const QString &mMessage) {
        ssh_disconnect(lSession);
        ssh_free(lSession);
        kz::kzRaise(mMessage);
    };
    if (ssh_connect(lSession) != SSH_OK)
        lFail(QStringLiteral("Der SSH-Server %1 ist nicht erreichbar: %2")
                  .arg(endpoint(mHost, mPort), sshError(lSession)));
    ssh_key lKey = nullptr;
    QString lSeen;
    if (ssh_get_server_publickey(lSession, &lKey) == SSH_OK) {
        lSeen = fingerprintOf(lKey);
        ssh_key_free(lKey);
    }
    if (lSeen.isEmpty() || lSeen != mConfirmedFingerprint.trimmed())
        lFail(QStringLiteral("Der SSH-Server %1 zeigt den Host-Schlüssel %2, bestätigt wurde %3. Der Schlüssel wird "
                             "nicht gespeichert.")
                  .arg(endpoint(mHost, mPort), lSeen, mConfirmedFingerprint));
    dropKnownHostsEntries(mKnownHostsFile, mHost, mPort);
    if (ssh_session_update_known_hosts(lSession) != SSH_OK)
        lFail(QStringLiteral("Der Host-Schlüssel kann nicht in „%1“ gespeichert werden: %2")
                  .arg(mKnownHostsFile, sshError(lSession)));
    QFile::setPermissions(mKnownHostsFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    kz::TkzLog::Send(QStringLiteral("SSH host key recorded"), endpoint(mHost, mPort) + " " + lSeen);
    ssh_disconnect(lSession);
    ssh_free(lSession);
}

// ---- client ------------------------------------------------------------------------------------

TzentriveSSHClientPtr TzentriveSSHClient::Create() { return TzentriveSSHClientPtr(new TzentriveSSHClient()); }

TzentriveSSHClient::~TzentriveSSHClient() { freeSession(); }

void TzentriveSSHClient::freeSession()
{
    std::lock_guard lLock(FMutex);
    if (FSession) {
        if (ssh_is_connected(FSession))
            ssh_disconnect(FSession);
        ssh_free(FSession);
        FSession = nullptr;
        ++FGeneration;
    }
}

QString TzentriveSSHClient::KnownHostsPath() const
{
    if (!KnownHostsFile.isEmpty())
        return KnownHostsFile;
    return zentriveResolveInFolder(zentriveProgramFolder(), QStringLiteral("keys/known_hosts"));
}

QString TzentriveSSHClient::ServerKeyFingerprint() const
{
    std::lock_guard lLock(FMutex);
    return FFingerprint;
}

TzentriveHostKeyState TzentriveSSHClient::checkHostKey()
{
    ssh_key lKey = nullptr;
    FFingerprint.clear();
    if (ssh_get_server_publickey(FSession, &lKey) == SSH_OK) {
        FFingerprint = fingerprintOf(lKey);
        ssh_key_free(lKey);
    }
    return zentriveCheckServerKey(FSession, KnownHostsPath());
}

void TzentriveSSHClient::Connect()
{
    std::lock_guard lLock(FMutex);
    if (FSession && ssh_is_connected(FSession))
        return;
    freeSession();
    const QString lWhere = endpoint(HostName, Port);
    if (HostName.trimmed().isEmpty())
        kz::kzRaise(QStringLiteral("Für die SSH-Verbindung ist kein Server angegeben."));
    FSession = newSession(HostName, Port, User, KnownHostsPath(), ConnectTimeoutSeconds);
    auto lFail = [&](const QString &mMessage) {
        freeSession();
        kz::kzRaise(mMessage);
    };
    if (ssh_connect(FSession) != SSH_OK)
        lFail(QStringLiteral("Der SSH-Server %1 ist nicht erreichbar: %2").arg(lWhere, sshError(FSession)));

    FHostKeyState = checkHostKey();
    switch (FHostKeyState) {
    case TzentriveHostKeyState::Ok:
        break;
    case TzentriveHostKeyState::Changed:
        lFail(QStringLiteral("Der Host-Schlüssel des SSH-Servers %1 stimmt nicht mit dem gespeicherten überein "
                             "(angeboten: %2). Die Verbindung wird abgelehnt.")
                  .arg(lWhere, FFingerprint));
        break;
    case TzentriveHostKeyState::Unknown:
        lFail(QStringLiteral("Der Host-Schlüssel des SSH-Servers %1 ist unbekannt (%2). Die Verbindung wird "
                             "abgelehnt, bis der Schlüssel bestätigt und gespeichert ist.")
                  .arg(lWhere, FFingerprint));
        break;
    default:
        lFail(QStringLiteral("Der Host-Schlüssel des SSH-Servers %1 kann nicht geprüft werden: %2")
                  .arg(lWhere, sshError(FSession)));
    }

    if (!FKeyStorage || !FKeyStorage->key())
        lFail(QStringLiteral("Anmeldung am SSH-Server %1 als „%2“ nicht möglich: keine Schlüsseldatei „%3“ gefunden "
                             "(.key oder .ppk im Programmordner oder in „keys“).")
                  .arg(lWhere, User, PrivateKeyName));
    const int lAuth = ssh_userauth_publickey(FSession, nullptr, FKeyStorage->key());
    if (lAuth != SSH_AUTH_SUCCESS)
        lFail(QStringLiteral("Anmeldung am SSH-Server %1 als „%2“ mit dem Schlüssel „%3“ fehlgeschlagen.")
                  .arg(lWhere, User, QFileInfo(FKeyStorage->Filename()).fileName()));
}

void TzentriveSSHClient::Disconnect() { freeSession(); }

bool TzentriveSSHClient::Connected() const
{
    std::lock_guard lLock(FMutex);
    return FSession && ssh_is_connected(FSession);
}

void TzentriveSSHClient::Reconnect()
{
    std::lock_guard lLock(FMutex);
    freeSession();
    Connect();
}

} // namespace zentrive
