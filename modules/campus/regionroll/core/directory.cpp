/*
 * Parses the statistics office's municipality directory and imports it. ForEachLine decodes the
 * file into lines, and ParseLine cuts each line into a record by fixed character positions.
 * ImportFrom adds the districts and postal codes whose ids the two tables lack; Import and
 * ImportFile only supply the lines, from a list or from a file. ArchiveName and ArchiveUrl build
 * where the monthly archive is found, and NewestTextFile picks a local file.
 */
#include "modules/campus/regionroll/core/directory.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/encode/kztextfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace regionroll {

namespace {
QString field(const QString &mLine, int mPos, int mLength)
{
    // Positions are 1-based, so field(l, 11, 5) is characters 11 to 15; mid truncates at the end
    // of the line, so a short line gives a shorter or empty field instead of failing.
    return mLine.mid(mPos - 1, mLength);
}

// One byte of Windows-1252 (0x80-0x9F hold the letters and signs Latin-1 lacks).
QChar cp1252(uchar mByte)
{
    static const char16_t cHigh[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                       0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    // Bytes below 0x80 and from 0xA0 up map to the code point of the same value, as in Latin-1;
    // only the 32 bytes in between take their character from the table.
    return mByte >= 0x80 && mByte < 0xA0 ? QChar(cHigh[mByte - 0x80]) : QChar(mByte);
}

bool allDigits(const QString &mText)
{
    // Empty text is not a number, and only ASCII digits count, so signs, spaces and other digit
    // characters fail.
    if (mText.isEmpty())
        return false;
    for (const QChar c : mText)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QSet<qint64> existingIds(QSqlDatabase &mDB, const QString &mTable)
{
    QSet<qint64> lIds;
    QSqlQuery q(mDB);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT id FROM \"%1\"").arg(mTable)))
        kz::kzRaise(QStringLiteral("Fehler beim Lesen von %1: %2").arg(mTable, q.lastError().text()));
    while (q.next())
        lIds.insert(q.value(0).toLongLong());
    return lIds;
}

void prepare(QSqlQuery &mQuery, const QString &mSql)
{
    if (!mQuery.prepare(mSql))
        kz::kzRaise(QStringLiteral("Fehler beim Vorbereiten des Imports: ") + mQuery.lastError().text());
}

void execRow(QSqlQuery &mQuery, const QVariantList &mValues)
{
    // Values bind to the ? placeholders by position, so their order must match the column list of
    // the prepared INSERT.
    for (int i = 0; i < mValues.size(); ++i)
        mQuery.bindValue(i, mValues.at(i));
    if (!mQuery.exec())
        kz::kzRaise(QStringLiteral("Fehler beim Schreiben des Verzeichnisses: ") + mQuery.lastError().text());
}
} // namespace

QString TDirectory::ArchiveName(const QDate &mToday)
{
    // Only the year and month of the previous month are used, so addMonths clamping the day does
    // not matter; in January the previous month is December of the year before, giving
    // GV100AD3112.zip.
    const QDate lPrevious = mToday.addMonths(-1);
    const QDate lLast(lPrevious.year(), lPrevious.month(), lPrevious.daysInMonth());
    return QStringLiteral("GV100AD%1%2.zip")
        .arg(lLast.day(), 2, 10, QLatin1Char('0'))
        .arg(lLast.month(), 2, 10, QLatin1Char('0'));
}

QString TDirectory::ArchiveUrl(const QString &mRoot, const QString &mArchiveName)
{
    QString lRoot = mRoot;
    // Trailing slashes are removed so the fixed path joins the root with exactly one slash.
    while (lRoot.endsWith(QLatin1Char('/')))
        lRoot.chop(1);
    return lRoot
           + QStringLiteral("/DE/Themen/Laender-Regionen/Regionales/Gemeindeverzeichnis/Administrativ/Archiv/GV100ADQ/%1"
                            "?__blob=publicationFile")
                 .arg(mArchiveName);
}

bool TDirectory::CodeAsNumber(const QString &mCode, qint64 &mNumber)
{
    const QString lCode = mCode.trimmed();
    if (!allDigits(lCode))
        return false;
    bool lOk = false;
    // lOk turns false when the digits overflow qint64; " 00123 " gives 123, while "12a" fails
    // before any conversion.
    mNumber = lCode.toLongLong(&lOk);
    return lOk;
}

TDirectoryRecord TDirectory::ParseLine(const QString &mLine)
{
    TDirectoryRecord r;
    const QString lKindText = field(mLine, 123, 2).trimmed();
    // The kind sits at positions 123-124; a blank, short or non-numeric kind leaves the record
    // Other with all fields empty, and ImportFrom then ignores it without counting it as skipped.
    if (!allDigits(lKindText))
        return r;
    const int lKind = lKindText.toInt();
    if (lKind >= 41 && lKind <= 45)
        r.Kind = TRecordKind::District;
    else if (lKind >= 60 && lKind <= 67)
        r.Kind = TRecordKind::Municipality;
    else
        return r;
    // The state code is the first two characters of the five-character district code; only
    // municipalities carry a postal code.
    r.LandCode = field(mLine, 11, 2);
    r.DistrictCode = field(mLine, 11, 5);
    r.Name = field(mLine, 23, 50).trimmed();
    if (r.Kind == TRecordKind::Municipality)
        r.ZipCode = field(mLine, 166, 5);
    return r;
}

void TDirectory::ForEachLine(const QString &mFilename, const std::function<void(const QString &)> &mLine)
{
    QFile lFile(mFilename);
    if (!lFile.open(QIODevice::ReadOnly))
        kz::kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + mFilename);
    const QByteArray lBytes = lFile.readAll();
    if (lFile.error() != QFileDevice::NoError)
        kz::kzRaise(QStringLiteral("Fehler beim Laden der Datei: ") + mFilename);
    // With a byte-order mark the whole text is decoded at once and split into lines; only the path
    // without one streams line by line.
    if (lBytes.startsWith("\xEF\xBB\xBF") || lBytes.startsWith("\xFF\xFE") || lBytes.startsWith("\xFE\xFF")) {
        for (const QString &l : kz::TkzTextFile::SplitLines(kz::TkzTextCodec::Decode(lBytes)))
            mLine(l);
        return;
    }
    // Decoded line by line into one buffer: the directory never exists twice as one text.
    const bool lUtf8 = QByteArrayView(lBytes).isValidUtf8();
    QString lBuffer;
    const char *p = lBytes.constData();
    const qsizetype n = lBytes.size();
    qsizetype lStart = 0;
    // i runs up to n inclusive, so a last line without a line break is still delivered.
    for (qsizetype i = 0; i <= n; ++i) {
        if (i < n && p[i] != '\n' && p[i] != '\r')
            continue;
        // Without this stop, a file ending in a line break would deliver an extra empty line; an
        // empty file delivers none.
        if (i == n && lStart == n)
            break;
        const qsizetype lLength = i - lStart;
        if (lUtf8) {
            lBuffer = QString::fromUtf8(p + lStart, lLength);
        } else {
            // The buffer is reused across lines, so the callback must copy whatever it keeps.
            lBuffer.resize(lLength);
            QChar *d = lBuffer.data();
            for (qsizetype k = 0; k < lLength; ++k)
                d[k] = cp1252(uchar(p[lStart + k]));
        }
        mLine(lBuffer);
        // CR LF counts as one break, while a lone CR or LF each end a line, so two breaks in a row
        // deliver an empty line.
        if (i + 1 < n && p[i] == '\r' && p[i + 1] == '\n')
            ++i;
        lStart = i + 1;
    }
}

QStringList TDirectory::ReadLines(const QString &mFilename)
{
    QStringList lLines;
    // Each line is copied because the buffer handed over is rewritten for the next line.
    ForEachLine(mFilename, [&](const QString &mLine) { lLines << QString(mLine.constData(), mLine.size()); });
    return lLines;
}

QString TDirectory::NewestTextFile(const QString &mFolder)
{
    // QDir::Time sorts newest first, and symbolic links are left out.
    const QFileInfoList lFiles = QDir(mFolder).entryInfoList({QString::fromLatin1(cDirectoryMask)},
                                                             QDir::Files | QDir::NoSymLinks, QDir::Time);
    return lFiles.isEmpty() ? QString() : lFiles.first().absoluteFilePath();
}

TImportCounts TDirectory::Import(const kz::TkzConnectionPtr &mDB, const QStringList &mLines,
                                 const std::function<void(int)> &mProgress)
{
    // Import and ImportFile both run the same ImportFrom; only the line source differs.
    return ImportFrom(mDB, [&](const std::function<void(const QString &)> &mSink) {
        for (const QString &l : mLines)
            mSink(l);
    }, mProgress);
}

TImportCounts TDirectory::ImportFile(const kz::TkzConnectionPtr &mDB, const QString &mFilename,
                                     const std::function<void(int)> &mProgress)
{
    return ImportFrom(mDB, [&](const std::function<void(const QString &)> &mSink) { ForEachLine(mFilename, mSink); },
                      mProgress);
}

TImportCounts TDirectory::ImportFrom(const kz::TkzConnectionPtr &mDB, const TLineSource &mSource,
                                     const std::function<void(int)> &mProgress)
{
    if (!mDB)
        kz::kzRaise(QStringLiteral("Keine Verbindung zur Datenbank zentrive.db."));
    // An unconnected connection is connected here, while a missing one raises above.
    if (!mDB->Connected())
        mDB->Connect();
    QSqlDatabase lDB = mDB->database();
    QSet<qint64> lDistricts = existingIds(lDB, QString::fromLatin1(cDistrictsTable));
    QSet<qint64> lZipcodes = existingIds(lDB, QString::fromLatin1(cZipcodesTable));
    // One stamp is shared by every row of this import.
    const QString lStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    if (!kz::TkzSqlMonitor::StartTransaction(mDB))
        kz::kzRaise(QStringLiteral("Fehler beim Beginn des Imports: ") + lDB.lastError().text());
    TImportCounts lCounts;
    try {
        QSqlQuery lAddDistrict(lDB);
        prepare(lAddDistrict, QStringLiteral("INSERT INTO \"%1\" (id, stamp, district, districtcode, landcode) "
                                             "VALUES (?, ?, ?, ?, ?)").arg(QString::fromLatin1(cDistrictsTable)));
        QSqlQuery lAddZipcode(lDB);
        prepare(lAddZipcode, QStringLiteral("INSERT INTO \"%1\" (id, stamp, city, zipcode, districtcode, landcode) "
                                            "VALUES (?, ?, ?, ?, ?, ?)").arg(QString::fromLatin1(cZipcodesTable)));
        mSource([&](const QString &lLine) {
            ++lCounts.Lines;
            // Progress is reported only every 5000 lines, so 12000 lines report 5000 and 10000 but
            // not the end.
            if (mProgress && lCounts.Lines % 5000 == 0)
                mProgress(lCounts.Lines);
            const TDirectoryRecord r = ParseLine(lLine);
            qint64 lId = 0;
            if (r.Kind == TRecordKind::District) {
                // A district's id is its district code as a number; adding it to lDistricts makes
                // any later record with the same code count as skipped, so the first record wins.
                if (!CodeAsNumber(r.DistrictCode, lId) || lDistricts.contains(lId)) {
                    ++lCounts.Skipped;
                    return;
                }
                execRow(lAddDistrict, {lId, lStamp, r.Name, r.DistrictCode, r.LandCode});
                lDistricts.insert(lId);
                ++lCounts.Districts;
            } else if (r.Kind == TRecordKind::Municipality) {
                // A municipality's id is its postal code as a number, so municipalities sharing
                // one code add a single row, the first; blank or non-numeric codes count as
                // skipped.
                if (!CodeAsNumber(r.ZipCode, lId) || lZipcodes.contains(lId)) {
                    ++lCounts.Skipped;
                    return;
                }
                execRow(lAddZipcode, {lId, lStamp, r.Name, r.ZipCode, r.DistrictCode, r.LandCode});
                lZipcodes.insert(lId);
                ++lCounts.Zipcodes;
            }
        });
        // A failed commit raises inside the try, so it is rolled back as well.
        if (!kz::TkzSqlMonitor::Commit(mDB))
            kz::kzRaise(QStringLiteral("Fehler beim Abschluss des Imports: ") + lDB.lastError().text());
    } catch (...) {
        // Any exception, whether from reading the file, a statement or the commit, undoes every
        // row of this import before it propagates.
        kz::TkzSqlMonitor::Rollback(mDB);
        throw;
    }
    return lCounts;
}

} // namespace regionroll
