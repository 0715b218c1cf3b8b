// Builds a new path out of the parts of one given path (folder, file name, extension)
// plus appended texts and time stamps. Paths use "/".
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace kz {

class IkzPathComposer;
using IkzPathComposerPtr = std::shared_ptr<IkzPathComposer>;

class ZT_COMMON_EXPORT IkzPathComposer
{
public:
    virtual ~IkzPathComposer() = default;
    virtual IkzPathComposerPtr Append(const QString &mValue) = 0;
    // Appends Format(mValue, mArgs) (Common/base/kzformat.h).
    virtual IkzPathComposerPtr Append(const QString &mValue, const QVariantList &mArgs) = 0;
    // mDateTime 0 means now; mTemplate is a date-time pattern of TkzDateTime::FormatDateTime ("yyyymmdd_hhnnss").
    virtual IkzPathComposerPtr AppendTimeStamp(TDateTime mDateTime, const QString &mTemplate) = 0;
    // The output; an empty output first becomes the input.
    virtual QString AsString() = 0;
    virtual IkzPathComposerPtr BackSlash() = 0;
    virtual IkzPathComposerPtr Clear() = 0;
    virtual IkzPathComposerPtr DirWithBackslash() = 0;
    virtual IkzPathComposerPtr DirWithoutBackslash() = 0;
    // mExt without dot; empty on a file input appends the input's own extension.
    virtual IkzPathComposerPtr Ext(const QString &mExt) = 0;
    virtual IkzPathComposerPtr FilenameWithoutExt() = 0;
    virtual IkzPathComposerPtr Folder() = 0;
    // Creates the output folder with its parents; a failure is logged as a warning.
    virtual IkzPathComposerPtr ForceDir() = 0;
    virtual IkzPathComposerPtr Fullname(bool mIncludeBackslash) = 0;
    // Removes every occurrence of mValue, ignoring A-Z case.
    virtual IkzPathComposerPtr Replace(const QString &mValue) = 0;
    // The name without an extension of at most four characters (dot included), else the whole name.
    virtual IkzPathComposerPtr SimpleFilename() = 0;
    // Remove mCharCount characters from the start / the end of the output.
    virtual IkzPathComposerPtr TrimLeft(int mCharCount) = 0;
    virtual IkzPathComposerPtr TrimRight(int mCharCount) = 0;
};

// A composer on mPath; a trailing "/" makes it a folder input.
IkzPathComposerPtr kzPathComposer(const QString &mPath);

class ZT_COMMON_EXPORT TkzPathComposer : public IkzPathComposer, public std::enable_shared_from_this<TkzPathComposer>
{
public:
    TkzPathComposer(const QString &mInputPath, bool mIsDir);

    IkzPathComposerPtr Append(const QString &mValue) override;
    IkzPathComposerPtr Append(const QString &mValue, const QVariantList &mArgs) override;
    IkzPathComposerPtr AppendTimeStamp(TDateTime mDateTime, const QString &mTemplate) override;
    QString AsString() override;
    IkzPathComposerPtr BackSlash() override;
    IkzPathComposerPtr Clear() override;
    IkzPathComposerPtr DirWithBackslash() override;
    IkzPathComposerPtr DirWithoutBackslash() override;
    IkzPathComposerPtr Ext(const QString &mExt) override;
    IkzPathComposerPtr FilenameWithoutExt() override;
    IkzPathComposerPtr Folder() override;
    IkzPathComposerPtr ForceDir() override;
    IkzPathComposerPtr Fullname(bool mIncludeBackslash) override;
    IkzPathComposerPtr Replace(const QString &mValue) override;
    IkzPathComposerPtr SimpleFilename() override;
    IkzPathComposerPtr TrimLeft(int mCharCount) override;
    IkzPathComposerPtr TrimRight(int mCharCount) override;

    // The parts of a path: folder without trailing "/", name, name without extension,
    // extension with its dot (empty when none), and the simple name.
    static QString ExtractFileDir(const QString &mPath);
    static QString ExtractFileName(const QString &mPath);
    static QString ExtractFileNameWithoutExt(const QString &mPath);
    static QString ExtractFileExt(const QString &mPath);
    static QString SimpleName(const QString &mPath);

private:
    IkzPathComposerPtr self() { return shared_from_this(); }
    QString FInputPath;
    bool FIsDir;
    QString FOutputPath;
};

} // namespace kz
