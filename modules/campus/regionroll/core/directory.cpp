#include "modules/campus/regionroll/core/directory.h"

#include "Common/base/kzexception.h"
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
    return mLine.mid(mPos - 1, mLength);
}

bool allDigits(const QString &mText)
{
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
    for (int i = 0; i < mValues.size(); ++i)
        mQuery.bindValue(i, mValues.at(i));
    if (!mQuery.exec())
        kz::kzRaise(QStringLiteral("Fehler beim Schreiben des Verzeichnisses: ") + mQuery.lastError().text());
}
} // namespace

QString TDirectory::ArchiveName(const QDate &mToday)
{
    const QDate lPrevious = mToday.addMonths(-1);
    const QDate lLast(lPrevious.year(), lPrevious.month(), lPrevious.daysInMonth());
    return QStringLiteral("GV100AD%1%2.zip")
        .arg(lLast.day(), 2, 10, QLatin1Char('0'))
        .arg(lLast.month(), 2, 10, QLatin1Char('0'));
}

QString TDirectory::ArchiveUrl(const QString &mRoot, const QString &mArchiveName)
{
    QString lRoot = mRoot;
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
    mNumber = lCode.toLongLong(&lOk);
    return lOk;
}

TDirectoryRecord TDirectory::ParseLine(const QString &mLine)
{
    TDirectoryRecord r;
    const QString lKindText = field(mLine, 123, 2).trimmed();
    if (!allDigits(lKindText))
        return r;
    const int lKind = lKindText.toInt();
    if (lKind >= 41 && lKind <= 45)
        r.Kind = TRecordKind::District;
    else if (lKind >= 60 && lKind <= 67)
        r.Kind = TRecordKind::Municipality;
    else
        return r;
    r.LandCode = field(mLine, 11, 2);
    r.DistrictCode = field(mLine, 11, 5);
    r.Name = field(mLine, 23, 50).trimmed();
    if (r.Kind == TRecordKind::Municipality)
        r.ZipCode = field(mLine, 166, 5);
    return r;
}

QStringList TDirectory::ReadLines(const QString &mFilename)
{
    return kz::TkzTextFile::ReadLines(mFilename);
}

QString TDirectory::NewestTextFile(const QString &mFolder)
{
    const QFileInfoList lFiles = QDir(mFolder).entryInfoList({QString::fromLatin1(cDirectoryMask)},
                                                             QDir::Files | QDir::NoSymLinks, QDir::Time);
    return lFiles.isEmpty() ? QString() : lFiles.first().absoluteFilePath();
}

TImportCounts TDirectory::Import(const kz::TkzConnectionPtr &mDB, const QStringList &mLines,
                                 const std::function<void(int)> &mProgress)
{
    if (!mDB)
        kz::kzRaise(QStringLiteral("Keine Verbindung zur Datenbank zentrive.db."));
    if (!mDB->Connected())
        mDB->Connect();
    QSqlDatabase lDB = mDB->database();
    QSet<qint64> lDistricts = existingIds(lDB, QString::fromLatin1(cDistrictsTable));
    QSet<qint64> lZipcodes = existingIds(lDB, QString::fromLatin1(cZipcodesTable));
    const QString lStamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    if (!lDB.transaction())
        kz::kzRaise(QStringLiteral("Fehler beim Beginn des Imports: ") + lDB.lastError().text());
    TImportCounts lCounts;
    try {
        QSqlQuery lAddDistrict(lDB);
        prepare(lAddDistrict, QStringLiteral("INSERT INTO \"%1\" (id, stamp, district, districtcode, landcode) "
                                             "VALUES (?, ?, ?, ?, ?)").arg(QString::fromLatin1(cDistrictsTable)));
        QSqlQuery lAddZipcode(lDB);
        prepare(lAddZipcode, QStringLiteral("INSERT INTO \"%1\" (id, stamp, city, zipcode, districtcode, landcode) "
                                            "VALUES (?, ?, ?, ?, ?, ?)").arg(QString::fromLatin1(cZipcodesTable)));
        for (const QString &lLine : mLines) {
            ++lCounts.Lines;
            if (mProgress && lCounts.Lines % 5000 == 0)
                mProgress(lCounts.Lines);
            const TDirectoryRecord r = ParseLine(lLine);
            qint64 lId = 0;
            if (r.Kind == TRecordKind::District) {
                if (!CodeAsNumber(r.DistrictCode, lId) || lDistricts.contains(lId)) {
                    ++lCounts.Skipped;
                    continue;
                }
                execRow(lAddDistrict, {lId, lStamp, r.Name, r.DistrictCode, r.LandCode});
                lDistricts.insert(lId);
                ++lCounts.Districts;
            } else if (r.Kind == TRecordKind::Municipality) {
                if (!CodeAsNumber(r.ZipCode, lId) || lZipcodes.contains(lId)) {
                    ++lCounts.Skipped;
                    continue;
                }
                execRow(lAddZipcode, {lId, lStamp, r.Name, r.ZipCode, r.DistrictCode, r.LandCode});
                lZipcodes.insert(lId);
                ++lCounts.Zipcodes;
            }
        }
        if (!lDB.commit())
            kz::kzRaise(QStringLiteral("Fehler beim Abschluss des Imports: ") + lDB.lastError().text());
    } catch (...) {
        lDB.rollback();
        throw;
    }
    return lCounts;
}

} // namespace regionroll
