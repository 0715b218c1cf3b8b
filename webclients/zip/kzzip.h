// IkzZip: one zip archive file (Deflate, zip64). Usage: `auto z = kzweb::kzZip("a.zip");`
// lists the entries of an existing archive in FileList()/Count(); `z->ExtractAllToDir("*.txt", dir)`
// unpacks the entries whose file name matches the mask flat into dir (folders of the archive are
// not created; masks are shell patterns matched case-insensitively on the file name, "*.*" matches
// every name); `z->ZipDir(dir, "*.csv", "out.zip")` packs the matching files of one folder (not
// recursive) into a new archive and returns their number; `UpdateFile(zip, file)` adds or replaces
// one file, `AddFromStream(name, device)` one entry. `OnFileProgress(proc)` reports each extracted
// file with a running count. Failures raise kz::EkzException with a German message. Extraction
// refuses absolute names, "..", symbolic links, two entries of one name in the target folder,
// entries packed more densely than 1 : 1000 and more than MaxUnpackedSize bytes before it writes
// anything, and stops an entry that gives more than its declared size. The entries of one call
// are written into a private folder (0700) inside the target and moved into place only when all
// succeeded, so a failure leaves the target's old files and no partial one. Every write makes the
// archive private (0600) before its first byte and refuses a symbolic link or anything but a
// regular file at the archive's path.
#pragma once

#include "webclients/webclientsexport.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace kz {
class IkzSList;
}

namespace kzweb {

class IkzZip;
using IkzZipPtr = std::shared_ptr<IkzZip>;
// Called after each extracted file with the running count and the file name.
using TkzZipProgressProc = std::function<void(int mCount, const QString &mFilename)>;

class ZT_WEBCLIENTS_EXPORT IkzZip
{
public:
    virtual ~IkzZip() = default;

    // Into the folder named like the archive without its extension.
    virtual void ExtractAll() = 0;
    virtual void ExtractAllToDir(const QString &mDir) = 0;
    // Resets the progress count; creates mDir (with its parents), also when nothing matches;
    // closes the archive afterwards.
    virtual void ExtractAllToDir(const QString &mMask, const QString &mDir) = 0;
    // By index of FileList (an index outside raises).
    virtual void ExtractToDir(int mIndex, const QString &mDir) = 0;
    // The entries matching mFilename (a mask; with a "/" it is matched on the stored path).
    virtual void ExtractToDir(const QString &mFilename, const QString &mDir) = 0;
    virtual void ExtractToDir(const QList<int> &mIArray, const QString &mDir) = 0;
    virtual void ExtractToDir(const std::shared_ptr<kz::IkzSList> &mFileList, const QString &mDir) = 0;
    virtual void ExtractToStream(int mIndex, QIODevice *mStream) = 0;
    virtual void ExtractToStream(const QString &mFilename, QIODevice *mStream) = 0;
    // The archive becomes mZipFile; the files matching mFilename are stored without folder,
    // replacing entries of the same name. Written at once.
    virtual void UpdateFile(const QString &mZipFile, const QString &mFilename) = 0;
    // The whole content of mStream as entry mFilename (replacing one of that name). Written at once.
    virtual void AddFromStream(const QString &mFilename, QIODevice *mStream) = 0;
    virtual void OnFileProgress(TkzZipProgressProc mProc) = 0;
    virtual void CloseArchive() = 0;
    // Packs with the Mask property.
    virtual int ZipDir(const QString &mDir, const QString &mFilename) = 0;
    // A new archive (an existing file is replaced) with the files of mDir matching mMask;
    // returns their number (0 and an empty archive when nothing matches).
    virtual int ZipDir(const QString &mDir, const QString &mMask, const QString &mFilename) = 0;

    // Entries of the archive (0 when the file does not exist).
    virtual int Count() = 0;
    // Stored path + file name of each file entry, in archive order (read when Filename is set).
    virtual std::shared_ptr<kz::IkzSList> FileList() const = 0;
    virtual QString Filename() const = 0;
    // Clears FileList, then reads the entries of the file when it exists.
    virtual void Filename(const QString &mFilename) = 0;
    virtual QString Mask() const = 0;
    virtual void Mask(const QString &mMask) = 0;
    virtual bool ZipExists() const = 0;
    // Upper bound of the bytes one extraction call may write (default 64 MiB).
    virtual qint64 MaxUnpackedSize() const = 0;
    virtual void MaxUnpackedSize(qint64 mBytes) = 0;
};

ZT_WEBCLIENTS_EXPORT IkzZipPtr kzZip(const QString &mFilename = QString());

// Whether a zip mask matches a file name ("*.*" and "*" match every name; case-insensitive).
ZT_WEBCLIENTS_EXPORT bool kzZipMaskMatches(const QString &mMask, const QString &mName);

} // namespace kzweb
