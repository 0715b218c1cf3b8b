/*
 * Implements TkzPathComposer, which reads parts of a fixed input path and builds a separate output
 * string through chained calls. Most steps append to the output, while Folder, Fullname, Clear and
 * the folder cases of DirWithBackslash and DirWithoutBackslash replace it, so call order decides
 * the result; AsString falls back to the input when nothing was built. The static Extract helpers
 * split a path at its last "/" and, for the extension, at the last dot of the name; TkzPath uses
 * them as well.
 */
#include "Common/path/kzpathcomposer.h"

#include "Common/base/kzformat.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstr.h"

#include <QDir>

namespace kz {

namespace {

const QChar kSlash = QLatin1Char('/');

QString withoutTrailingSlash(QString mPath)
{
    // Keeps a lone "/" so the root never becomes empty.
    while (mPath.size() > 1 && mPath.endsWith(kSlash))
        mPath.chop(1);
    return mPath;
}

} // namespace

// The factory never forces a folder input; only a trailing "/" makes one.
IkzPathComposerPtr kzPathComposer(const QString &mPath) { return std::make_shared<TkzPathComposer>(mPath, false); }

// mIsDir only adds to the trailing-slash test; it cannot turn a "/"-ended input into a file input.
TkzPathComposer::TkzPathComposer(const QString &mInputPath, bool mIsDir)
    : FInputPath(mInputPath), FIsDir(mIsDir || mInputPath.endsWith(kSlash))
{
}

QString TkzPathComposer::ExtractFileDir(const QString &mPath)
{
    // "/a/b.txt" gives "/a", "b.txt" gives "", "/b" gives "/", and "a//b" gives "a".
    const qsizetype lSlash = mPath.lastIndexOf(kSlash);
    if (lSlash < 0)
        return QString();
    if (lSlash == 0)
        return QStringLiteral("/");
    return withoutTrailingSlash(mPath.left(lSlash));
}

// Without a "/" the index is -1, so the whole path is the name.
QString TkzPathComposer::ExtractFileName(const QString &mPath) { return mPath.mid(mPath.lastIndexOf(kSlash) + 1); }

QString TkzPathComposer::ExtractFileExt(const QString &mPath)
{
    const QString lName = ExtractFileName(mPath);
    // The last dot counts, so "a.tar.gz" gives ".gz", and a name starting with a dot, such as
    // ".cfg", is all extension.
    const qsizetype lDot = lName.lastIndexOf(QLatin1Char('.'));
    return lDot < 0 ? QString() : lName.mid(lDot);
}

QString TkzPathComposer::ExtractFileNameWithoutExt(const QString &mPath)
{
    const QString lName = ExtractFileName(mPath);
    return lName.left(lName.size() - ExtractFileExt(mPath).size());
}

QString TkzPathComposer::SimpleName(const QString &mPath)
{
    // The limit includes the dot: "x.txt" gives "x", but "x.jpeg" keeps its full name.
    return ExtractFileExt(mPath).size() <= 4 ? ExtractFileNameWithoutExt(mPath) : ExtractFileName(mPath);
}

IkzPathComposerPtr TkzPathComposer::Append(const QString &mValue)
{
    FOutputPath += mValue;
    return self();
}

IkzPathComposerPtr TkzPathComposer::Append(const QString &mValue, const QVariantList &mArgs)
{
    FOutputPath += Format(mValue, mArgs);
    return self();
}

IkzPathComposerPtr TkzPathComposer::AppendTimeStamp(TDateTime mDateTime, const QString &mTemplate)
{
    FOutputPath += TkzDateTime::FormatDateTime(mTemplate, mDateTime == 0 ? TkzDateTime::Now() : mDateTime);
    return self();
}

QString TkzPathComposer::AsString()
{
    if (FOutputPath.isEmpty())
        FOutputPath = FInputPath;
    return FOutputPath;
}

IkzPathComposerPtr TkzPathComposer::BackSlash()
{
    // Never doubles a slash; an empty output becomes "/".
    if (!FOutputPath.endsWith(kSlash))
        FOutputPath += kSlash;
    return self();
}

IkzPathComposerPtr TkzPathComposer::Clear()
{
    FOutputPath.clear();
    return self();
}

IkzPathComposerPtr TkzPathComposer::DirWithBackslash()
{
    // A folder input replaces the output with the input as is; a file input appends its folder
    // with one "/", or nothing for a bare name, and the root "/" is not doubled.
    if (FIsDir) {
        FOutputPath = FInputPath;
    } else {
        const QString lDir = ExtractFileDir(FInputPath);
        if (!lDir.isEmpty())
            FOutputPath += lDir.endsWith(kSlash) ? lDir : lDir + kSlash;
    }
    return self();
}

IkzPathComposerPtr TkzPathComposer::DirWithoutBackslash()
{
    if (FIsDir)
        FOutputPath = withoutTrailingSlash(FInputPath);
    else
        FOutputPath += ExtractFileDir(FInputPath);
    return self();
}

IkzPathComposerPtr TkzPathComposer::Ext(const QString &mExt)
{
    // With a non-empty mExt, trailing dots of the output go first, so "a." plus "txt" gives
    // "a.txt".
    if (mExt.isEmpty() && !FIsDir) {
        FOutputPath += ExtractFileExt(FInputPath);
    } else {
        while (FOutputPath.endsWith(QLatin1Char('.')))
            FOutputPath.chop(1);
        FOutputPath += QLatin1Char('.') + mExt;
    }
    return self();
}

IkzPathComposerPtr TkzPathComposer::FilenameWithoutExt()
{
    FOutputPath += ExtractFileNameWithoutExt(FInputPath);
    return self();
}

IkzPathComposerPtr TkzPathComposer::Folder()
{
    FOutputPath = FIsDir ? withoutTrailingSlash(FInputPath) : ExtractFileDir(FInputPath);
    return self();
}

IkzPathComposerPtr TkzPathComposer::ForceDir()
{
    // mkpath also succeeds on an existing folder, so no warning follows then.
    if (!QDir().mkpath(FOutputPath))
        TkzLog::SendWarning(QStringLiteral("Der Ordner \"%1\" konnte nicht angelegt werden.").arg(FOutputPath));
    return self();
}

IkzPathComposerPtr TkzPathComposer::Fullname(bool mIncludeBackslash)
{
    // Replaces the output; mIncludeBackslash false drops trailing slashes, true leaves exactly
    // one.
    FOutputPath = withoutTrailingSlash(FInputPath);
    if (mIncludeBackslash && !FOutputPath.endsWith(kSlash))
        FOutputPath += kSlash;
    return self();
}

IkzPathComposerPtr TkzPathComposer::Replace(const QString &mValue)
{
    if (mValue.isEmpty())
        return self();
    qsizetype lPos = kzIndexOfAZ(FOutputPath, mValue, 0, true);
    while (lPos >= 0) {
        FOutputPath.remove(lPos, mValue.size());
        // The search resumes at the removal point because the text after it has moved up:
        // "tmp_TMP_x" without "tmp" gives "__x".
        lPos = kzIndexOfAZ(FOutputPath, mValue, lPos, true);
    }
    return self();
}

IkzPathComposerPtr TkzPathComposer::SimpleFilename()
{
    FOutputPath += SimpleName(FInputPath);
    return self();
}

IkzPathComposerPtr TkzPathComposer::TrimLeft(int mCharCount)
{
    // Negative counts act as 0; a count beyond the length empties the output.
    FOutputPath.remove(0, qMax(0, mCharCount));
    return self();
}

IkzPathComposerPtr TkzPathComposer::TrimRight(int mCharCount)
{
    FOutputPath.chop(qMax(0, mCharCount));
    return self();
}

} // namespace kz
