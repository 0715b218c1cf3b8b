// Archives of the export, written with libzip: Deflate at level 6, entries named after their
// files, the archive private (0600) from its first byte.
#include "modules/campus/gridshipper/exportrun.h"

#include "Common/base/kzexception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

namespace gridshipper {

namespace {

// Level 6 packs a dump about as small as level 9 (libzip's default) in half the time.
constexpr zip_uint32_t cDeflateLevel = 6;

QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// An empty file of mode 0600, created here (never an existing one). libzip writes the archive
// into a temporary file beside it that takes this file's mode, and renames that over it.
void createPrivateFile(const QString &mPath)
{
    const int lFd = ::open(QFile::encodeName(mPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lFd < 0)
        kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht angelegt werden: %2").arg(mPath, systemError()));
    ::close(lFd);
}

void addEntry(zip_t *mZip, const QString &mFile)
{
    if (!QFileInfo(mFile).isFile())
        kz::kzRaise(QStringLiteral("Die Datei „%1“ fehlt.").arg(mFile));
    zip_source_t *lSource = zip_source_file(mZip, QFile::encodeName(mFile).constData(), 0, -1);
    if (!lSource)
        kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                        .arg(mFile, QString::fromUtf8(zip_strerror(mZip))));
    // Two files of one name would be one entry: refused, never replaced.
    const zip_int64_t lIndex =
        zip_file_add(mZip, QFileInfo(mFile).fileName().toUtf8().constData(), lSource, ZIP_FL_ENC_UTF_8);
    if (lIndex < 0) {
        zip_source_free(lSource);
        kz::kzRaise(QStringLiteral("Die Datei „%1“ kann nicht aufgenommen werden: %2")
                        .arg(mFile, QString::fromUtf8(zip_strerror(mZip))));
    }
    if (zip_set_file_compression(mZip, zip_uint64_t(lIndex), ZIP_CM_DEFLATE, cDeflateLevel) != 0)
        kz::kzRaise(QString::fromUtf8(zip_strerror(mZip)));
}

void writeArchive(const QString &mArchive, const QStringList &mFiles)
{
    // Built under a temporary name and renamed over an older archive only when complete.
    const QFileInfo lTarget(mArchive);
    const QString lTemp = lTarget.dir().filePath(QStringLiteral(".") + lTarget.fileName() + QLatin1Char('.')
                                                 + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part"));
    bool lCreated = false;
    zip_t *lZip = nullptr;
    try {
        if (mFiles.isEmpty())
            kz::kzRaise(QStringLiteral("Es gibt keine Dateien für die zip-Datei."));
        createPrivateFile(lTemp);
        lCreated = true;
        int lError = 0;
        lZip = zip_open(QFile::encodeName(lTemp).constData(), ZIP_TRUNCATE, &lError);
        if (!lZip) {
            zip_error_t lText;
            zip_error_init_with_code(&lText, lError);
            const QString lMessage = QString::fromUtf8(zip_error_strerror(&lText));
            zip_error_fini(&lText);
            kz::kzRaise(lMessage);
        }
        for (const QString &f : mFiles)
            addEntry(lZip, f);
        if (zip_close(lZip) != 0)
            kz::kzRaise(QString::fromUtf8(zip_strerror(lZip)));
        lZip = nullptr;
        if (std::rename(QFile::encodeName(lTemp).constData(), QFile::encodeName(mArchive).constData()) != 0)
            kz::kzRaise(QStringLiteral("Die zip-Datei „%1“ kann nicht angelegt werden: %2").arg(mArchive, systemError()));
    } catch (const std::exception &e) {
        if (lZip)
            zip_discard(lZip);
        if (lCreated)
            QFile::remove(lTemp);
        kz::kzRaise(QStringLiteral("Die zip-Datei „%1“ kann nicht geschrieben werden: %2")
                        .arg(mArchive, QString::fromUtf8(e.what())));
    }
}
} // namespace

TArchiveWriter DefaultArchiveWriter()
{
    return writeArchive;
}

} // namespace gridshipper
