/*
 * Implements TkzPath: a mutable path value (FPath) whose chained methods edit it and return the
 * same object, plus static and stateless helpers that find the program folder and list, count,
 * delete and rename files directly in or below a folder. Listings go through one chain: masksOf
 * splits the ";"-mask list, entriesOf reads one folder in case-insensitive name order, matching
 * keeps the entries per mask through MatchesMask, and collectFiles or listDirs walk into
 * subfolders. The only shared state is the test override of the program folder, guarded by
 * gProgramMutex. Failed deletions and renames are logged as warnings, not raised; SearchForFile
 * raises when it finds nothing.
 */
#include "Common/path/kzpath.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpathcomposer.h"
#include "Common/strings/kzstr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace kz {

namespace {

const QChar kSlash = QLatin1Char('/');

// Guards gTestDir and gTestExeName, which SetProgramDirForTests writes and ExecutableFile reads,
// so an override and a read never interleave.
QMutex gProgramMutex;
// Empty means no override; stored without a trailing "/".
QString gTestDir;
QString gTestExeName;

QString withSlash(const QString &mPath) { return mPath.endsWith(kSlash) ? mPath : mPath + kSlash; }

QString withoutSlash(QString mPath)
{
    // Stops at one character so "/" stays the root instead of becoming empty; "a//" becomes "a".
    while (mPath.size() > 1 && mPath.endsWith(kSlash))
        mPath.chop(1);
    return mPath;
}

// The platform's path combination: an absolute second part stands alone.
QString combine(const QString &mBase, const QString &mName)
{
    if (mName.isEmpty())
        return mBase;
    if (QDir::isAbsolutePath(mName) || mBase.isEmpty())
        return mName;
    // combine("/a", "b") and combine("/a/", "b") both give "/a/b"; combine("/a", "/c") gives "/c".
    return withSlash(mBase) + mName;
}

// The empty path counts as root too, so the folder-up walks stop on relative paths that have run
// out of parts.
bool isRoot(const QString &mPath) { return mPath.isEmpty() || mPath == QLatin1String("/"); }

// The masks of a ";"-list that are bare name patterns; others are refused with a warning.
QStringList masksOf(const QString &mMask)
{
    QStringList lMasks;
    for (const QString &lMask : mMask.split(QLatin1Char(';'))) {
        // Empty parts, as in "*.txt;;*.log" or a trailing ";", are skipped.
        if (lMask.isEmpty())
            continue;
        // A mask with a separator or ".." is dropped, so matching only ever compares bare names
        // inside mDir.
        if (lMask.contains(kSlash) || lMask.contains(QLatin1Char('\\')) || lMask.contains(QLatin1String(".."))) {
            TkzLog::SendWarning(
                QStringLiteral("Die Dateimaske \"%1\" wird abgelehnt: nur Namensmuster ohne Ordner sind erlaubt.")
                    .arg(lMask));
            continue;
        }
        lMasks.append(lMask);
    }
    return lMasks;
}

// Entries directly in mDir in name order (never "." or "..").
QFileInfoList entriesOf(const QString &mDir)
{
    // An empty or missing folder gives an empty list rather than the entries of the current
    // folder.
    if (mDir.isEmpty())
        return {};
    QDir lDir(mDir);
    if (!lDir.exists())
        return {};
    // Hidden and system entries and folders are included, and the sort ignores case, so "B" comes
    // after "a".
    return lDir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                              QDir::Name | QDir::IgnoreCase);
}

// Mask after mask, the entries that match; a name that matches two masks comes twice.
QFileInfoList matching(const QString &mDir, const QString &mMask)
{
    QFileInfoList lResult;
    const QStringList lMasks = masksOf(mMask);
    // No usable mask means nothing matches; the folder is then not read at all.
    if (lMasks.isEmpty())
        return lResult;
    const QFileInfoList lEntries = entriesOf(mDir);
    // Masks on the outside: for "*.log;a*" the .log entries come first in name order, then the
    // a-entries, and "abc.log" appears in both.
    for (const QString &lMask : lMasks)
        for (const QFileInfo &lInfo : lEntries)
            if (TkzPath::MatchesMask(lInfo.fileName(), lMask))
                lResult.append(lInfo);
    return lResult;
}

// A symbolic link to a folder is not a folder here, so recursion and deletion never pass through
// it.
bool isFolder(const QFileInfo &mInfo) { return mInfo.isDir() && !mInfo.isSymLink(); }

void collectFiles(const QString &mDir, const QString &mMask, bool mRecursive, QList<QFileInfo> &mFiles)
{
    // Matching folders are dropped here, but symbolic links to files are kept.
    for (const QFileInfo &lInfo : matching(mDir, mMask))
        if (!lInfo.isDir())
            mFiles.append(lInfo);
    if (!mRecursive)
        return;
    // Subfolders are walked in name order after this folder's own files, whether or not their
    // names match the mask.
    for (const QFileInfo &lInfo : entriesOf(mDir))
        if (isFolder(lInfo))
            collectFiles(lInfo.filePath(), mMask, true, mFiles);
}

QString counterText(int mCounter, const QString &mTemplate, int mDigits)
{
    // With mDigits 3 and template "_%s", counter 7 becomes "007" and then "_007"; a number longer
    // than mDigits is not cut.
    QString lText = QString::number(mCounter);
    if (mDigits > 0)
        lText = lText.rightJustified(mDigits, QLatin1Char('0'));
    return Format(mTemplate, {lText});
}

// mLevel counts extra levels below mRoot: 0 lists only the direct subfolders, 1 adds their
// subfolders, and so on.
void listDirs(const QString &mRoot, int mLevel, bool mFull, const IkzSListPtr &mList)
{
    for (const QFileInfo &lInfo : entriesOf(mRoot)) {
        if (!lInfo.isDir())
            continue;
        const QString lFull = combine(mRoot, lInfo.fileName());
        mList->Add(mFull ? lFull : lInfo.fileName());
        // A linked folder is listed but not entered, so a link loop does not recurse.
        if (mLevel > 0 && !lInfo.isSymLink())
            listDirs(lFull, mLevel - 1, mFull, mList);
    }
}

} // namespace

// An absolute filename stands alone; an empty folder gives just the filename.
QString TkzFileRecord::fullname() const { return combine(folder, filename); }

TDateTime TkzFileRecord::datetime() const { return timestamp; }

// Chained calls rely on self(), so a TkzPath must be owned by a std::shared_ptr as made here.
IkzPathPtr kzPath(const QString &mPath) { return std::make_shared<TkzPath>(mPath); }

TkzPath::TkzPath(const QString &mPath) : FPath(mPath) {}

QString TkzPath::ExecutableFile()
{
    {
        // The test override wins over the real executable; the lock is released before the Qt
        // calls.
        QMutexLocker lLock(&gProgramMutex);
        if (!gTestDir.isEmpty())
            return withSlash(gTestDir) + gTestExeName;
    }
    // Without a QCoreApplication the link /proc/self/exe gives the running file.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString TkzPath::ExecutableDir() { return TkzPathComposer::ExtractFileDir(ExecutableFile()); }

void TkzPath::SetProgramDirForTests(const QString &mDir, const QString &mExeName)
{
    QMutexLocker lLock(&gProgramMutex);
    // Trailing slashes are dropped so ExecutableFile can add exactly one.
    gTestDir = withoutSlash(mDir);
    gTestExeName = mExeName;
}

// Walks mPath part by part from mBase: a part that exists as spelled is kept, otherwise the first
// entry of the current folder equal to it ignoring A-Z case replaces it, and if none matches the
// part is kept as given. For base "/app" and "Data/x.INI" with "/app/data/x.ini" on disk, the
// result is "/app/data/x.ini".
QString TkzPath::ResolveName(const QString &mBase, const QString &mPath)
{
    if (mPath.isEmpty())
        return mBase;
    if (QDir::isAbsolutePath(mPath))
        return mPath;
    QString lCurrent = withoutSlash(mBase);
    const QStringList lParts = mPath.split(kSlash);
    for (qsizetype i = 0; i < lParts.size(); ++i) {
        const QString &lPart = lParts.at(i);
        QString lName = lPart;
        // ".", ".." and empty parts are never looked up; they are joined as written.
        if (!lPart.isEmpty() && lPart != QLatin1String(".") && lPart != QLatin1String("..") &&
            !QFileInfo::exists(combine(lCurrent, lPart))) {
            for (const QString &lEntry :
                 QDir(lCurrent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                if (kzSameTextAZ(lEntry, lPart)) {
                    lName = lEntry;
                    break;
                }
            }
        }
        // An empty part only makes sure of a slash, so "a//b" joins as "a/b" and a trailing "/"
        // stays.
        lCurrent = lPart.isEmpty() ? withSlash(lCurrent) : combine(lCurrent, lName);
    }
    return lCurrent;
}

bool TkzPath::MatchesMask(const QString &mName, const QString &mMask)
{
    // The two catch-all masks short-cut, so "*.*" also matches names without a dot.
    if (mMask == QLatin1String("*.*") || mMask == QLatin1String("*"))
        return true;
    // Iterative wildcard match with back-tracking to the last "*".
    qsizetype n = 0, m = 0, lStar = -1, lMark = 0;
    while (n < mName.size()) {
        // "?" takes exactly one character; other characters compare after kzLowerAZ.
        if (m < mMask.size() && (mMask.at(m) == QLatin1Char('?') || kzLowerAZ(mMask.at(m)) == kzLowerAZ(mName.at(n)))) {
            ++n;
            ++m;
        } else if (m < mMask.size() && mMask.at(m) == QLatin1Char('*')) {
            lStar = m++;
            lMark = n;
        } else if (lStar >= 0) {
            m = lStar + 1;
            n = ++lMark;
        } else {
            // A mismatch before any "*" fails at once.
            return false;
        }
    }
    // Trailing "*"s match the empty rest, so "ab*" matches "ab".
    while (m < mMask.size() && mMask.at(m) == QLatin1Char('*'))
        ++m;
    return m == mMask.size();
}

QString TkzPath::AppDir(bool mAppendSlash)
{
    QString lDir = ExecutableDir();
    // Removes "/Win32/Debug" or "/Win32/Release", found ignoring A-Z case, so "/x/Win32/Release"
    // gives "/x".
    for (const QLatin1String lBuildFolder : {QLatin1String("/Win32/Debug"), QLatin1String("/Win32/Release")}) {
        const qsizetype lPos = kzIndexOfAZ(lDir, lBuildFolder, 0, true);
        if (lPos >= 0)
            lDir.remove(lPos, lBuildFolder.size());
    }
    lDir = withoutSlash(lDir);
    return mAppendSlash ? withSlash(lDir) : lDir;
}

QString TkzPath::AppDir(const QString &mDirFilename, bool mAppendSlash)
{
    // ResolveName keeps an absolute mDirFilename as it is and fixes the case of relative parts.
    const QString lPath = ResolveName(AppDir(false), mDirFilename);
    return mAppendSlash ? withSlash(lPath) : lPath;
}

QString TkzPath::AppDirWithFilename(const QString &mFilename) { return ResolveName(AppDir(false), mFilename); }

QString TkzPath::AppIniFilename()
{
    const QString lExe = ExecutableFile();
    const QString lExt = TkzPathComposer::ExtractFileExt(lExe);
    // Cuts the extension with its dot, so both "/opt/prog" and "/opt/prog.exe" give
    // "/opt/prog.ini".
    return lExe.left(lExe.size() - lExt.size()) + QStringLiteral(".ini");
}

QString TkzPath::AsString() { return FPath; }

IkzPathPtr TkzPath::Concat(const QString &mPath)
{
    // Inserts one "/" unless FPath already ends with one; an empty FPath becomes "/" followed by
    // mPath.
    FPath = withSlash(FPath) + mPath;
    return self();
}

int TkzPath::DeleteAllFiles(const QString &mDir, const QString &mMask)
{
    int lCount = 0;
    // Only entries directly in mDir; the result counts only successful removals. A failed removal
    // is warned about only if the entry still exists or is a dangling link, so a file that
    // vanished meanwhile stays silent.
    for (const QFileInfo &lInfo : matching(mDir, mMask)) {
        if (isFolder(lInfo))
            continue; // folders are never deleted here
        // QFile::remove unlinks a symbolic link itself, never its target.
        if (QFile::remove(lInfo.filePath()))
            ++lCount;
        else if (lInfo.exists() || lInfo.isSymLink())
            TkzLog::SendWarning(QStringLiteral("Die Datei \"%1\" konnte nicht gelöscht werden.").arg(lInfo.filePath()));
    }
    return lCount;
}

bool TkzPath::DeleteDirIfEmpty(const QString &mPath)
{
    // FileCount counts folders and hidden entries too, because matching does not filter them, so
    // only a folder with no entries at all is removed.
    if (FileCount(mPath, QStringLiteral("*.*")) != 0)
        return false;
    if (QDir().rmdir(mPath))
        return true;
    // A missing folder fails silently; only an existing one that could not be removed is warned
    // about.
    if (QFileInfo(mPath).isDir())
        TkzLog::SendWarning(QStringLiteral("Der Ordner \"%1\" konnte nicht gelöscht werden.").arg(mPath));
    return false;
}

QStringList TkzPath::DirListConcat()
{
    QStringList lResult;
    const QStringList lParts = FPath.split(kSlash);
    // For "/a/b" the parts are "", "a", "b" and the result "/", "/a", "/a/b"; for "a/b" it is "a",
    // "a/b".
    for (qsizetype i = 0; i < lParts.size(); ++i) {
        if (i == 0)
            lResult.append(lParts.at(0).isEmpty() && FPath.startsWith(kSlash) ? QStringLiteral("/") : lParts.at(0));
        else
            lResult.append(withSlash(lResult.last()) + lParts.at(i));
    }
    return lResult;
}

// Only the direct subfolder names, without their path.
IkzSListPtr TkzPath::DirList(const QString &mRoot) { return DirListRecurse(mRoot, 0); }

IkzSListPtr TkzPath::DirListRecurse(const QString &mRoot, int mLevel)
{
    IkzSListPtr lList = kzSList();
    listDirs(mRoot, mLevel, false, lList);
    return lList;
}

IkzSListPtr TkzPath::DirListFull(const QString &mRoot) { return DirListFullRecurse(mRoot, 0); }

IkzSListPtr TkzPath::DirListFullRecurse(const QString &mRoot, int mLevel)
{
    IkzSListPtr lList = kzSList();
    listDirs(mRoot, mLevel, true, lList);
    return lList;
}

QString TkzPath::ExtractFilename() { return TkzPathComposer::ExtractFileNameWithoutExt(FPath); }

// Counts folders as well as files, and an entry matching two masks twice.
int TkzPath::FileCount(const QString &mDir, const QString &mMask) { return int(matching(mDir, mMask).size()); }

// Keeps the file name and drops mLevels folders above it: "/a/b/c/f.txt" with 2 gives "/a/f.txt".
// The walk stops at the root, so "/a/f.txt" with 5 gives "/f.txt", and a relative "a/f.txt" with 1
// gives "f.txt".
IkzPathPtr TkzPath::FileDirUp(int mLevels)
{
    const QString lName = TkzPathComposer::ExtractFileName(FPath);
    const bool lAbsolute = FPath.startsWith(kSlash);
    QString lFolder = FPath.left(FPath.size() - lName.size());
    for (int i = 0; i < mLevels; ++i) {
        while (lFolder.endsWith(kSlash))
            lFolder.chop(1);
        if (isRoot(lFolder))
            break;
        lFolder = lFolder.left(qMax<qsizetype>(0, lFolder.lastIndexOf(kSlash)));
    }
    while (lFolder.endsWith(kSlash))
        lFolder.chop(1);
    // lAbsolute keeps the leading "/" once the folder has been emptied.
    FPath = (lFolder.isEmpty() && !lAbsolute) ? lName : lFolder + kSlash + lName;
    return self();
}

IkzSListPtr TkzPath::FileList(const QString &mDir, const QString &mMask, bool mRecursive)
{
    QList<QFileInfo> lFiles;
    // Names only, so files from different subfolders can repeat in a recursive list.
    collectFiles(mDir, mMask, mRecursive, lFiles);
    IkzSListPtr lList = kzSList();
    for (const QFileInfo &lInfo : lFiles)
        lList->Add(lInfo.fileName());
    return lList;
}

IkzSListPtr TkzPath::FileListFull(const QString &mDir, const QString &mMask, bool mRecursive)
{
    QList<QFileInfo> lFiles;
    collectFiles(mDir, mMask, mRecursive, lFiles);
    IkzSListPtr lList = kzSList();
    for (const QFileInfo &lInfo : lFiles)
        lList->Add(mRecursive ? lInfo.filePath() : combine(mDir, lInfo.fileName()));
    return lList;
}

QList<TkzFileRecord> TkzPath::FileListData(const QString &mDir, const QString &mMask, bool mRecursive)
{
    QList<QFileInfo> lFiles;
    collectFiles(mDir, mMask, mRecursive, lFiles);
    QList<TkzFileRecord> lRecords;
    for (const QFileInfo &lInfo : lFiles) {
        TkzFileRecord lRecord;
        lRecord.filename = lInfo.fileName();
        // folder follows the same rule: mDir as given, or each file's own folder when recursive.
        lRecord.folder = mRecursive ? lInfo.path() : mDir;
        lRecord.filesize = lInfo.size();
        lRecord.timestamp = TkzDateTime::FromQDateTime(lInfo.lastModified());
        lRecords.append(lRecord);
    }
    return lRecords;
}

IkzPathPtr TkzPath::FilesChangeExtension(const QString &mDir, const QString &mMask, const QString &mNewExtension)
{
    // Non-recursive: only files directly in mDir are renamed.
    const IkzSListPtr lFiles = FileList(mDir, mMask);
    for (const QString &lName : lFiles->AsArray()) {
        const QString lOld = combine(mDir, lName);
        // The dot is optional: "log" and ".log" both turn "a.txt" into "a.log"; an empty extension
        // gives "a".
        const QString lExt = mNewExtension.isEmpty() || mNewExtension.startsWith(QLatin1Char('.'))
                                 ? mNewExtension
                                 : QLatin1Char('.') + mNewExtension;
        const QString lNew = combine(mDir, TkzPathComposer::ExtractFileNameWithoutExt(lName) + lExt);
        // Names already carrying the new extension are skipped; a failed rename, such as onto an
        // existing name, only logs a warning.
        if (lOld != lNew && !QFile::rename(lOld, lNew))
            TkzLog::SendWarning(QStringLiteral("Die Datei \"%1\" konnte nicht in \"%2\" umbenannt werden.").arg(lOld, lNew));
    }
    return self();
}

IkzPathPtr TkzPath::FolderDirUp(int mLevels)
{
    // Drops mLevels trailing folder names: "/a/b/c" with 2 gives "/a", "/a" with 1 gives "/", and
    // a relative "a" with 1 gives the empty path, which stops further steps.
    QString lFolder = withoutSlash(FPath);
    for (int i = 0; i < mLevels; ++i) {
        if (isRoot(lFolder))
            break;
        const qsizetype lSlash = lFolder.lastIndexOf(kSlash);
        lFolder = lSlash == 0 ? QStringLiteral("/") : lFolder.left(qMax<qsizetype>(0, lSlash));
    }
    FPath = lFolder;
    return self();
}

bool TkzPath::IsFileType(const QString &mFilename, const QString &mType)
{
    // Extension without its dot; split keeps empty parts, so a type list such as "txt;" also
    // accepts names with no extension.
    const QString lExt = TkzPathComposer::ExtractFileExt(mFilename).mid(1);
    for (const QString &lType : mType.split(QLatin1Char(';')))
        if (kzSameTextAZ(lExt, lType))
            return true;
    return false;
}

QString TkzPath::SearchForFile(const QString &mFilename, const QString &mExtension, const QString &mSubDir)
{
    // Only an absolute name is taken as given; the current folder is never searched.
    if (QDir::isAbsolutePath(mFilename) && QFileInfo::exists(mFilename))
        return mFilename;
    QString lName = mFilename;
    // Adds mExtension unless the name already ends with it, ignoring A-Z case: "city" gives
    // "city.map", while "city.MAP" stays.
    if (!kzSameTextAZ(TkzPathComposer::ExtractFileExt(lName), mExtension))
        lName += mExtension;
    // Search order: the executable folder, then mSubDir below it; both look-ups go through
    // ResolveName, so case differences in names are tolerated.
    const QString lDir = ExecutableDir();
    const QString lInDir = ResolveName(lDir, lName);
    if (QFileInfo::exists(lInDir))
        return lInDir;
    const QString lInSubDir = ResolveName(lDir, combine(mSubDir, lName));
    if (!mSubDir.isEmpty() && QFileInfo::exists(lInSubDir))
        return lInSubDir;
    // Reached only when neither place holds the file.
    kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + lName);
}

QStringList TkzPath::Split(QChar mDelim) { return FPath.split(mDelim); }

IkzPathPtr TkzPath::RemoveExtension()
{
    // A trailing dot left after the chop is removed too: "report.txt" gives "report".
    FPath.chop(TkzPathComposer::ExtractFileExt(FPath).size());
    while (FPath.endsWith(QLatin1Char('.')))
        FPath.chop(1);
    return self();
}

IkzPathPtr TkzPath::UniqueDirName(const QString &mRoot, const QString &mDirName, const QString &mTemplate, int mDigits)
{
    // The plain name is tried first; the counter starts at 1 only if it exists: "out", then
    // "out_1" with template "_%s" and mDigits 0.
    FPath = withSlash(mRoot) + mDirName;
    for (int lCounter = 1; QFileInfo::exists(FPath); ++lCounter)
        FPath = withSlash(mRoot) + mDirName + counterText(lCounter, mTemplate, mDigits);
    return self();
}

IkzPathPtr TkzPath::UniqueFileName(const QString &mFileName, const QString &mTemplate, int mDigits)
{
    FPath = mFileName;
    // With a folder the output is rebuilt as folder, "/" and name; without one it starts from the
    // bare name. The counter goes before the extension: "/d/a.txt" with "_%s" and 2 gives
    // "/d/a_01.txt".
    const bool lHasFolder = mFileName.contains(kSlash);
    for (int lCounter = 1; QFileInfo::exists(FPath); ++lCounter)
        FPath = (lHasFolder ? kzPathComposer(mFileName)->Folder()->BackSlash() : kzPathComposer(mFileName))
                    ->FilenameWithoutExt()
                    ->Append(counterText(lCounter, mTemplate, mDigits))
                    ->Ext(QString())
                    ->AsString();
    return self();
}

IkzPathPtr TkzPath::ForEachFile(const std::function<void(const QString &)> &mProc)
{
    // Only entries directly in FPath; links to folders count as folders and are skipped.
    for (const QFileInfo &lInfo : entriesOf(FPath))
        if (!lInfo.isDir())
            mProc(lInfo.filePath());
    return self();
}

IkzPathPtr TkzPath::ForEachDir(const std::function<void(const QString &)> &mProc)
{
    // Symbolic links to folders are included here.
    for (const QFileInfo &lInfo : entriesOf(FPath))
        if (lInfo.isDir())
            mProc(lInfo.filePath());
    return self();
}

IkzPathPtr TkzPath::PathDelim(QChar mDelim)
{
    FPathDelimiter = mDelim;
    return self();
}

} // namespace kz
