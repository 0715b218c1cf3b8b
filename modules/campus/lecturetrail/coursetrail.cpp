#include "modules/campus/lecturetrail/coursetrail.h"

#include "Common/data/kzdbfield.h"
#include "Common/data/kzmemdata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace lecturetrail {

namespace {

const QString cBookingIds = QStringLiteral("bookingIds");

// The fields of the copy. Texts are unbounded, whatever the query declares: marker texts and
// participant names are never cut, and profid holds a name in participant entries.
enum TTrailField { fId, fLogId, fStamp, fTitle, fAuthor, fTyp, fWerte, fVals, fProfId, fEntryType, cTrailFields };
const char *const cFieldNames[cTrailFields] = {"id",    "logid", "stamp",  "title",  "author",
                                               "typ",   "werte", "vals",   "profid", "entrytype"};

kz::TkzFieldType fieldType(int mField)
{
    switch (mField) {
    case fId: case fLogId: case fEntryType: return kz::TkzFieldType::ftLargeint;
    case fStamp: return kz::TkzFieldType::ftDateTime;
    default: return kz::TkzFieldType::ftMemo;
    }
}

// The value type a field of the copy holds.
int wantedType(kz::TkzFieldType mType)
{
    switch (mType) {
    case kz::TkzFieldType::ftLargeint: return QMetaType::LongLong;
    case kz::TkzFieldType::ftDateTime: return QMetaType::QDateTime;
    default: return QMetaType::QString;
    }
}

// An in-memory table that takes its rows at once when it opens.
class TTrailTable : public kz::TkzDxMemData
{
public:
    std::vector<QVector<QVariant>> Pending;

protected:
    void DoOpen() override
    {
        kz::TkzDxMemData::DoOpen();
        ReserveRows(qsizetype(Pending.size()));
        const int n = FieldCount();
        std::vector<int> lWanted(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            lWanted[size_t(i)] = wantedType(Field(i)->DataType());
        for (QVector<QVariant> &lRow : Pending) {
            for (int i = 0; i < n && i < lRow.size(); ++i) {
                QVariant &v = lRow[i];
                // Values of the field's own kind stay as they are; Null and the rest are converted.
                if (v.typeId() != lWanted[size_t(i)] || v.isNull())
                    v = Field(i)->Coerce(v);
            }
            AddRow(std::move(lRow));
        }
        Pending.clear();
        Pending.shrink_to_fit();
    }
};

// One integer of a bookingIds element: a JSON number without fraction or a text of digits.
bool elementId(const QJsonValue &mValue, qint64 &mId)
{
    if (mValue.isDouble()) {
        const double d = mValue.toDouble();
        if (d != std::trunc(d) || std::fabs(d) > 9.0e15)
            return false;
        mId = qint64(d);
        return true;
    }
    if (mValue.isString()) {
        bool lOk = false;
        const QString s = mValue.toString().trimmed();
        const bool lDigits = !s.isEmpty() && std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
        mId = s.toLongLong(&lOk);
        return lDigits && lOk;
    }
    return false;
}

// Whether a vals text can hold the key "bookingIds": it is there as it stands, or the text
// has escapes (a key may spell letters as \u escapes). One scan, no allocation.
bool MayNameBookings(QStringView mVals)
{
    static const char16_t cKey[] = u"bookingIds";
    static const std::boyer_moore_horspool_searcher cSearcher(std::begin(cKey), std::end(cKey) - 1);
    if (mVals.contains(QLatin1Char('\\')))
        return true;
    return std::search(mVals.utf16(), mVals.utf16() + mVals.size(), cSearcher) != mVals.utf16() + mVals.size();
}

} // namespace

bool BookingIdsOf(const QString &mVals, QList<qint64> &mIds, int &mElements)
{
    mIds.clear();
    mElements = 0;
    // Most entries name no bookings: skip the parser unless the key can be there.
    if (!MayNameBookings(mVals))
        return false;
    QJsonParseError lError{};
    const QJsonDocument lDoc = QJsonDocument::fromJson(mVals.toUtf8(), &lError);
    if (lError.error != QJsonParseError::NoError || !lDoc.isObject())
        return false;
    const QJsonObject lObject = lDoc.object();
    const auto lIt = lObject.constFind(cBookingIds);
    if (lIt == lObject.constEnd() || !lIt->isArray())
        return false;
    const QJsonArray lArray = lIt->toArray();
    mElements = int(lArray.size());
    for (const QJsonValue &v : lArray) {
        qint64 lId = 0;
        if (elementId(v, lId))
            mIds << lId;
    }
    return true;
}

QString ParticipantSql(const QList<qint64> &mIds)
{
    QStringList lIds;
    lIds.reserve(mIds.size());
    for (qint64 lId : mIds)
        lIds << QString::number(lId);
    return QStringLiteral("SELECT pst.id AS bookingid, p.name, p.vorname FROM profil p INNER JOIN profil_studium pst "
                          "ON p.id = pst.pid WHERE pst.id IN (%1)")
        .arg(lIds.join(QLatin1Char(',')));
}

TParticipantNames LoadParticipants(const kz::TkzConnectionPtr &mDB, const QList<qint64> &mIds, int mChunk,
                                   int *mQueries)
{
    TParticipantNames lNames;
    QList<qint64> lIds(mIds);
    std::sort(lIds.begin(), lIds.end());
    lIds.erase(std::unique(lIds.begin(), lIds.end()), lIds.end());
    const int lChunk = std::max(1, mChunk);
    for (qsizetype lFrom = 0; lFrom < lIds.size(); lFrom += lChunk) {
        const kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(mDB, ParticipantSql(lIds.mid(lFrom, lChunk)));
        if (mQueries)
            ++*mQueries;
        kz::TkzDataSet *ds = lDS->DS();
        const int lBooking = ds->FieldIndex(QStringLiteral("bookingid"));
        const int lName = ds->FieldIndex(QStringLiteral("name"));
        const int lVorname = ds->FieldIndex(QStringLiteral("vorname"));
        for (int r = 0; r < ds->RecordCount(); ++r)
            lNames.insert(ds->RowValue(r, lBooking).toLongLong(),
                          ds->RowValue(r, lName).toString() + QStringLiteral(", ") + ds->RowValue(r, lVorname).toString());
    }
    return lNames;
}

QString MarkerText(const QString &mTyp)
{
    return mTyp.contains(QLatin1String("entfernt")) ? QStringLiteral("Mehrere Teilnehmer entfernt")
                                                    : QStringLiteral("Mehrere Teilnehmer hinzugefügt");
}

TCourseTrail BuildCourseTrail(const kz::IkzDatasetPtr &mLog, const TResolveNames &mNames)
{
    TCourseTrail lResult;
    kz::TkzDataSet *L = mLog->DS();
    const int n = L->RecordCount();

    // Source column of each field of the copy (-1: not in the query); other columns of the
    // query follow as texts.
    int lSource[cTrailFields];
    for (int f = 0; f < cTrailFields; ++f)
        lSource[f] = L->FieldIndex(QString::fromLatin1(cFieldNames[f]));
    QList<int> lExtra;
    for (int i = 0; i < L->FieldCount(); ++i)
        if (std::find(std::begin(lSource), std::end(lSource), i) == std::end(lSource))
            lExtra << i;

    auto *lTable = new TTrailTable();
    kz::IkzDatasetPtr lCopy;
    try {
        for (int f = 0; f < cTrailFields; ++f)
            lTable->AppendFieldOfType(QString::fromLatin1(cFieldNames[f]), fieldType(f));
        for (int i : lExtra)
            lTable->AppendFieldOfType(L->Field(i)->FieldName(), kz::TkzFieldType::ftMemo);
    } catch (...) {
        delete lTable;
        throw;
    }
    lCopy = kz::kzDS(lTable, true);

    // First pass: the booking ids of every entry that names some.
    std::vector<QList<qint64>> lIds(static_cast<size_t>(n));
    std::vector<int> lElements(static_cast<size_t>(n), -1);
    QList<qint64> lAll;
    if (lSource[fVals] >= 0) {
        for (int r = 0; r < n; ++r) {
            int lCount = 0;
            if (BookingIdsOf(L->RowValue(r, lSource[fVals]).toString(), lIds[size_t(r)], lCount)) {
                lElements[size_t(r)] = lCount;
                lAll += lIds[size_t(r)];
            }
        }
    }
    TParticipantNames lNames;
    if (!lAll.isEmpty() && mNames)
        lNames = mNames(lAll, lResult.ParticipantQueries);

    // Second pass: every entry, marked when it names several bookings, followed by one entry
    // per participant found (same stamp and logid, so a stable sort keeps it below its entry).
    const int lWidth = cTrailFields + int(lExtra.size());
    std::vector<QVector<QVariant>> &lRows = lTable->Pending;
    lRows.reserve(size_t(n) + size_t(lAll.size()));
    for (int r = 0; r < n; ++r) {
        QVector<QVariant> lRow(lWidth);
        for (int f = 0; f < cTrailFields; ++f)
            if (lSource[f] >= 0)
                lRow[f] = L->RowValue(r, lSource[f]);
        for (int e = 0; e < lExtra.size(); ++e)
            lRow[cTrailFields + e] = L->RowValue(r, lExtra[e]);
        if (lSource[fEntryType] < 0 || lRow[fEntryType].isNull())
            lRow[fEntryType] = qint64(etPlain);
        if (lSource[fLogId] < 0)
            lRow[fLogId] = lRow[fId];
        const int lCount = lElements[size_t(r)];
        if (lCount < 0) {
            lRows.push_back(std::move(lRow));
            continue;
        }
        const QVariant lTyp = lRow[fTyp];
        if (lCount > 1) {
            lRow[fTyp] = MarkerText(lTyp.toString());
            lRow[fEntryType] = qint64(etMultiple);
            ++lResult.Markers;
        }
        QVector<QVariant> lChildBase(lWidth);
        for (int f : {fLogId, fStamp, fTitle, fWerte, fAuthor})
            lChildBase[f] = lRow[f];
        lChildBase[fTyp] = lTyp;
        lChildBase[fEntryType] = qint64(etParticipant);
        lRows.push_back(std::move(lRow));
        for (qint64 lId : lIds[size_t(r)]) {
            const auto lName = lNames.constFind(lId);
            if (lName == lNames.constEnd())
                continue;
            QVector<QVariant> lChild(lChildBase);
            lChild[fVals] = QString::number(lId);
            lChild[fProfId] = *lName;
            lRows.push_back(std::move(lChild));
            ++lResult.Children;
        }
    }
    lCopy->Open();
    lCopy->First();
    lResult.Log = lCopy;
    return lResult;
}

TCourseTrail BuildCourseTrail(const kz::TkzConnectionPtr &mDB, const kz::IkzDatasetPtr &mLog, int mChunk)
{
    return BuildCourseTrail(mLog, [&](const QList<qint64> &mIds, int &mQueries) {
        return LoadParticipants(mDB, mIds, mChunk, &mQueries);
    });
}

} // namespace lecturetrail
