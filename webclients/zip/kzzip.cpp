#include "webclients/zip/kzzip.h"

#include "Common/base/kzexception.h"
#include "Common/lists/kzslist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kzweb {

namespace {

// What the callers unpack are directory and data files of a few MB.
constexpr qint64 DefaultMaxUnpackedSize = qint64(64) * 1024 * 1024;
constexpr qint64 ChunkSize = 1024 * 1024;
// Real files do not pack better than this (Deflate's own limit is about 1 : 1030, reached
// only by runs of one byte).
constexpr double MaxPackingRatio = 1000.0;

QString zipErrorText(int mCode)
{
    zip_error_t err;
    zip_error_init_with_code(&err, mCode);
    const QString text = QString::fromUtf8(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

QString archiveErrorText(zip_t *mZip)
{
    return QString::fromUtf8(zip_strerror(mZip));
}

QString baseName(const QString &mEntry)
{
    const int slash = std::max(mEntry.lastIndexOf('/'), mEntry.lastIndexOf('\\'));
    return slash < 0 ? mEntry : mEntry.mid(slash + 1);
}

bool isDirectoryEntry(const QString &mEntry)
{
    return mEntry.endsWith('/') || mEntry.endsWith('\\');
}

// A name that could reach outside the target folder, even after flattening (absolute names,
// drive letters, ".." anywhere): refused rather than silently rewritten.
bool isUnsafeName(const QString &mEntry)
{
    if (mEntry.isEmpty() || mEntry.startsWith('/') || mEntry.startsWith('\\'))
        return true;
    if (mEntry.size() >= 2 && mEntry.at(1) == ':' && mEntry.at(0).isLetter())
        return true;
    const QStringList parts = QString(mEntry).replace('\\', '/').split('/');
    for (const QString &p : parts)
        if (p == "..")
            return true;
    const QString name = baseName(mEntry);
    return name.isEmpty() || name == "." || name.contains(QChar(0));
}

bool isSymlinkEntry(zip_t *mZip, zip_uint64_t mIndex)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(mZip, mIndex, 0, &opsys, &attributes) != 0)
        return false;
    return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A new file of mode 0600 (never an existing one, never through a link), open for writing;
// -1 with errno set when it cannot be made.
int createPrivateFile(const QByteArray &mPath)
{
    return ::open(mPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Writes all of mData; false with errno set when the file takes no more.
bool writeAll(int mFd, const char *mData, qint64 mSize)
{
    qint64 done = 0;
    while (done < mSize) {
        const ssize_t w = ::write(mFd, mData + done, size_t(mSize - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += w;
    }
    return true;
}

// The one open of an archive's file for every write: never through a link, a new file is
// created with mode 0600, an existing one must be a regular file and loses its group and other
// bits before anything is written. A link or anything but a regular file at the path is
// refused, so that no other file changes. mAccess is O_RDONLY or O_WRONLY; mCreated tells
// whether the file was created here.
int openArchivePrivate(const QString &mFilename, int mAccess, bool &mCreated)
{
    const QByteArray lName = QFile::encodeName(mFilename);
    int fd = ::open(lName.constData(), mAccess | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    mCreated = fd >= 0;
    if (fd >= 0)
        return fd;
    const auto lFailed = [&] {
        return QString("Das Zip-Archiv „%1“ kann nicht privat angelegt werden: %2").arg(mFilename, systemError());
    };
    const auto lRefused = [&](const QString &mReason) {
        return QString("Das Zip-Archiv „%1“ wird nicht geschrieben: %2").arg(mFilename, mReason);
    };
    const QString lNoFile = "Es ist keine gewöhnliche Datei.";
    if (errno == EEXIST)
        fd = ::open(lName.constData(), mAccess | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A folder, a socket or a fifo without reader cannot be opened for writing at all.
        if (errno == ELOOP)
            kz::kzRaise(lRefused("Es ist ein symbolischer Verweis."));
        kz::kzRaise(errno == EISDIR || errno == ENXIO ? lRefused(lNoFile) : lFailed());
    }
    struct stat st;
    QString lError;
    if (::fstat(fd, &st) != 0)
        lError = lFailed();
    else if (!S_ISREG(st.st_mode))
        lError = lRefused(lNoFile);
    else if ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)
        lError = lFailed();
    if (!lError.isEmpty()) {
        ::close(fd);
        kz::kzRaise(lError);
    }
    return fd;
}

// libzip writes an archive into a temporary file beside it that takes the archive's mode (a new
// one gets 0666 less the umask) and renames it over the archive, which replaces a link instead
// of following it. So the archive is made private before, through the private open: a missing
// one is created empty, an existing one loses its group and other bits. Returns whether the
// file was created here.
bool makeArchivePrivate(const QString &mFilename)
{
    bool lCreated = false;
    ::close(openArchivePrivate(mFilename, O_RDONLY, lCreated));
    return lCreated;
}

// An archive with no entries (libzip removes the file instead of writing one), written into
// the descriptor of the private open.
void writeEmptyArchive(const QString &mFilename)
{
    static const char eocd[22] = {'P', 'K', 5, 6};
    bool lCreated = false;
    const int fd = openArchivePrivate(mFilename, O_WRONLY, lCreated);
    const bool lWritten = ::ftruncate(fd, 0) == 0 && writeAll(fd, eocd, sizeof eocd);
    QString lReason = lWritten ? QString() : systemError();
    if (::close(fd) != 0 && lReason.isEmpty())
        lReason = systemError();
    if (!lReason.isEmpty()) {
        if (lCreated)
            ::unlink(QFile::encodeName(mFilename).constData());
        kz::kzRaise(QString("Das Zip-Archiv „%1“ kann nicht geschrieben werden: %2").arg(mFilename, lReason));
    }
}

// A private folder (0700) inside the target folder that the entries of one extraction are
// written into; Commit moves them into the target. Until then, or when anything fails, the
// target keeps its old files; the folder, and the target folders this extraction created,
// are removed again.
class TkzStaging
{
public:
    explicit TkzStaging(const QString &mDir) : FDir(QDir(mDir).absolutePath())
    {
        for (QString p = FDir; !QFileInfo::exists(p) && !QFileInfo(p).isSymLink();) {
            FCreated.prepend(p);
            const QString lParent = QFileInfo(p).path();
            if (lParent == p)
                break;
            p = lParent;
        }
        if (!QDir().mkpath(FDir))
            kz::kzRaise(QString("Der Ordner „%1“ kann nicht angelegt werden.").arg(mDir));
        QByteArray lTemplate = QFile::encodeName(FDir + "/.entpacken-XXXXXX");
        if (!::mkdtemp(lTemplate.data())) {
            const QString lReason = systemError();
            removeCreated();
            kz::kzRaise(QString("Im Ordner „%1“ kann nicht entpackt werden: %2").arg(mDir, lReason));
        }
        FStage = lTemplate;
    }

    ~TkzStaging()
    {
        for (const QByteArray &f : FFiles)
            ::unlink((FStage + '/' + f).constData());
        ::rmdir(FStage.constData());
        if (!FDone)
            removeCreated();
    }

    TkzStaging(const TkzStaging &) = delete;
    TkzStaging &operator=(const TkzStaging &) = delete;

    // A new file for mName in the private folder (0600), open for writing.
    int Create(const QString &mName)
    {
        const QByteArray lName = QFile::encodeName(mName);
        const int fd = createPrivateFile(FStage + '/' + lName);
        if (fd < 0)
            kz::kzRaise(QString("Die Datei „%1“ kann nicht angelegt werden: %2").arg(Target(mName), systemError()));
        FFiles << lName;
        return fd;
    }

    // Every written file into the target folder, replacing files of the same name.
    void Commit()
    {
        while (!FFiles.isEmpty()) {
            const QByteArray lName = FFiles.first();
            const QByteArray lTarget = QFile::encodeName(FDir + '/') + lName;
            if (::rename((FStage + '/' + lName).constData(), lTarget.constData()) != 0)
                kz::kzRaise(QString("Die Datei „%1“ kann nicht angelegt werden: %2")
                                .arg(Target(QFile::decodeName(lName)), systemError()));
            FFiles.removeFirst();
        }
        FDone = true;
    }

    QString Target(const QString &mName) const { return FDir + '/' + mName; }

private:
    void removeCreated()
    {
        for (auto it = FCreated.crbegin(); it != FCreated.crend(); ++it)
            ::rmdir(QFile::encodeName(*it).constData());
    }

    QString FDir;
    QByteArray FStage;
    QList<QByteArray> FFiles;
    QStringList FCreated;
    bool FDone = false;
};

class TkzZip : public IkzZip
{
public:
    TkzZip() : FFileList(kz::kzSList()) {}
    ~TkzZip() override { CloseArchive(); }

    void ExtractAll() override { ExtractAllToDir(QString()); }

    void ExtractAllToDir(const QString &mDir) override
    {
        QString dir = mDir;
        if (dir.isEmpty()) {
            const QFileInfo fi(FFilename);
            QString stem = fi.fileName();
            const int dot = stem.lastIndexOf('.');
            if (dot > 0)
                stem.truncate(dot);
            while (stem.endsWith('.'))
                stem.chop(1);
            dir = fi.dir().filePath(stem);
        }
        ExtractAllToDir("*.*", dir);
    }

    void ExtractAllToDir(const QString &mMask, const QString &mDir) override
    {
        FCounter = 0;
        extractMatching(mMask, mDir, true);
        CloseArchive();
    }

    void ExtractToDir(int mIndex, const QString &mDir) override
    {
        extractMatching(FFileList->GetItem(mIndex), mDir);
    }

    void ExtractToDir(const QString &mFilename, const QString &mDir) override
    {
        extractMatching(mFilename, mDir);
    }

    void ExtractToDir(const QList<int> &mIArray, const QString &mDir) override
    {
        for (int i : mIArray)
            ExtractToDir(i, mDir);
    }

    void ExtractToDir(const kz::IkzSListPtr &mFileList, const QString &mDir) override
    {
        if (!mFileList)
            return;
        for (const QString &name : mFileList->AsArray())
            extractMatching(name, mDir);
    }

    void ExtractToStream(int mIndex, QIODevice *mStream) override
    {
        ExtractToStream(FFileList->GetItem(mIndex), mStream);
    }

    void ExtractToStream(const QString &mFilename, QIODevice *mStream) override
    {
        if (!mStream)
            kz::kzRaise("Kein Ziel-Stream für das Entpacken angegeben.");
        zip_t *z = readArchive();
        const zip_int64_t index = zip_name_locate(z, mFilename.toUtf8().constData(), 0);
        if (index < 0)
            kz::kzRaise(QString("Der Eintrag „%1“ fehlt im Zip-Archiv „%2“.").arg(mFilename, FFilename));
        qint64 budget = FMaxUnpacked;
        const qint64 size = checkedSize(z, zip_uint64_t(index), mFilename);
        copyEntry(z, zip_uint64_t(index), mFilename, size, budget, [&](const char *mData, qint64 mSize) {
            if (mStream->write(mData, mSize) != mSize)
                kz::kzRaise(QString("Der Eintrag „%1“ kann nicht in den Stream geschrieben werden: %2")
                                .arg(mFilename, mStream->errorString()));
        });
    }

    void UpdateFile(const QString &mZipFile, const QString &mFilename) override
    {
        CloseArchive();
        FFilename = mZipFile;
        const QFileInfo pattern(mFilename);
        QDir dir = pattern.dir();
        const QString mask = pattern.fileName();
        zip_t *z = writeArchive(false);
        try {
            const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            for (const QString &f : files)
                if (kzZipMaskMatches(mask, f))
                    addFile(z, dir.filePath(f), f);
        } catch (...) {
            discard(z);
            throw;
        }
        commit(z);
    }

    void AddFromStream(const QString &mFilename, QIODevice *mStream) override
    {
        if (!mStream)
            kz::kzRaise("Kein Quell-Stream für das Zip-Archiv angegeben.");
        mStream->seek(0);
        const QByteArray data = mStream->readAll();
        CloseArchive();
        zip_t *z = writeArchive(false);
        void *copy = std::malloc(std::max<qsizetype>(data.size(), 1));
        if (!copy) {
            discard(z);
            kz::kzRaise("Zu wenig Speicher für den Zip-Eintrag.");
        }
        std::memcpy(copy, data.constData(), data.size());
        zip_source_t *src = zip_source_buffer(z, copy, zip_uint64_t(data.size()), 1);
        if (!src) {
            std::free(copy);
            failDiscard(z, mFilename);
        }
        if (zip_file_add(z, mFilename.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            failDiscard(z, mFilename);
        }
        commit(z);
    }

    void OnFileProgress(TkzZipProgressProc mProc) override { FProgress = std::move(mProc); }

    void CloseArchive() override
    {
        if (FZip) {
            zip_discard(FZip);
            FZip = nullptr;
        }
    }

    int ZipDir(const QString &mDir, const QString &mFilename) override { return ZipDir(mDir, FMask, mFilename); }

    int ZipDir(const QString &mDir, const QString &mMask, const QString &mFilename) override
    {
        FMask = mMask;
        CloseArchive();
        FFilename = mFilename;
        QDir dir(mDir);
        if (!dir.exists())
            kz::kzRaise(QString("Der Ordner „%1“ existiert nicht.").arg(mDir));
        if (mFilename.isEmpty())
            kz::kzRaise("Kein Zip-Archiv angegeben.");
        const QString target = QFileInfo(mFilename).absoluteFilePath();
        QStringList packed;
        for (const QString &f : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            if (dir.absoluteFilePath(f) != target && kzZipMaskMatches(mMask, f))
                packed << f;
        if (packed.isEmpty()) {
            writeEmptyArchive(mFilename);
            return 0;
        }
        zip_t *z = writeArchive(true);
        int count = 0;
        try {
            for (const QString &f : packed)
                addFile(z, dir.absoluteFilePath(f), f);
            count = int(zip_get_num_entries(z, 0));
        } catch (...) {
            discard(z);
            throw;
        }
        commit(z);
        return count;
    }

    int Count() override
    {
        if (!ZipExists())
            return 0;
        return int(zip_get_num_entries(readArchive(), 0));
    }

    kz::IkzSListPtr FileList() const override { return FFileList; }
    QString Filename() const override { return FFilename; }

    void Filename(const QString &mFilename) override
    {
        CloseArchive();
        FFileList->Clear();
        FFilename = mFilename;
        if (!ZipExists())
            return;
        zip_t *z = readArchive();
        const zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *name = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (name && !isDirectoryEntry(QString::fromUtf8(name)))
                FFileList->Add(QString::fromUtf8(name));
        }
    }

    QString Mask() const override { return FMask; }
    void Mask(const QString &mMask) override { FMask = mMask; }
    bool ZipExists() const override { return !FFilename.isEmpty() && QFileInfo(FFilename).isFile(); }
    qint64 MaxUnpackedSize() const override { return FMaxUnpacked; }
    void MaxUnpackedSize(qint64 mBytes) override { FMaxUnpacked = mBytes; }

private:
    zip_t *readArchive()
    {
        if (FZip)
            return FZip;
        if (FFilename.isEmpty())
            kz::kzRaise("Kein Zip-Archiv angegeben.");
        int code = 0;
        FZip = zip_open(QFile::encodeName(FFilename).constData(), ZIP_RDONLY, &code);
        if (!FZip)
            kz::kzRaise(QString("Das Zip-Archiv „%1“ kann nicht geöffnet werden: %2").arg(FFilename, zipErrorText(code)));
        return FZip;
    }

    zip_t *writeArchive(bool mNew)
    {
        if (FFilename.isEmpty())
            kz::kzRaise("Kein Zip-Archiv angegeben.");
        FCreatedArchive = makeArchivePrivate(FFilename);
        int code = 0;
        // libzip does not read an empty file as an archive: the one made here is truncated.
        const int flags = ZIP_CREATE | (mNew || FCreatedArchive ? ZIP_TRUNCATE : 0);
        zip_t *z = zip_open(QFile::encodeName(FFilename).constData(), flags, &code);
        if (!z) {
            removeCreatedArchive();
            kz::kzRaise(QString("Das Zip-Archiv „%1“ kann nicht geöffnet werden: %2").arg(FFilename, zipErrorText(code)));
        }
        return z;
    }

    // The empty file made for a new archive goes again when nothing is written into it.
    void removeCreatedArchive()
    {
        if (FCreatedArchive)
            QFile::remove(FFilename);
        FCreatedArchive = false;
    }

    void discard(zip_t *mZip)
    {
        zip_discard(mZip);
        removeCreatedArchive();
    }

    [[noreturn]] void failDiscard(zip_t *mZip, const QString &mName)
    {
        const QString text = archiveErrorText(mZip);
        discard(mZip);
        kz::kzRaise(QString("„%1“ kann nicht in das Zip-Archiv „%2“ aufgenommen werden: %3").arg(mName, FFilename, text));
    }

    void addFile(zip_t *mZip, const QString &mPath, const QString &mEntry)
    {
        zip_source_t *src = zip_source_file(mZip, QFile::encodeName(mPath).constData(), 0, -1);
        if (!src)
            kz::kzRaise(QString("„%1“ kann nicht gelesen werden: %2").arg(mPath, archiveErrorText(mZip)));
        if (zip_file_add(mZip, mEntry.toUtf8().constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            kz::kzRaise(QString("„%1“ kann nicht in das Zip-Archiv aufgenommen werden: %2").arg(mPath, archiveErrorText(mZip)));
        }
    }

    void commit(zip_t *mZip)
    {
        // Nothing to write into a new archive: no file, as before.
        if (FCreatedArchive && zip_get_num_entries(mZip, 0) == 0) {
            discard(mZip);
            return;
        }
        if (zip_close(mZip) != 0) {
            const QString text = archiveErrorText(mZip);
            discard(mZip);
            kz::kzRaise(QString("Das Zip-Archiv „%1“ kann nicht geschrieben werden: %2").arg(FFilename, text));
        }
        FCreatedArchive = false;
    }

    struct TkzEntry
    {
        zip_uint64_t index;
        QString name; // stored path and name
        QString file; // name in the target folder
        qint64 size;  // as the archive declares it
    };

    [[noreturn]] void refuse(const QString &mEntry, const QString &mReason) const
    {
        kz::kzRaise(QString("Der Eintrag „%1“ des Zip-Archivs „%2“ wird nicht entpackt: %3.")
                        .arg(mEntry, FFilename, mReason));
    }

    // The declared size of an entry, refused when it is unknown, beyond the limit or packed
    // more densely than any real file.
    qint64 checkedSize(zip_t *mZip, zip_uint64_t mIndex, const QString &mName) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(mZip, mIndex, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            refuse(mName, "Seine Größe ist nicht angegeben");
        if (st.size > zip_uint64_t(FMaxUnpacked))
            kz::kzRaise(tooLarge());
        if (st.size > 0 && double(st.size) > MaxPackingRatio * double(st.comp_size))
            refuse(mName, QString("Er ist dichter gepackt als 1 : %1 (%2 Bytes aus %3)")
                              .arg(int(MaxPackingRatio)).arg(st.size).arg(st.comp_size));
        return qint64(st.size);
    }

    // Matching entries are all checked before the first byte is written, so a refused archive
    // leaves the target folder untouched; they are written into a private folder and moved
    // into the target only when every one succeeded. With mCreate the target folder is made
    // even when no entry matches.
    void extractMatching(const QString &mMask, const QString &mDir, bool mCreate = false)
    {
        zip_t *z = readArchive();
        const bool onPath = mMask.contains('/');
        std::vector<TkzEntry> entries;
        QHash<QString, QString> byFile;
        qint64 declared = 0;
        const zip_int64_t n = zip_get_num_entries(z, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *raw = zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!raw)
                continue;
            const QString name = QString::fromUtf8(raw);
            if (isDirectoryEntry(name))
                continue;
            const QString file = baseName(name);
            if (!kzZipMaskMatches(mMask, onPath ? name : file))
                continue;
            if (isUnsafeName(name))
                refuse(name, "Der Name führt aus dem Zielordner heraus");
            if (isSymlinkEntry(z, zip_uint64_t(i)))
                refuse(name, "Er ist ein symbolischer Verweis");
            const auto same = byFile.constFind(file);
            if (same != byFile.constEnd())
                refuse(name, QString("Er ergäbe im Zielordner dieselbe Datei „%1“ wie der Eintrag „%2“")
                                 .arg(file, *same));
            const QFileInfo existing(QDir(mDir).filePath(file));
            if (existing.isDir() && !existing.isSymLink())
                refuse(name, QString("Im Zielordner gibt es einen Ordner „%1“").arg(file));
            byFile.insert(file, name);
            const qint64 size = checkedSize(z, zip_uint64_t(i), name);
            declared += size;
            if (declared > FMaxUnpacked)
                kz::kzRaise(tooLarge());
            entries.push_back({zip_uint64_t(i), name, file, size});
        }
        if (entries.empty()) {
            if (mCreate && !QDir().mkpath(mDir))
                kz::kzRaise(QString("Der Ordner „%1“ kann nicht angelegt werden.").arg(mDir));
            return;
        }
        TkzStaging staging(mDir);
        qint64 budget = FMaxUnpacked;
        for (const TkzEntry &e : entries) {
            extractToFile(z, e, staging, budget);
            ++FCounter;
            if (FProgress)
                FProgress(FCounter, e.file);
        }
        staging.Commit();
    }

    QString tooLarge() const
    {
        return QString("Das Zip-Archiv „%1“ wird nicht entpackt: Es enthält mehr als %2 Bytes.")
            .arg(FFilename).arg(FMaxUnpacked);
    }

    // Reads one entry through mSink; stops as soon as it gives more than its declared mSize.
    template <typename TSink>
    void copyEntry(zip_t *mZip, zip_uint64_t mIndex, const QString &mName, qint64 mSize, qint64 &mBudget, TSink mSink)
    {
        zip_file_t *f = zip_fopen_index(mZip, mIndex, 0);
        if (!f)
            kz::kzRaise(QString("Der Eintrag „%1“ des Zip-Archivs „%2“ kann nicht gelesen werden: %3")
                            .arg(mName, FFilename, archiveErrorText(mZip)));
        if (FBuffer.size() < ChunkSize)
            FBuffer.resize(ChunkSize);
        try {
            qint64 done = 0;
            for (;;) {
                const zip_int64_t got = zip_fread(f, FBuffer.data(), zip_uint64_t(FBuffer.size()));
                if (got < 0)
                    kz::kzRaise(QString("Der Eintrag „%1“ des Zip-Archivs „%2“ ist beschädigt: %3")
                                    .arg(mName, FFilename, QString::fromUtf8(zip_file_strerror(f))));
                if (got == 0)
                    break;
                if (got > mSize - done)
                    refuse(mName, QString("Er ist größer als die angegebenen %1 Bytes").arg(mSize));
                done += got;
                mBudget -= got;
                if (mBudget < 0)
                    kz::kzRaise(tooLarge());
                mSink(FBuffer.constData(), qint64(got));
            }
        } catch (...) {
            zip_fclose(f);
            throw;
        }
        zip_fclose(f);
    }

    void extractToFile(zip_t *mZip, const TkzEntry &mEntry, TkzStaging &mStaging, qint64 &mBudget)
    {
        const int fd = mStaging.Create(mEntry.file);
        const QString target = mStaging.Target(mEntry.file);
        try {
            copyEntry(mZip, mEntry.index, mEntry.name, mEntry.size, mBudget, [&](const char *mData, qint64 mSize) {
                if (!writeAll(fd, mData, mSize))
                    kz::kzRaise(QString("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(target, systemError()));
            });
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0)
            kz::kzRaise(QString("Die Datei „%1“ kann nicht geschrieben werden: %2").arg(target, systemError()));
    }

    kz::IkzSListPtr FFileList;
    QString FMask;
    QString FFilename;
    zip_t *FZip = nullptr;
    // The archive being written was made empty by this object (removed again on failure).
    bool FCreatedArchive = false;
    TkzZipProgressProc FProgress;
    int FCounter = 0;
    qint64 FMaxUnpacked = DefaultMaxUnpackedSize;
    QByteArray FBuffer;
};

} // namespace

bool kzZipMaskMatches(const QString &mMask, const QString &mName)
{
    if (mMask.isEmpty() || mMask == "*" || mMask == "*.*")
        return true;
    return ::fnmatch(mMask.toUtf8().constData(), mName.toUtf8().constData(), FNM_CASEFOLD) == 0;
}

IkzZipPtr kzZip(const QString &mFilename)
{
    auto zip = std::make_shared<TkzZip>();
    if (!mFilename.isEmpty())
        zip->Filename(mFilename);
    return zip;
}

} // namespace kzweb
