// The course log copy on the campus test database: markers, participant entries, what is
// skipped, the participant query in chunks, and texts that must not be cut.
#include "modules/campus/lecturetrail/coursetrail.h"
#include "tests/support/campustestbed.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlstr.h"

#include <gtest/gtest.h>
#include <vector>

using namespace lecturetrail;
using namespace zt::test;

namespace {

// Fixture that connects to the campus database before each test; if the base setup already failed
// fatally, no connection is made and the test body is skipped.
class CourseTrailTest : public TCampusDatabaseTest
{
protected:
    void SetUp() override
    {
        TCampusDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        FDB = campusConnection();
        FDB->Connect();
    }
    // Runs the copy's source query for one course, with %courseid% replaced by mCourse, on the
    // fixture's connection.
    kz::IkzDatasetPtr log(int mCourse)
    {
        const kz::IkzSqlStrPtr lSql =
            kz::kzSqlStr(sourceDir() + QStringLiteral("/modules/campus/lecturetrail/data/p7_hist_lecturetrail_1.sql"));
        lSql->Param(QStringLiteral("%courseid%"), mCourse);
        return kz::kzDSFromSQL(FDB, lSql->AsString());
    }
    kz::TkzConnectionPtr FDB;
};

struct TRow
{
    qint64 logid;
    QString typ;
    qint64 entrytype;
    QString profid;
    QString vals;
};

// Walks the dataset from its first record to Eof, so afterwards the cursor sits at Eof.
std::vector<TRow> rowsOf(const kz::IkzDatasetPtr &mDS)
{
    std::vector<TRow> lRows;
    for (mDS->First(); !mDS->Eof(); mDS->Next())
        lRows.push_back({mDS->AsI("logid"), mDS->AsS("typ"), mDS->AsI("entrytype"), mDS->AsS("profid"), mDS->AsS("vals")});
    return lRows;
}

// The rows of one log entry: itself and the participant entries right after it.
std::vector<TRow> entryOf(const std::vector<TRow> &mRows, qint64 mLogId)
{
    std::vector<TRow> lResult;
    // A marker and its participant entries share one logid, so the order is kept: the entry itself
    // comes first, then its participants.
    for (const TRow &r : mRows)
        if (r.logid == mLogId)
            lResult.push_back(r);
    return lResult;
}

} // namespace

TEST_F(CourseTrailTest, PlainLogStaysAsItIsAndAsksForNoParticipants)
{
    bool lAsked = false;
    // The second parameter, an int&, is ignored; the flag records only whether the loader was
    // called.
    const TCourseTrail t = BuildCourseTrail(log(502), [&](const QList<qint64> &, int &) {
        lAsked = true;
        return TParticipantNames();
    });
    EXPECT_FALSE(lAsked);
    EXPECT_EQ(t.ParticipantQueries, 0);
    EXPECT_EQ(t.Markers, 0);
    EXPECT_EQ(t.Children, 0);
    const std::vector<TRow> lRows = rowsOf(t.Log);
    ASSERT_EQ(lRows.size(), 2u);
    EXPECT_EQ(lRows[0].logid, 7102); // newest first, as the query orders it
    EXPECT_EQ(lRows[0].typ, QStringLiteral("Termin geändert"));
    EXPECT_EQ(lRows[0].entrytype, etPlain);
    EXPECT_EQ(lRows[0].profid, QStringLiteral("107"));
    EXPECT_EQ(lRows[1].typ, QStringLiteral("Kurs angelegt"));
    // The copy is editable.
    t.Log->First();
    EXPECT_NO_THROW(t.Log->SetS("werte", QStringLiteral("geändert"), true));
    EXPECT_EQ(t.Log->AsS("werte"), QStringLiteral("geändert"));
}

TEST_F(CourseTrailTest, BookingEntriesGetMarkersAndParticipants)
{
    const TCourseTrail t = BuildCourseTrail(FDB, log(501));
    EXPECT_EQ(t.ParticipantQueries, 1);
    EXPECT_EQ(t.Markers, 2);
    EXPECT_EQ(t.Children, 5);
    const std::vector<TRow> lRows = rowsOf(t.Log);
    // Nine logged entries plus five participant entries (2 from 7003, 1 from 7004, 2 from 7009);
    // markers rewrite an existing row instead of adding one.
    ASSERT_EQ(lRows.size(), 14u);

    // Two bookings removed: bold marker, then both participants.
    const std::vector<TRow> lRemoved = entryOf(lRows, 7003);
    ASSERT_EQ(lRemoved.size(), 3u);
    EXPECT_EQ(lRemoved[0].typ, QStringLiteral("Mehrere Teilnehmer entfernt"));
    EXPECT_EQ(lRemoved[0].entrytype, etMultiple);
    EXPECT_EQ(lRemoved[0].vals, QStringLiteral("{\"bookingIds\":[4011,4012]}"));
    EXPECT_EQ(lRemoved[1].entrytype, etParticipant);
    EXPECT_EQ(lRemoved[1].profid, QStringLiteral("Müller, Jürgen"));
    EXPECT_EQ(lRemoved[1].vals, QStringLiteral("4011"));
    // The participant row keeps the original type, while its entry row carries the marker text.
    EXPECT_EQ(lRemoved[1].typ, QStringLiteral("Teilnehmer entfernt"));
    EXPECT_EQ(lRemoved[2].profid, QStringLiteral("Schröder, Änne"));
    EXPECT_EQ(lRemoved[2].vals, QStringLiteral("4012"));

    // One booking: text and kind stay, one participant.
    const std::vector<TRow> lSingle = entryOf(lRows, 7004);
    ASSERT_EQ(lSingle.size(), 2u);
    EXPECT_EQ(lSingle[0].typ, QStringLiteral("Teilnehmer hinzugefügt"));
    // A single booking makes no marker, yet it still adds its participant, which is why Children
    // is 5 while Markers is only 2.
    EXPECT_EQ(lSingle[0].entrytype, etPlain);
    EXPECT_EQ(lSingle[1].profid, QStringLiteral("O'Neill, Siobhán"));

    // An unknown booking adds nobody; an array or a broken text is no booking entry.
    for (qint64 lId : {7005, 7006, 7007}) {
        SCOPED_TRACE(lId);
        const std::vector<TRow> lEntry = entryOf(lRows, lId);
        ASSERT_EQ(lEntry.size(), 1u);
        EXPECT_EQ(lEntry[0].entrytype, etPlain);
        EXPECT_EQ(lEntry[0].typ.startsWith(QStringLiteral("Mehrere")), false);
    }

    // Three ids, one unknown: the marker counts the array, the participants the known ones.
    const std::vector<TRow> lAdded = entryOf(lRows, 7009);
    ASSERT_EQ(lAdded.size(), 3u);
    EXPECT_EQ(lAdded[0].typ, QStringLiteral("Mehrere Teilnehmer hinzugefügt"));
    EXPECT_EQ(lAdded[0].profid, QString()); // NULL in the log
    EXPECT_EQ(lAdded[1].profid, QStringLiteral("Groß, Käthe"));
    EXPECT_EQ(lAdded[2].profid, QStringLiteral("Özdemir, Ayşe"));
}

TEST_F(CourseTrailTest, ParticipantEntriesCopyTheirEntry)
{
    const TCourseTrail t = BuildCourseTrail(FDB, log(501));
    // Both fields are needed because participant rows share the marker's logid.
    ASSERT_TRUE(t.Log->Locate(QStringLiteral("logid;entrytype"), QVariantList{7003, etMultiple}, kz::TkzLocateOptions()));
    const QVariant lStamp = t.Log->AsV("stamp");
    const QString lTitle = t.Log->AsS("title"), lAuthor = t.Log->AsS("author"), lWerte = t.Log->AsS("werte");
    // The first participant row follows the marker directly.
    t.Log->Next();
    EXPECT_EQ(t.Log->AsI("entrytype"), etParticipant);
    EXPECT_EQ(t.Log->AsV("stamp"), lStamp);
    EXPECT_EQ(t.Log->AsS("title"), lTitle);
    EXPECT_EQ(t.Log->AsS("author"), QStringLiteral("Siobhán O'Neill"));
    EXPECT_EQ(t.Log->AsS("author"), lAuthor);
    EXPECT_EQ(t.Log->AsS("werte"), lWerte);
    EXPECT_EQ(lTitle, QStringLiteral("Einführung in die Betriebswirtschaftslehre"));
    EXPECT_TRUE(t.Log->IsNull("id"));
}

TEST_F(CourseTrailTest, NothingIsCut)
{
    const TCourseTrail t = BuildCourseTrail(FDB, log(501));
    ASSERT_TRUE(t.Log->Locate(QStringLiteral("logid"), 7008, kz::TkzLocateOptions()));
    // 14 + 40 × 39 = 1574 characters: the long value arrives at full length.
    EXPECT_EQ(t.Log->AsS("werte").size(), 14 + 40 * 39);
    EXPECT_TRUE(t.Log->AsS("werte").endsWith(QStringLiteral("äöü ß. ")));
    // Texts of any length fit every text field, also where the query had an integer.
    const QString lLong = QString(300, QChar(0x00e4));
    for (const char *lField : {"typ", "profid", "author", "title", "vals"}) {
        SCOPED_TRACE(lField);
        t.Log->SetS(QString::fromLatin1(lField), lLong, true);
        EXPECT_EQ(t.Log->AsS(QString::fromLatin1(lField)), lLong);
    }
}

TEST_F(CourseTrailTest, ManyEntriesOneQuery)
{
    const TCourseTrail t = BuildCourseTrail(FDB, log(503));
    EXPECT_EQ(t.ParticipantQueries, 1);
    EXPECT_EQ(t.Markers, 32);
    EXPECT_EQ(t.Children, 64);
    // 320 logged entries plus 64 participant rows, all loaded with a single participant query.
    EXPECT_EQ(t.Log->RecordCount(), 320 + 64);
    // Every participant entry follows its entry or a sibling.
    qint64 lParent = -1;
    for (t.Log->First(); !t.Log->Eof(); t.Log->Next()) {
        if (t.Log->AsI("entrytype") == etParticipant)
            EXPECT_EQ(t.Log->AsI("logid"), lParent);
        else
            lParent = t.Log->AsI("logid");
    }
}

TEST_F(CourseTrailTest, ParticipantQueryInChunksOfIntegers)
{
    int lQueries = 0;
    QList<qint64> lIds{4018, 4011, 4012, 4013, 4014, 4015, 4016, 4017, 4011, 4012};
    TParticipantNames lNames = LoadParticipants(FDB, lIds, 3, &lQueries);
    // Ten ids, of which 4011 and 4012 appear twice, leave 8 distinct ids; at chunks of 3 that
    // makes 3 queries.
    EXPECT_EQ(lQueries, 3); // 8 distinct ids
    EXPECT_EQ(lNames.size(), 8);
    EXPECT_EQ(lNames.value(4018), QStringLiteral("Lehmann, Sophie"));

    // 2,500 ids make three statements of at most 1,000.
    QList<qint64> lMany;
    for (qint64 i = 1; i <= 2500; ++i)
        lMany << 100000 + i;
    lMany << 4013;
    lQueries = 0;
    lNames = LoadParticipants(FDB, lMany, cParticipantChunk, &lQueries);
    EXPECT_EQ(lQueries, 3);
    // Only 4013 exists, so the generated ids yield no names.
    EXPECT_EQ(lNames.keys(), QList<qint64>{4013});

    // The ids are written as integer literals joined by commas with no spaces, negatives and large
    // values included.
    EXPECT_EQ(ParticipantSql({4011, -2, 9007199254740991}),
              QStringLiteral("SELECT pst.id AS bookingid, p.name, p.vorname FROM profil p INNER JOIN profil_studium pst "
                             "ON p.id = pst.pid WHERE pst.id IN (4011,-2,9007199254740991)"));
}

TEST(CourseTrail, BookingIdsOfVals)
{
    const struct
    {
        const char *vals;
        bool marks;
        QList<qint64> ids;
        int elements;
    } lCases[] = {
        {R"({"bookingIds":[11,12]})", true, {11, 12}, 2},
        {R"({"bookingIds":[11]})", true, {11}, 1},
        {R"({"bookingIds":[]})", true, {}, 0},
        {R"({"x":1,"bookingIds":[1.5,"7"," 8 ","a",null,3e0,{"id":4}]})", true, {7, 8, 3}, 7},
        {R"({"booking\u0049ds":[5]})", true, {5}, 1},
        {R"({"raum":"Hörsaal Süd – Ost","bookingIds":[21,22]})", true, {21, 22}, 2},
        {R"({"bookingIds":"11,12"})", false, {}, 0},
        {R"({"bookingids":[11]})", false, {}, 0},
        {R"([{"bookingIds":[11]}])", false, {}, 0},
        {R"("bookingIds")", false, {}, 0},
        {R"({"bookingIds":[11,12])", false, {}, 0},
        {"bookingIds: 11", false, {}, 0},
        {"", false, {}, 0},
        {R"({"bookingIds":["11; DROP TABLE profil"]})", true, {}, 1},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.vals);
        // Filled with stale values so the test shows that the call resets ids and count, even when
        // it returns false.
        QList<qint64> lIds{99};
        int lElements = -1;
        EXPECT_EQ(BookingIdsOf(QString::fromUtf8(c.vals), lIds, lElements), c.marks);
        // Compared element-wise: QList's operator== passes a null pointer to memcmp for empty lists.
        EXPECT_EQ(std::vector<qint64>(lIds.begin(), lIds.end()), std::vector<qint64>(c.ids.begin(), c.ids.end()));
        EXPECT_EQ(lElements, c.elements);
    }
    EXPECT_EQ(MarkerText(QStringLiteral("Teilnehmer entfernt")), QStringLiteral("Mehrere Teilnehmer entfernt"));
    // Only the exact text "Teilnehmer entfernt" maps to the removed marker; any other text,
    // including other capitalisation and an empty string, maps to the added one.
    EXPECT_EQ(MarkerText(QStringLiteral("Teilnehmer Entfernt")), QStringLiteral("Mehrere Teilnehmer hinzugefügt"));
    EXPECT_EQ(MarkerText(QString()), QStringLiteral("Mehrere Teilnehmer hinzugefügt"));
}
