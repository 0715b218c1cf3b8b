#include "framework/ssh/zentriveppk.h"

#include "Common/base/kzexception.h"

#include <QList>
#include <QMap>

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace zentrive {

void zentriveWipe(QByteArray &mData)
{
    if (!mData.isEmpty())
        OPENSSL_cleanse(mData.data(), size_t(mData.size()));
    mData.clear();
}

namespace {

// Wipes a secret buffer when it goes out of scope.
struct TSecret
{
    QByteArray data;
    ~TSecret() { zentriveWipe(data); }
};

[[noreturn]] void raiseFormat(const QString &mName)
{
    kz::kzRaise(QStringLiteral("Die PuTTY-Schlüsseldatei „%1“ hat kein gültiges Format.").arg(mName));
}

// SSH wire format reader.
class TWireReader
{
public:
    TWireReader(const QByteArray &mData, const QString &mName) : FData(mData), FName(mName) {}
    QByteArray string()
    {
        if (FPos + 4 > FData.size())
            raiseFormat(FName);
        const quint32 lLen = (quint32(quint8(FData[FPos])) << 24) | (quint32(quint8(FData[FPos + 1])) << 16) |
                             (quint32(quint8(FData[FPos + 2])) << 8) | quint32(quint8(FData[FPos + 3]));
        FPos += 4;
        if (lLen > quint32(FData.size() - FPos))
            raiseFormat(FName);
        const QByteArray lResult = FData.mid(FPos, int(lLen));
        FPos += int(lLen);
        return lResult;
    }

private:
    const QByteArray &FData;
    QString FName;
    int FPos = 0;
};

void putUint32(QByteArray &mOut, quint32 mValue)
{
    mOut.append(char(mValue >> 24));
    mOut.append(char(mValue >> 16));
    mOut.append(char(mValue >> 8));
    mOut.append(char(mValue));
}

void putString(QByteArray &mOut, const QByteArray &mValue)
{
    putUint32(mOut, quint32(mValue.size()));
    mOut.append(mValue);
}

QByteArray sha1(const QByteArray &mData)
{
    unsigned char lOut[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char *>(mData.constData()), size_t(mData.size()), lOut);
    return QByteArray(reinterpret_cast<const char *>(lOut), SHA_DIGEST_LENGTH);
}

QByteArray hmac(const EVP_MD *mMd, const QByteArray &mKey, const QByteArray &mData)
{
    unsigned char lOut[EVP_MAX_MD_SIZE];
    unsigned int lLen = 0;
    static const char lEmpty = 0;
    HMAC(mMd, mKey.isEmpty() ? &lEmpty : mKey.constData(), int(mKey.size()),
         reinterpret_cast<const unsigned char *>(mData.constData()), size_t(mData.size()), lOut, &lLen);
    return QByteArray(reinterpret_cast<const char *>(lOut), int(lLen));
}

bool aes256cbcDecrypt(const QByteArray &mKey, const QByteArray &mIv, QByteArray &mData)
{
    if (mData.size() % 16 != 0)
        return false;
    EVP_CIPHER_CTX *lCtx = EVP_CIPHER_CTX_new();
    if (!lCtx)
        return false;
    QByteArray lOut(mData.size() + 16, '\0');
    int lLen1 = 0, lLen2 = 0;
    bool lOk = EVP_DecryptInit_ex(lCtx, EVP_aes_256_cbc(), nullptr,
                                  reinterpret_cast<const unsigned char *>(mKey.constData()),
                                  reinterpret_cast<const unsigned char *>(mIv.constData())) == 1;
    lOk = lOk && EVP_CIPHER_CTX_set_padding(lCtx, 0) == 1;
    lOk = lOk && EVP_DecryptUpdate(lCtx, reinterpret_cast<unsigned char *>(lOut.data()), &lLen1,
                                   reinterpret_cast<const unsigned char *>(mData.constData()), int(mData.size())) == 1;
    lOk = lOk && EVP_DecryptFinal_ex(lCtx, reinterpret_cast<unsigned char *>(lOut.data()) + lLen1, &lLen2) == 1;
    EVP_CIPHER_CTX_free(lCtx);
    zentriveWipe(mData);
    if (lOk) {
        lOut.truncate(lLen1 + lLen2);
        mData = lOut;
    }
    zentriveWipe(lOut);
    return lOk;
}

// Header lines and base64 blocks of a .ppk file.
struct TPpkFile
{
    int version = 0;
    QByteArray algorithm;
    QMap<QByteArray, QByteArray> headers;
    QByteArray publicBlob;
    QByteArray privateBlob;
};

TPpkFile parseFile(const QByteArray &mText, const QString &mName)
{
    TPpkFile lFile;
    QList<QByteArray> lLines = mText.split('\n');
    for (QByteArray &l : lLines)
        l = l.trimmed();
    int i = 0;
    auto readBlock = [&](const QByteArray &mCountText) {
        bool lOk = false;
        const int lCount = mCountText.toInt(&lOk);
        if (!lOk || lCount < 0 || lCount > 4096 || i + lCount > lLines.size())
            raiseFormat(mName);
        QByteArray lB64;
        for (int k = 0; k < lCount; ++k)
            lB64 += lLines[i++];
        auto lDecoded = QByteArray::fromBase64Encoding(lB64, QByteArray::AbortOnBase64DecodingErrors);
        if (!lDecoded)
            raiseFormat(mName);
        return *lDecoded;
    };
    while (i < lLines.size()) {
        const QByteArray lLine = lLines[i++];
        if (lLine.isEmpty())
            continue;
        const int lColon = lLine.indexOf(':');
        if (lColon <= 0)
            raiseFormat(mName);
        const QByteArray lKey = lLine.left(lColon);
        const QByteArray lValue = lLine.mid(lColon + 1).trimmed();
        if (lKey.startsWith("PuTTY-User-Key-File-")) {
            lFile.version = lKey.mid(20).toInt();
            lFile.algorithm = lValue;
        } else if (lKey == "Public-Lines") {
            lFile.publicBlob = readBlock(lValue);
        } else if (lKey == "Private-Lines") {
            lFile.privateBlob = readBlock(lValue);
        } else {
            lFile.headers.insert(lKey, lValue);
        }
    }
    if (lFile.version == 0 || lFile.publicBlob.isEmpty() || lFile.privateBlob.isEmpty())
        raiseFormat(mName);
    if (lFile.version != 2 && lFile.version != 3)
        kz::kzRaise(QStringLiteral("Die PuTTY-Schlüsseldatei „%1“ hat die nicht unterstützte Version %2.")
                        .arg(mName)
                        .arg(lFile.version));
    return lFile;
}

uint32_t argonNumber(const TPpkFile &mFile, const QByteArray &mKey, uint32_t mMax, const QString &mName)
{
    bool lOk = false;
    const qulonglong lValue = mFile.headers.value(mKey).toULongLong(&lOk);
    if (!lOk || lValue == 0 || lValue > mMax)
        raiseFormat(mName);
    return uint32_t(lValue);
}

[[noreturn]] void raiseWrongPassphrase(const QString &mName)
{
    kz::kzRaise(QStringLiteral("Die PuTTY-Schlüsseldatei „%1“ lässt sich nicht öffnen: falsche Passphrase oder "
                               "beschädigte Datei.")
                    .arg(mName));
}

// The decrypted private blob, MAC checked.
QByteArray decryptAndVerify(const TPpkFile &mFile, const QString &mPassphrase, const QString &mName)
{
    const QByteArray lEncryption = mFile.headers.value("Encryption");
    const QByteArray lComment = mFile.headers.value("Comment");
    const bool lEncrypted = lEncryption == "aes256-cbc";
    if (!lEncrypted && lEncryption != "none")
        kz::kzRaise(QStringLiteral("Die PuTTY-Schlüsseldatei „%1“ ist mit dem unbekannten Verfahren „%2“ verschlüsselt.")
                        .arg(mName, QString::fromLatin1(lEncryption)));
    if (lEncrypted && mPassphrase.isEmpty())
        kz::kzRaise(QStringLiteral("Die PuTTY-Schlüsseldatei „%1“ ist verschlüsselt, aber es ist keine Passphrase "
                                   "angegeben.")
                        .arg(mName));
    TSecret lPass;
    if (lEncrypted)
        lPass.data = mPassphrase.toUtf8();
    TSecret lCipherKey, lIv, lMacKey, lPrivate;
    lPrivate.data = mFile.privateBlob;
    const EVP_MD *lMd = nullptr;

    if (mFile.version == 2) {
        lMd = EVP_sha1();
        if (lEncrypted) {
            TSecret a, b;
            a.data = QByteArray(4, '\0') + lPass.data;
            b.data = QByteArray("\0\0\0\1", 4) + lPass.data;
            lCipherKey.data = (sha1(a.data) + sha1(b.data)).left(32);
            lIv.data = QByteArray(16, '\0');
        }
        TSecret lMacInput;
        lMacInput.data = QByteArray("putty-private-key-file-mac-key") + lPass.data;
        lMacKey.data = sha1(lMacInput.data);
    } else {
        lMd = EVP_sha256();
        if (lEncrypted) {
            const QByteArray lKdf = mFile.headers.value("Key-Derivation");
            argon2_type lType;
            if (lKdf == "Argon2id")
                lType = Argon2_id;
            else if (lKdf == "Argon2i")
                lType = Argon2_i;
            else if (lKdf == "Argon2d")
                lType = Argon2_d;
            else
                raiseFormat(mName);
            const uint32_t lMemory = argonNumber(mFile, "Argon2-Memory", 4u * 1024u * 1024u, mName);
            const uint32_t lPasses = argonNumber(mFile, "Argon2-Passes", 10000u, mName);
            const uint32_t lParallel = argonNumber(mFile, "Argon2-Parallelism", 64u, mName);
            const QByteArray lSalt = QByteArray::fromHex(mFile.headers.value("Argon2-Salt"));
            if (lSalt.isEmpty())
                raiseFormat(mName);
            TSecret lOut;
            lOut.data = QByteArray(80, '\0');
            const int lRc = argon2_hash(lPasses, lMemory, lParallel, lPass.data.constData(), size_t(lPass.data.size()),
                                        lSalt.constData(), size_t(lSalt.size()), lOut.data.data(), 80, nullptr, 0,
                                        lType, ARGON2_VERSION_13);
            if (lRc != ARGON2_OK)
                kz::kzRaise(QStringLiteral("Die PuTTY-Schlüsseldatei „%1“ lässt sich nicht öffnen: %2")
                                .arg(mName, QString::fromUtf8(argon2_error_message(lRc))));
            lCipherKey.data = lOut.data.left(32);
            lIv.data = lOut.data.mid(32, 16);
            lMacKey.data = lOut.data.mid(48, 32);
        }
    }

    if (lEncrypted && !aes256cbcDecrypt(lCipherKey.data, lIv.data, lPrivate.data))
        raiseWrongPassphrase(mName);

    TSecret lMacData;
    putString(lMacData.data, mFile.algorithm);
    putString(lMacData.data, lEncryption);
    putString(lMacData.data, lComment);
    putString(lMacData.data, mFile.publicBlob);
    putString(lMacData.data, lPrivate.data);
    const QByteArray lMac = hmac(lMd, lMacKey.data, lMacData.data);
    const QByteArray lExpected = QByteArray::fromHex(mFile.headers.value("Private-MAC"));
    if (lExpected.size() != lMac.size() || CRYPTO_memcmp(lExpected.constData(), lMac.constData(), size_t(lMac.size())) != 0)
        raiseWrongPassphrase(mName);
    QByteArray lResult = lPrivate.data;
    return lResult;
}

// The private section of an OpenSSH key for the PuTTY public and private blobs.
QByteArray opensshPrivateFields(const TPpkFile &mFile, const QByteArray &mPrivate, const QString &mName)
{
    TWireReader lPub(mFile.publicBlob, mName);
    TWireReader lPriv(mPrivate, mName);
    const QByteArray lType = lPub.string();
    if (lType != mFile.algorithm)
        raiseFormat(mName);
    QByteArray lOut;
    putString(lOut, lType);
    if (lType == "ssh-rsa") {
        const QByteArray e = lPub.string(), n = lPub.string();
        TSecret d, p, q, iqmp;
        d.data = lPriv.string();
        p.data = lPriv.string();
        q.data = lPriv.string();
        iqmp.data = lPriv.string();
        putString(lOut, n);
        putString(lOut, e);
        putString(lOut, d.data);
        putString(lOut, iqmp.data);
        putString(lOut, p.data);
        putString(lOut, q.data);
    } else if (lType == "ssh-dss") {
        const QByteArray p = lPub.string(), q = lPub.string(), g = lPub.string(), y = lPub.string();
        TSecret x;
        x.data = lPriv.string();
        putString(lOut, p);
        putString(lOut, q);
        putString(lOut, g);
        putString(lOut, y);
        putString(lOut, x.data);
    } else if (lType.startsWith("ecdsa-sha2-")) {
        const QByteArray lCurve = lPub.string(), lPoint = lPub.string();
        TSecret d;
        d.data = lPriv.string();
        putString(lOut, lCurve);
        putString(lOut, lPoint);
        putString(lOut, d.data);
    } else if (lType == "ssh-ed25519") {
        const QByteArray lPublic = lPub.string();
        TSecret lSeed;
        lSeed.data = lPriv.string();
        // PuTTY may store the 32-byte seed as an mpint: strip a sign byte, restore leading zeros.
        while (lSeed.data.size() > 32 && lSeed.data.at(0) == '\0')
            lSeed.data.remove(0, 1);
        if (lSeed.data.size() < 32)
            lSeed.data.prepend(QByteArray(32 - lSeed.data.size(), '\0'));
        if (lPublic.size() != 32 || lSeed.data.size() != 32)
            raiseFormat(mName);
        putString(lOut, lPublic);
        TSecret lBoth;
        lBoth.data = lSeed.data + lPublic;
        putString(lOut, lBoth.data);
    } else {
        kz::kzRaise(QStringLiteral("Der Schlüsseltyp „%1“ der Datei „%2“ wird nicht unterstützt.")
                        .arg(QString::fromLatin1(lType), mName));
    }
    putString(lOut, mFile.headers.value("Comment"));
    return lOut;
}

} // namespace

QByteArray TzentrivePuttyKey::ToOpenSSH(const QByteArray &mFileText, const QString &mPassphrase, const QString &mName)
{
    const TPpkFile lFile = parseFile(mFileText, mName);
    TSecret lPrivate;
    lPrivate.data = decryptAndVerify(lFile, mPassphrase, mName);
    TSecret lFields;
    lFields.data = opensshPrivateFields(lFile, lPrivate.data, mName);

    // openssh-key-v1, not encrypted: check ints, key, comment, padding 1, 2, 3, ...
    TSecret lSection;
    quint32 lCheck = 0;
    RAND_bytes(reinterpret_cast<unsigned char *>(&lCheck), sizeof lCheck);
    putUint32(lSection.data, lCheck);
    putUint32(lSection.data, lCheck);
    lSection.data.append(lFields.data);
    for (char c = 1; lSection.data.size() % 8 != 0; ++c)
        lSection.data.append(c);

    TSecret lBlob;
    lBlob.data.append("openssh-key-v1", 15); // with its terminating zero
    putString(lBlob.data, "none");
    putString(lBlob.data, "none");
    putString(lBlob.data, QByteArray());
    putUint32(lBlob.data, 1);
    putString(lBlob.data, lFile.publicBlob);
    putString(lBlob.data, lSection.data);

    TSecret lB64;
    lB64.data = lBlob.data.toBase64();
    QByteArray lText = "-----BEGIN OPENSSH PRIVATE KEY-----\n";
    for (int i = 0; i < lB64.data.size(); i += 70) {
        lText.append(lB64.data.mid(i, 70));
        lText.append('\n');
    }
    lText.append("-----END OPENSSH PRIVATE KEY-----\n");
    return lText;
}

} // namespace zentrive
