// SSH client of a connection holder (libssh): public-key login, strict host-key check
// against keys/known_hosts of the program folder, and the key-file lookup.
#pragma once

#include "framework/frameworkexport.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mutex>

struct ssh_session_struct;
struct ssh_key_struct;

namespace zentrive {

class TzentriveSSHClient;
using TzentriveSSHClientPtr = std::shared_ptr<TzentriveSSHClient>;

// The private key a client logs in with (decrypted in memory; never written anywhere).
class ZT_FRAMEWORK_EXPORT TzentriveSSHKeyStorage
{
public:
    ~TzentriveSSHKeyStorage();
    TzentriveSSHKeyStorage(const TzentriveSSHKeyStorage &) = delete;
    TzentriveSSHKeyStorage &operator=(const TzentriveSSHKeyStorage &) = delete;

    // OpenSSH or PEM private key file, unlocked with mPassphrase. Raises with a German message.
    static std::shared_ptr<TzentriveSSHKeyStorage> FromKeyFile(const QString &mFilename, const QString &mPassphrase);
    // PuTTY key file (versions 2 and 3, plain or encrypted). Raises with a German message.
    static std::shared_ptr<TzentriveSSHKeyStorage> FromPuttyFile(const QString &mFilename, const QString &mPassphrase);

    QString Filename() const { return FFilename; }
    ssh_key_struct *key() const { return FKey; }

private:
    TzentriveSSHKeyStorage() = default;
    ssh_key_struct *FKey = nullptr;
    QString FFilename;
};
using TzentriveSSHKeyStoragePtr = std::shared_ptr<TzentriveSSHKeyStorage>;

// Result of checking a server's key against the known_hosts file.
enum class TzentriveHostKeyState { Ok, Unknown, Changed, Error };

class ZT_FRAMEWORK_EXPORT TzentriveSSHClient : public std::enable_shared_from_this<TzentriveSSHClient>
{
public:
    static TzentriveSSHClientPtr Create();
    ~TzentriveSSHClient();
    TzentriveSSHClient(const TzentriveSSHClient &) = delete;
    TzentriveSSHClient &operator=(const TzentriveSSHClient &) = delete;

    QString HostName;
    int Port = 22;
    QString User;
    QString Password; // also the pass phrase of the key file; never logged
    QString PrivateKeyName;
    int ConnectTimeoutSeconds = 10;
    // known_hosts file the server key must be listed in; empty = <program folder>/keys/known_hosts.
    QString KnownHostsFile;

    TzentriveSSHKeyStoragePtr KeyStorage() const { return FKeyStorage; }
    void SetKeyStorage(const TzentriveSSHKeyStoragePtr &mStorage) { FKeyStorage = mStorage; }

    // Connects, checks the host key strictly and logs in with the key. Raises (German) on failure.
    void Connect();
    void Disconnect();
    bool Connected() const;
    // After a lost session: a new session with the same settings (same checks).
    void Reconnect();

    // SHA256 fingerprint of the server key seen at the last connection attempt ("SHA256:...").
    QString ServerKeyFingerprint() const;
    // State of the last host-key check.
    TzentriveHostKeyState HostKeyState() const { return FHostKeyState; }

    // The effective known_hosts file.
    QString KnownHostsPath() const;

    // The libssh session and its lock (the tunnel's I/O thread shares the session).
    ssh_session_struct *session() const { return FSession; }
    // Counts freed sessions: channels of an older generation are gone with their session.
    quint64 sessionGeneration() const { return FGeneration; }
    std::recursive_mutex &mutex() const { return FMutex; }

private:
    TzentriveSSHClient() = default;
    void freeSession();
    TzentriveHostKeyState checkHostKey();

    ssh_session_struct *FSession = nullptr;
    TzentriveSSHKeyStoragePtr FKeyStorage;
    TzentriveHostKeyState FHostKeyState = TzentriveHostKeyState::Error;
    QString FFingerprint;
    quint64 FGeneration = 0;
    mutable std::recursive_mutex FMutex;
};

// Key-file lookup in the program folder: "<k>.key", "keys/<k>.key", "<k>.ppk", "keys/<k>.ppk";
// the first existing file wins. Empty when none exists.
QString zentriveFindKeyFile(const QString &mProgramFolder, const QString &mKeyName);
// The lookup above for a client: ".key" files are OpenSSH/PEM keys, ".ppk" PuTTY keys, both unlocked
// with mPassphrase. No file leaves the client without a key; a file that cannot be opened raises.
// Returns the file used ("" for none).
QString zentriveAssignKeyFile(const TzentriveSSHClientPtr &mClient, const QString &mProgramFolder,
                              const QString &mKeyName, const QString &mPassphrase);

// Host-key check of a connected session against mKnownHostsFile (no trust on first use).
TzentriveHostKeyState zentriveCheckServerKey(ssh_session_struct *mSession, const QString &mKnownHostsFile);

// Records the key the server mHost:mPort presents in mKnownHostsFile, but only when its SHA256
// fingerprint equals mConfirmedFingerprint (the one a person confirmed). Raises on mismatch.
void zentriveRecordServerKey(const QString &mHost, int mPort, const QString &mConfirmedFingerprint,
                             const QString &mKnownHostsFile, int mTimeoutSeconds = 10);

// SHA256 fingerprint of the key the server presents, without logging in (for the confirmation).
QString zentriveFetchServerKeyFingerprint(const QString &mHost, int mPort, int mTimeoutSeconds = 10);

} // namespace zentrive
