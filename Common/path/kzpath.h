// One path plus the file-system helpers the system uses to find its own folders and files:
// the program folder, program-relative names, the settings file name, file searches,
// listings by ";"-separated masks, unique names, bulk deletion and renaming. Paths use "/".
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"
#include "Common/lists/kzslist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kz {

// One entry of FileListData.
struct ZT_COMMON_EXPORT TkzFileRecord
{
    QString filename;
    QString folder;
    qint64 filesize = 0;
    TDateTime timestamp = 0;
    // folder and filename joined with one "/".
    QString fullname() const;
    // The file time (timestamp).
    TDateTime datetime() const;
};

class IkzPath;
using IkzPathPtr = std::shared_ptr<IkzPath>;

class ZT_COMMON_EXPORT IkzPath
{
public:
    virtual ~IkzPath() = default;
    virtual QString AppDir(bool mAppendSlash) = 0;
    // The program folder joined with mDirFilename (names matched ignoring A-Z case).
    virtual QString AppDir(const QString &mDirFilename, bool mAppendSlash) = 0;
    virtual QString AppDirWithFilename(const QString &mFilename) = 0;
    // The executable's full path with its extension replaced by ".ini".
    virtual QString AppIniFilename() = 0;
    virtual QString AsString() = 0;
    virtual IkzPathPtr Concat(const QString &mPath) = 0;
    // Entries deleted directly in mDir (never folders, never through symbolic links).
    virtual int DeleteAllFiles(const QString &mDir, const QString &mMask) = 0;
    virtual bool DeleteDirIfEmpty(const QString &mPath) = 0;
    virtual QStringList DirListConcat() = 0;
    virtual IkzSListPtr DirList(const QString &mRoot) = 0;
    virtual IkzSListPtr DirListRecurse(const QString &mRoot, int mLevel) = 0;
    virtual IkzSListPtr DirListFull(const QString &mRoot) = 0;
    virtual IkzSListPtr DirListFullRecurse(const QString &mRoot, int mLevel) = 0;
    virtual QString ExtractFilename() = 0;
    virtual int FileCount(const QString &mDir, const QString &mMask) = 0;
    virtual IkzPathPtr FileDirUp(int mLevels) = 0;
    virtual IkzSListPtr FileList(const QString &mDir, const QString &mMask, bool mRecursive = false) = 0;
    virtual IkzSListPtr FileListFull(const QString &mDir, const QString &mMask, bool mRecursive = false) = 0;
    virtual QList<TkzFileRecord> FileListData(const QString &mDir, const QString &mMask,
                                              bool mRecursive = false) = 0;
    virtual IkzPathPtr FilesChangeExtension(const QString &mDir, const QString &mMask,
                                            const QString &mNewExtension) = 0;
    virtual IkzPathPtr FolderDirUp(int mLevels) = 0;
    virtual bool IsFileType(const QString &mFilename, const QString &mType) = 0;
    // mExtension with its dot (".map"). Raises "Fehler beim Laden der Datei: <name>".
    virtual QString SearchForFile(const QString &mFilename, const QString &mExtension,
                                  const QString &mSubDir) = 0;
    virtual QStringList Split(QChar mDelim = QLatin1Char('/')) = 0;
    virtual IkzPathPtr RemoveExtension() = 0;
    // mTemplate holds one "%s" for the counter text ("_%s").
    virtual IkzPathPtr UniqueDirName(const QString &mRoot, const QString &mDirName, const QString &mTemplate,
                                     int mDigits) = 0;
    virtual IkzPathPtr UniqueFileName(const QString &mFileName, const QString &mTemplate, int mDigits) = 0;
};

IkzPathPtr kzPath(const QString &mPath = QString());

class ZT_COMMON_EXPORT TkzPath : public IkzPath, public std::enable_shared_from_this<TkzPath>
{
public:
    explicit TkzPath(const QString &mPath = QString());

    QString AppDir(bool mAppendSlash) override;
    QString AppDir(const QString &mDirFilename, bool mAppendSlash) override;
    QString AppDirWithFilename(const QString &mFilename) override;
    QString AppIniFilename() override;
    QString AsString() override;
    IkzPathPtr Concat(const QString &mPath) override;
    int DeleteAllFiles(const QString &mDir, const QString &mMask) override;
    bool DeleteDirIfEmpty(const QString &mPath) override;
    QStringList DirListConcat() override;
    IkzSListPtr DirList(const QString &mRoot) override;
    IkzSListPtr DirListRecurse(const QString &mRoot, int mLevel) override;
    IkzSListPtr DirListFull(const QString &mRoot) override;
    IkzSListPtr DirListFullRecurse(const QString &mRoot, int mLevel) override;
    QString ExtractFilename() override;
    int FileCount(const QString &mDir, const QString &mMask) override;
    IkzPathPtr FileDirUp(int mLevels) override;
    IkzSListPtr FileList(const QString &mDir, const QString &mMask, bool mRecursive = false) override;
    IkzSListPtr FileListFull(const QString &mDir, const QString &mMask, bool mRecursive = false) override;
    QList<TkzFileRecord> FileListData(const QString &mDir, const QString &mMask, bool mRecursive = false) override;
    IkzPathPtr FilesChangeExtension(const QString &mDir, const QString &mMask,
                                    const QString &mNewExtension) override;
    IkzPathPtr FolderDirUp(int mLevels) override;
    bool IsFileType(const QString &mFilename, const QString &mType) override;
    QString SearchForFile(const QString &mFilename, const QString &mExtension, const QString &mSubDir) override;
    QStringList Split(QChar mDelim = QLatin1Char('/')) override;
    IkzPathPtr RemoveExtension() override;
    IkzPathPtr UniqueDirName(const QString &mRoot, const QString &mDirName, const QString &mTemplate,
                             int mDigits) override;
    IkzPathPtr UniqueFileName(const QString &mFileName, const QString &mTemplate, int mDigits) override;

    // Not on the interface: callbacks over the files / folders directly in FPath.
    IkzPathPtr ForEachFile(const std::function<void(const QString &)> &mProc);
    IkzPathPtr ForEachDir(const std::function<void(const QString &)> &mProc);
    IkzPathPtr PathDelim(QChar mDelim);

    // The executable's own folder (no build-folder strip) and its full file name.
    static QString ExecutableDir();
    static QString ExecutableFile();
    // Tests: act as if the executable mExeName ran from mDir; an empty mDir restores the real one.
    static void SetProgramDirForTests(const QString &mDir, const QString &mExeName = QStringLiteral("Zentrive"));
    // mPath joined to mBase, each name matched ignoring A-Z case when the exact one is missing.
    static QString ResolveName(const QString &mBase, const QString &mPath);
    // Whether mName matches one mask ("*" and "?", A-Z case ignored, "*.*" matches every name).
    static bool MatchesMask(const QString &mName, const QString &mMask);

private:
    IkzPathPtr self() { return shared_from_this(); }
    QString FPath;
    QChar FPathDelimiter = QLatin1Char('/');
};

} // namespace kz
