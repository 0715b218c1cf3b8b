// The statistics office's municipality directory: the monthly archive's name and address, the
// fixed-width records of its text file, and the import of the districts and postal codes that
// regionroll's two host tables lack.
#pragma once

#include "Common/dbconn/kzconnection.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace regionroll {

inline constexpr const char *cDistrictsTable = "ct_p7_application_districts";
inline constexpr const char *cZipcodesTable = "ct_p7_application_zipcodes";
inline constexpr const char *cDistrictsDefs = "i_id;dt_stamp;s255_district;s10_districtcode;s10_landcode";
inline constexpr const char *cZipcodesDefs = "i_id;dt_stamp;s255_city;s10_zipcode;s10_districtcode;s10_landcode";
inline constexpr const char *cDirectoryMask = "GV100AD*.txt";

enum class TRecordKind { Other, District, Municipality };

struct TDirectoryRecord
{
    TRecordKind Kind = TRecordKind::Other;
    QString LandCode;     // 11-12
    QString DistrictCode; // 11-15
    QString Name;         // 23-72, trimmed
    QString ZipCode;      // 166-170, municipalities only
};

struct TImportCounts
{
    int Lines = 0;
    int Districts = 0;  // rows added
    int Zipcodes = 0;   // rows added
    int Skipped = 0;    // records of the two kinds not added (present, blank or not a number)
};

class TDirectory
{
public:
    TDirectory() = delete;
    // "GV100AD<dd><mm>.zip": last day and number of the month before mToday.
    static QString ArchiveName(const QDate &mToday);
    static QString ArchiveUrl(const QString &mRoot, const QString &mArchiveName);
    // One line, fields by 1-based character positions.
    static TDirectoryRecord ParseLine(const QString &mLine);
    // The lines of a directory file: BOM, else valid UTF-8, else Windows-1252. ForEachLine hands
    // each line to mLine (a buffer valid during the call) without keeping the whole text.
    static QStringList ReadLines(const QString &mFilename);
    static void ForEachLine(const QString &mFilename, const std::function<void(const QString &)> &mLine);
    // The newest file matching cDirectoryMask in mFolder; empty when none.
    static QString NewestTextFile(const QString &mFolder);
    // Adds every district and postal code whose id the tables lack, the first record of a code
    // winning, in one transaction on mDB (rolled back on failure). mProgress gets the lines done.
    static TImportCounts Import(const kz::TkzConnectionPtr &mDB, const QStringList &mLines,
                                const std::function<void(int)> &mProgress = {});
    static TImportCounts ImportFile(const kz::TkzConnectionPtr &mDB, const QString &mFilename,
                                    const std::function<void(int)> &mProgress = {});
    // A code read as a whole number (digits only after trimming); false otherwise.
    static bool CodeAsNumber(const QString &mCode, qint64 &mNumber);

private:
    using TLineSource = std::function<void(const std::function<void(const QString &)> &)>;
    static TImportCounts ImportFrom(const kz::TkzConnectionPtr &mDB, const TLineSource &mSource,
                                    const std::function<void(int)> &mProgress);
};

} // namespace regionroll
