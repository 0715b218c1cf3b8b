// Text files with named regions: a start line "{$REGION '<caption>'}" and an end line
// "{$ENDREGION}", both matched as whole lines. C++ sources carry the markers on comment lines
// ("// " before the marker); the marker prefix says which form a file uses.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kz {
class IkzSList;
using IkzSListPtr = std::shared_ptr<IkzSList>;
class IkzDataset;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
} // namespace kz

namespace zentrive {

class IkzRegionFile;
using IkzRegionFilePtr = std::shared_ptr<IkzRegionFile>;

// The marker prefix of C++ sources.
inline constexpr const char *cCppMarkerPrefix = "// ";

class ZENTRIVE_API IkzRegionFile
{
public:
    virtual ~IkzRegionFile() = default;
    // The live list of lines.
    virtual kz::IkzSListPtr AsSList() = 0;
    // The region's lines with both markers; empty when a marker is missing.
    virtual kz::IkzSListPtr GetRegion(const QString &mCaption) = 0;
    // The region's lines without the markers; empty when the region is missing.
    virtual kz::IkzSListPtr GetRegionContent(const QString &mCaption) = 0;
    // One record per content line matching mPattern, fields "0", "1", ... (s255) per group;
    // none when no line matches.
    virtual kz::IkzDatasetPtr RegionToDataset(const QString &mRegion, const QString &mPattern) = 0;
    // Does nothing.
    virtual void DatasetToRegion(const QString &mRegion, const QString &mFormat, const kz::IkzDatasetPtr &mDataset) = 0;
    // New lines starting with their own start marker replace the whole region, other lines
    // its content; a missing region changes nothing.
    virtual IkzRegionFilePtr ReplaceRegion(const QString &mCaption, const QStringList &mLines) = 0;
    // Writes the lines to mFilename, or to the own file when it is empty.
    virtual IkzRegionFilePtr SaveToFile(const QString &mFilename = QString()) = 0;
    virtual QString Filename() const = 0;
    // The start and end line of a region in this file.
    virtual QString StartMarker(const QString &mCaption) const = 0;
    virtual QString EndMarker() const = 0;
};

// Loads the file (a missing file raises). Without a prefix, C++ sources (.cpp, .h) get "// ".
ZENTRIVE_API IkzRegionFilePtr kzRegionFile(const QString &mFilename);
ZENTRIVE_API IkzRegionFilePtr kzRegionFile(const QString &mFilename, const QString &mMarkerPrefix);

// The lines of a text file and the line end it uses ("\r\n" when it has one, else "\n");
// a missing file raises.
ZENTRIVE_API QStringList kzReadTextLines(const QString &mFilename, QString *mLineEnd = nullptr);
// Writes the lines, each ended by mLineEnd.
ZENTRIVE_API void kzWriteTextLines(const QString &mFilename, const QStringList &mLines,
                                   const QString &mLineEnd = QStringLiteral("\n"));

// The text between the quotes of a C++ string literal that reads as mText: backslashes and
// quotes escaped, control characters written as octal escapes.
ZENTRIVE_API QString kzCppStringText(const QString &mText);

// Regions over a list of lines (0-based indexes of the marker lines, -1 when missing).
ZENTRIVE_API void kzFindRegion(const QStringList &mLines, const QString &mStart, const QString &mEnd, int &mFirst,
                               int &mLast);

// The next free id of a per-group category or module region: from the last content line
// upwards, the first line matching mPattern (its group "id") gives its id + 1; 0 without one.
ZENTRIVE_API int kzNextFreeID(const QStringList &mRegionContent, const QString &mPattern);

} // namespace zentrive
