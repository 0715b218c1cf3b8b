// Reader for PuTTY private key files (versions 2 and 3, plain or encrypted): checks the MAC and
// turns the key into an unencrypted OpenSSH private key text that libssh can import.
#pragma once

#include "framework/frameworkexport.h"

#include <QByteArray>
#include <QString>

namespace zentrive {

class ZT_FRAMEWORK_EXPORT TzentrivePuttyKey
{
public:
    // mFileText: content of the .ppk file; mName: shown in messages. Raises EkzException (German)
    // on an unknown format, a wrong pass phrase or a damaged file. The result holds the secret key:
    // callers wipe it (zentriveWipe) when done.
    static QByteArray ToOpenSSH(const QByteArray &mFileText, const QString &mPassphrase, const QString &mName);
};

// Overwrites the bytes (for buffers that held secrets).
void zentriveWipe(QByteArray &mData);

} // namespace zentrive
