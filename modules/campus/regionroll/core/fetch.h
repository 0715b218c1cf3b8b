// Fetching the municipality directory: the archive of the previous month downloaded into the
// working folder, its GV100AD text file unpacked flat (names leading elsewhere refused, size
// capped); after a failed download the newest earlier file is used, and the caller is told.
#pragma once

#include <QDate>
#include <QString>

namespace regionroll {

struct TDirectoryFile
{
    QString File;    // the text file to import; empty when there is none
    bool Fresh = false;
    QString Archive; // archive name asked for
    QString Notice;  // why the download failed (German), empty when it did not
};

class TDirectoryFetch
{
public:
    // Upper bound of what one archive may unpack to.
    static constexpr qint64 MaxUnpackedSize = 64LL * 1024 * 1024;
    TDirectoryFetch() = delete;
    // mCaFile: certificate authorities to trust instead of the system's (empty: the system's).
    static TDirectoryFile Fetch(const QString &mRoot, const QDate &mToday, const QString &mFolder,
                                const QString &mCaFile = QString());
    // Raises when an entry of the archive that matches the directory mask has a folder, ".."
    // or an absolute name; then nothing is unpacked. Returns the unpacked file.
    static QString Unpack(const QString &mArchive, const QString &mFolder);
};

} // namespace regionroll
