// Archives of the export, written with libzip.
#include "modules/campus/gridshipper/exportrun.h"

#include "Common/base/kzexception.h"

#include <QFile>
#include <QFileInfo>

#include <zip.h>

namespace gridshipper {

namespace {
QString zipError(zip_t *mZip)
{
    return QString::fromUtf8(zip_strerror(mZip));
}

void writeArchive(const QString &mArchive, const QStringList &mFiles)
{
    int lError = 0;
    zip_t *lZip = zip_open(QFile::encodeName(mArchive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &lError);
    if (!lZip) {
        zip_error_t e;
        zip_error_init_with_code(&e, lError);
        const QString lText = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        kz::kzRaise(QStringLiteral("Die zip-Datei \"%1\" kann nicht angelegt werden: %2").arg(mArchive, lText));
    }
    for (const QString &f : mFiles) {
        zip_source_t *lSource = zip_source_file(lZip, QFile::encodeName(f).constData(), 0, -1);
        const QByteArray lEntry = QFileInfo(f).fileName().toUtf8();
        const zip_int64_t lIndex =
            lSource ? zip_file_add(lZip, lEntry.constData(), lSource, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (lIndex < 0 || zip_set_file_compression(lZip, zip_uint64_t(lIndex), ZIP_CM_DEFLATE, 0) != 0) {
            const QString lText = zipError(lZip);
            if (lSource && lIndex < 0)
                zip_source_free(lSource);
            zip_discard(lZip);
            kz::kzRaise(QStringLiteral("Die Datei \"%1\" kann nicht in die zip-Datei \"%2\" aufgenommen werden: %3")
                            .arg(f, mArchive, lText));
        }
    }
    // The archive is written to a temporary file and renamed over the old one only here.
    if (zip_close(lZip) != 0) {
        const QString lText = zipError(lZip);
        zip_discard(lZip);
        kz::kzRaise(QStringLiteral("Die zip-Datei \"%1\" kann nicht geschrieben werden: %2").arg(mArchive, lText));
    }
    QFile::setPermissions(mArchive, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
} // namespace

TArchiveWriter DefaultArchiveWriter()
{
    return writeArchive;
}

} // namespace gridshipper
