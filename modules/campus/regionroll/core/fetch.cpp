/*
 * Downloads the monthly directory archive and unpacks its text file into the working folder. Fetch
 * derives the archive name, checks the root, downloads the archive and calls Unpack. Download
 * problems become a Notice rather than an exception, and without a fresh file the newest earlier
 * file in the folder is returned.
 */
#include "modules/campus/regionroll/core/fetch.h"

#include "modules/campus/regionroll/core/directory.h"
#include "modules/campus/regionroll/core/settings.h"

#include "webclients/http/kzhttpclient.h"
#include "webclients/zip/kzzip.h"

#include "Common/base/kzexception.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QDir>
#include <QFileInfo>

namespace regionroll {

QString TDirectoryFetch::Unpack(const QString &mArchive, const QString &mFolder)
{
    kzweb::IkzZipPtr lZip = kzweb::kzZip(mArchive);
    const kz::IkzSListPtr lEntries = lZip->FileList();
    const QString lMask = QString::fromLatin1(cDirectoryMask);
    // Every matching entry is checked before anything is extracted, so one bad entry stops the
    // whole archive; entries that do not match the mask are neither checked nor extracted.
    for (int i = 0; lEntries && i < lEntries->Count(); ++i) {
        const QString lName = lEntries->GetItem(i);
        // The base name is whatever follows the last slash or backslash, so lName != lBase means
        // the entry has a folder.
        const QString lBase = lName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
        if (!kzweb::kzZipMaskMatches(lMask, lBase))
            continue;
        if (lName != lBase || lName.contains(QLatin1String("..")) || lName.startsWith(QLatin1Char('/')))
            kz::kzRaise(QStringLiteral("Das Archiv „%1“ wird nicht entpackt: Der Eintrag „%2“ hat einen Ordner "
                                       "oder führt aus dem Zielordner heraus.")
                            .arg(QFileInfo(mArchive).fileName(), lName));
    }
    QString lLast;
    // The size cap is set before extraction starts.
    lZip->MaxUnpackedSize(MaxUnpackedSize);
    // lLast ends as the last file the extraction reports, or empty when none matched.
    lZip->OnFileProgress([&](int, const QString &mFile) { lLast = QDir(mFolder).filePath(QFileInfo(mFile).fileName()); });
    lZip->ExtractAllToDir(lMask, mFolder);
    return lLast;
}

TDirectoryFile TDirectoryFetch::Fetch(const QString &mRoot, const QDate &mToday, const QString &mFolder,
                                      const QString &mCaFile)
{
    TDirectoryFile r;
    r.Archive = TDirectory::ArchiveName(mToday);
    // This check runs outside the try, so an unset or non-https root raises to the caller instead
    // of becoming a Notice.
    const QString lRoot = TRegionSettings::CheckedServiceRoot(mRoot, QStringLiteral("des Statistikamts"));
    try {
        kzweb::IkzHttpClientPtr lHttp = kzweb::kzHttpClient(TDirectory::ArchiveUrl(lRoot, r.Archive));
        lHttp->Debug(false);
        if (!mCaFile.isEmpty())
            lHttp->CAFile(mCaFile);
        lHttp->Get();
        if (lHttp->ResponseCodeOk()) {
            lHttp->SaveToFile(mFolder, r.Archive);
            r.File = Unpack(QDir(mFolder).filePath(r.Archive), mFolder);
            // An archive without a matching file is not fresh, so the fallback below still
            // applies.
            r.Fresh = !r.File.isEmpty();
            if (!r.Fresh)
                r.Notice = QStringLiteral("Das Archiv %1 enthält keine Datei %2.").arg(r.Archive, QString::fromLatin1(cDirectoryMask));
        } else {
            r.Notice = QStringLiteral("Das Archiv %1 konnte nicht geladen werden (HTTP %2%3).")
                           .arg(r.Archive)
                           .arg(lHttp->ResponseCode())
                           .arg(lHttp->ErrorText().isEmpty() ? QString() : QStringLiteral(", ") + lHttp->ErrorText());
        }
    } catch (const std::exception &e) {
        // Errors from the download, from saving or from Unpack, including a refused entry, are
        // logged and turned into a Notice.
        kz::TkzLog::SendException(QStringLiteral("LoadStatTable"), e);
        r.Notice = QStringLiteral("Das Archiv %1 konnte nicht geladen werden: %2").arg(r.Archive, QString::fromUtf8(e.what()));
    }
    if (!r.Fresh)
        r.File = TDirectory::NewestTextFile(mFolder);
    return r;
}

} // namespace regionroll
