/*
 * Tests the dataset wrapper over in-memory datasets built from field definitions such as
 * "i_id;s20_name". In these definitions a letter gives the kind, an optional number gives the text
 * length, and the name follows the underscore. The numbers helper gives the tests a small filled
 * table positioned on its first row. The tests cover typed reads and their defaults, writes that
 * skip unchanged values, state changes when the cursor moves, bookmarks, disabling of controls,
 * loops with maxima and stop requests, locating, copying, JSON, log masking and field-definition
 * round trips.
 */
#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdsrecord.h"
#include "Common/data/kzmemdata.h"
#include "Common/json/kzjson.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/variant/kzvariant.h"
#include "datatest.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kz;

using zt::test::data::message;

namespace {

// Each row is posted by the final set called with true. Ids run 1 to n and names n1 to nn.
IkzDatasetPtr numbers(int n)
{
    auto ds = kzDSFromFieldDefs("i_id;s20_name");
    for (int i = 1; i <= n; ++i)
        ds->Append()->SetI("id", i)->SetS("name", QStringLiteral("n%1").arg(i), true);
    ds->First();
    return ds;
}


} // namespace

// Reads a text column as typed values. Non-numeric texts and "12.5" read as integer 0 and count as
// null-or-zero. Null reads as empty text even through AsSDef. A missing field gives the fallback
// from each Def form, while AsS raises a German message naming the field.
TEST(DatasetReads, TypedReadsOverTextValues)
{
    auto ds = kzDSFromFieldDefs("s20_v");
    struct C { QVariant V; qint64 I; bool NullOrZero; bool EmptyOrNull; QString S; };
    const C lCases[] = {
        {QVariant("12.5"), 0, true, false, "12.5"},
        {QVariant("abc"), 0, true, false, "abc"},
        {QVariant(), 0, true, true, ""},
        {QVariant("7"), 7, false, false, "7"},
    };
    for (const C &c : lCases) {
        SCOPED_TRACE(c.S.toStdString());
        // Each case appends and posts one row, so the reads below see that row's value.
        ds->Append()->SetV("v", c.V, true);
        EXPECT_EQ(ds->AsI("v"), c.I);
        EXPECT_EQ(ds->AsIDef("v", qint64(99)), c.I);
        EXPECT_EQ(ds->IsNullOrZero("v"), c.NullOrZero);
        EXPECT_EQ(ds->IsEmptyOrNull("v"), c.EmptyOrNull);
        EXPECT_EQ(ds->AsS("v"), c.S);
        EXPECT_EQ(ds->AsSDef("v", "default"), c.S);  // Null gives the empty text, not the default
        EXPECT_EQ(ds->IsNull("v"), !c.V.isValid());
        EXPECT_EQ(ds->AsIB("v", 7), c.I == 7);
    }
    EXPECT_EQ(ds->AsIDef("missing", qint64(99)), 99);
    EXPECT_EQ(ds->AsSDef("missing", "d"), "d");
    EXPECT_TRUE(ds->AsVDef("missing", QVariant(1)) == QVariant(1));
    EXPECT_EQ(message([&] { ds->AsS("missing"); }), "Feld 'missing' nicht gefunden.");
    ds->First();  // "12.5": the Integer conversion raises
    int lInt = 0;
    // The form with an int out-parameter raises on "12.5", where the plain AsI gave 0.
    EXPECT_THROW(ds->AsI("v", lInt), EkzException);
}

// A boolean prints as True, and the float 0.1 as 0.1. A date prints as German text, as ISO, or
// through a format in which nn stands for minutes. AsBT is true when the field equals the value,
// and AsBF when it differs: n is 2, so AsBF against 0 is true and against 2 false.
TEST(DatasetReads, BooleansDatesAndFormats)
{
    auto ds = kzDSFromFieldDefs("b_flag;d_at;f_x;i_n");
    ds->Append()->SetB("flag", true)->SetDT("at", "2024-03-05 07:08:09")->SetF("x", 0.1)->SetI("n", 2, true);
    EXPECT_EQ(ds->AsBStr("flag"), "True");
    EXPECT_EQ(ds->AsS("flag"), "True");
    EXPECT_EQ(ds->AsS("x"), "0.1");
    EXPECT_EQ(ds->AsS("at"), "05.03.2024 07:08:09");
    EXPECT_EQ(ds->AsDTIso("at"), "2024-03-05T07:08:09");
    EXPECT_EQ(ds->AsDTFmt("at", "dd.mm.yyyy hh:nn"), "05.03.2024 07:08");
    EXPECT_TRUE(ds->AsBT("n", 2));
    EXPECT_TRUE(ds->AsBF("n", 0));
    EXPECT_FALSE(ds->AsBF("n", 2));
    // An empty or unreadable text raises and leaves the held date as it was. The text "0" is then
    // accepted as date value 0.0.
    EXPECT_EQ(message([&] { ds->SetDT("at", ""); }), "Der übergebene String ist leer.");
    EXPECT_EQ(message([&] { ds->SetDT("at", "kein Datum"); }),
              "Der übergebene String konnte nicht in TDateTime umgewandelt werden.");
    EXPECT_EQ(ds->AsS("at"), "05.03.2024 07:08:09");
    ds->SetDT("at", "0", true);
    EXPECT_EQ(ds->AsDT("at"), 0.0);
}

TEST(DatasetWrites, ConditionalWritesAndToggle)
{
    // Starts on id 1, name n1.
    auto ds = numbers(1);
    ds->SetS("name", "n1", true);
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    ds->SetI("id", qint64(1));
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    ds->SetI("id", 1);  // the Integer form always edits
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsEdit);
    ds->Cancel();
    struct T { int From; int To; bool Edits; };
    // ToggleI turns 0 into 1 and 1 into 0, and leaves any other value such as 2 alone without
    // editing. Each case is posted before the next.
    for (const T &t : {T{0, 1, true}, T{1, 0, true}, T{2, 2, false}}) {
        ds->SetI("id", t.From, true)->ToggleI("id");
        EXPECT_EQ(ds->AsI("id"), t.To);
        EXPECT_EQ(ds->DS()->State() == TkzDataSetState::dsEdit, t.Edits);
        ds->Post();
    }
    // From 2, SetIinc gives 3, and two SetIdec calls give 1.
    ds->SetIinc("id", true);
    EXPECT_EQ(ds->AsI("id"), 3);
    ds->SetIdec("id")->SetIdec("id", true);
    EXPECT_EQ(ds->AsI("id"), 1);
    ds->SetN("id", true);
    EXPECT_TRUE(ds->IsNull("id"));
    // SetV with the value already held stays in browse state, while an empty QVariant, which is
    // Null, replacing n1 starts an edit.
    ds->SetV("name", QVariant("n1"));
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    ds->SetV("name", QVariant());
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsEdit);
}

TEST(DatasetStates, AutoPostCancelAndAppend)
{
    // Row counts go 3, 3, 4 and 5, and back to 4 after the delete.
    auto ds = numbers(3);
    ds->SetS("name", "changed");  // edit without post
    ds->Next();                   // moving posts it
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsBrowse);
    ds->First();
    EXPECT_EQ(ds->AsS("name"), "changed");

    ds->Append();                 // unmodified insert
    ds->First();                  // moving cancels it
    EXPECT_EQ(ds->RecordCount(), 3);

    ds->Append()->SetI("id", 4);  // modified insert is posted by a move
    ds->First();
    EXPECT_EQ(ds->RecordCount(), 4);

    ds->Edit();
    ds->Append();  // in edit state: nothing
    EXPECT_EQ(ds->DS()->State(), TkzDataSetState::dsEdit);
    ds->Cancel();
    ds->Insert()->Post();  // unmodified insert posted explicitly adds a row
    EXPECT_EQ(ds->RecordCount(), 5);
    ds->Delete();
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_THROW(ds->DS()->Post(), EkzException);  // browse state
}

// Next(5) on three rows stops on the last one with Eof set. A bookmark on id 2 still finds its row
// after one row is inserted before it and another deleted after it. It fails once its own row is
// deleted.
TEST(DatasetStates, BofEofAndBookmarksSurviveEdits)
{
    auto ds = numbers(3);
    EXPECT_TRUE(ds->Bof());
    ds->Next(5);
    EXPECT_TRUE(ds->Eof());
    EXPECT_EQ(ds->AsI("id"), 3);
    ds->First()->Next();
    const TkzBookmark b = ds->DS()->GetBookmark();
    // The inserted row gets id 0 and is posted by the true flag.
    ds->First()->Insert()->SetI("id", 0, true);  // a row before it
    ds->Last()->Delete();                        // and one after it goes
    ASSERT_TRUE(ds->DS()->GotoBookmark(b));
    EXPECT_EQ(ds->AsI("id"), 2);
    ds->Delete();
    EXPECT_FALSE(ds->DS()->GotoBookmark(b));
    auto e = kzDSFromFieldDefs("i_id");
    // An empty dataset is both at Bof and at Eof. Once closed, none of ResultEmpty, ResultNotEmpty
    // or ResultUnique holds.
    EXPECT_TRUE(e->Bof() && e->Eof());
    EXPECT_TRUE(e->ResultEmpty());
    e->Close();
    EXPECT_FALSE(e->ResultEmpty() || e->ResultNotEmpty() || e->ResultUnique());
}

// BookmarkDisable disables the controls once and remembers the row. A second wrapper on the same
// dataset, created with false, cannot undo that, because a wrapper re-enables only what it
// disabled itself. BookmarkEnable then brings the count to 0, emits RowsReset once and returns to
// id 1, although Next had moved to id 2.
TEST(DatasetControls, WrapperReEnablesOnlyWhatItDisabled)
{
    auto ds = numbers(3);
    QSignalSpy lResets(ds->DS(), &TkzDataSet::RowsReset);
    ds->BookmarkDisable();
    ds->Next()->SetS("name", "x", true);
    {
        auto lOther = kzDS(ds->DS(), false);
        lOther->EnableControls();  // did not disable: nothing
        lOther->BookmarkEnable();
    }
    EXPECT_EQ(ds->DS()->DisableCount(), 1);
    EXPECT_EQ(lResets.count(), 0);
    ds->BookmarkEnable();
    EXPECT_EQ(ds->DS()->DisableCount(), 0);
    EXPECT_EQ(lResets.count(), 1);
    EXPECT_EQ(ds->AsI("id"), 1);  // back at the remembered row

    // a throw-away wrapper (Locate with callback) inside ForEach keeps the controls off
    QList<int> lCounts;
    ds->ForEach([&](const IkzDSRecordPtr &r) {
        ds->Locate("id", r->AsI("id"), [&](const IkzDatasetPtr &) {});
        lCounts << ds->DS()->DisableCount();
    });
    EXPECT_EQ(lCounts, QList<int>({1, 1, 1}));
    EXPECT_EQ(ds->DS()->DisableCount(), 0);
}

// ForEach numbers its records from 1 and stops at the given maximum. It covers the whole dataset
// (ten calls without a maximum) wherever the cursor was, and afterwards returns to the starting
// row, which is id 5 after Next(4).
TEST(DatasetLoops, ForEachMaxStopAndErrors)
{
    auto ds = numbers(10);
    ds->Next(4);
    QList<int> lNr;
    ds->ForEach([&](const IkzDSRecordPtr &r) { lNr << r->CurNr(); }, 3);
    EXPECT_EQ(lNr, QList<int>({1, 2, 3}));
    EXPECT_EQ(ds->AsI("id"), 5);

    lNr.clear();
    ds->ForEach([&](const IkzDSRecordPtr &r) {
        lNr << r->CurNr();
        if (r->CurNr() == 2)
            r->StopLoop();
    });
    EXPECT_EQ(lNr, QList<int>({1, 2}));
    // LoopStopped reports the stop after the loop, and Tag is back at 0. The next full loop clears
    // LoopStopped again.
    EXPECT_TRUE(ds->LoopStopped());
    EXPECT_EQ(ds->DS()->Tag, 0);
    int lAll = 0;
    ds->ForEach([&](const IkzDSRecordPtr &) { ++lAll; });
    EXPECT_EQ(lAll, 10);
    EXPECT_FALSE(ds->LoopStopped());

    // a stop request from the last record the maximum allows is taken up, not left for the next loop
    lNr.clear();
    ds->ForEach([&](const IkzDSRecordPtr &r) {
        lNr << r->CurNr();
        if (r->CurNr() == 3)
            r->StopLoop();
    }, 3);
    EXPECT_EQ(lNr, QList<int>({1, 2, 3}));
    EXPECT_TRUE(ds->LoopStopped());
    EXPECT_EQ(ds->DS()->Tag, 0);
    lAll = 0;
    ds->ForEach([&](const IkzDSRecordPtr &) { ++lAll; });
    EXPECT_EQ(lAll, 10);

    // the wrapper's StopLoop stops too; outside a loop it changes nothing for the next one
    ds->StopLoop();
    lAll = 0;
    ds->ForEach([&](const IkzDSRecordPtr &) {
        // A fresh wrapper's StopLoop inside the loop stops it after the fourth record. The earlier
        // StopLoop, called outside any loop, had no effect on this one.
        if (++lAll == 4)
            kzDS(ds->DS(), false)->StopLoop();
    });
    EXPECT_EQ(lAll, 4);

    // a throwing callback: position and controls restored, the error reaches the caller
    EXPECT_THROW(ds->ForEach([&](const IkzDSRecordPtr &r) {
        if (r->CurNr() == 3)
            kzRaise("boom");
    }),
                 EkzException);
    EXPECT_EQ(ds->AsI("id"), 5);
    EXPECT_EQ(ds->DS()->DisableCount(), 0);

    // ForEachI ignores the stop request
    QList<int> lI;
    // The counter n runs 1 to 4 through the maximum, while each record reports CurNr 0.
    ds->ForEachI([&](const IkzDSRecordPtr &r, int n) {
        lI << n;
        EXPECT_EQ(r->CurNr(), 0);
        if (n == 2)
            r->StopLoop();
    }, 4);
    EXPECT_EQ(lI, QList<int>({1, 2, 3, 4}));
    // ForEachI leaves Tag at 999, so the test resets it by hand before the later loops.
    EXPECT_EQ(ds->DS()->Tag, 999);
    ds->DS()->Tag = 0;

    auto e = kzDSFromFieldDefs("i_id");
    // An empty dataset never calls the callback and reports no stop.
    e->ForEach([&](const IkzDSRecordPtr &) { FAIL(); });
    EXPECT_FALSE(e->LoopStopped());
    QStringList lFields;
    // ForEachFieldI numbers fields from 1, in their defined order.
    ds->ForEachFieldI([&](TkzField *f, int n) { lFields << f->FieldName() + QString::number(n); });
    EXPECT_EQ(lFields, QStringList({"id1", "name2"}));
}

// LocateCI ignores case. Locate with empty options is case-sensitive and leaves the cursor where
// it was on a miss. loPartialKey matches a prefix. Several fields are given as a semicolon list
// with a QVariantList of values.
TEST(DatasetLocate, Forms)
{
    auto ds = numbers(5);
    EXPECT_TRUE(ds->LocateCI("name", "N3"));
    EXPECT_EQ(ds->AsI("id"), 3);
    EXPECT_FALSE(ds->Locate("name", "N4", TkzLocateOptions()));
    EXPECT_EQ(ds->AsI("id"), 3);
    EXPECT_TRUE(ds->Locate("name", "n", TkzLocateOption::loPartialKey));
    EXPECT_TRUE(ds->Locate("id;name", QVariantList{4, "n4"}, TkzLocateOptions()));
    EXPECT_EQ(ds->AsI("id"), 4);
    EXPECT_TRUE(ds->Locate("id", "2", TkzLocateOptions()));  // converted to the field's kind
    int lFound = 0, lNot = 0;
    // LocateNot calls its first callback when the value is missing and its second when it is
    // found, and empty callbacks are allowed. Here id 9 is missing (lNot 1) and id 1 is found
    // (lFound 1). LocateCINot finds n5 for N5, calls nothing and leaves the cursor on id 5.
    ds->LocateNot("id", 9, {}, {});
    ds->LocateNot("id", 9, [&](const IkzDatasetPtr &) { ++lNot; }, [&](const IkzDatasetPtr &) { ++lFound; });
    ds->LocateNot("id", 1, [&](const IkzDatasetPtr &) { ++lNot; }, [&](const IkzDatasetPtr &) { ++lFound; });
    ds->LocateCINot("name", "N5", [&](const IkzDatasetPtr &) { ++lNot; });
    EXPECT_EQ(lFound, 1);
    EXPECT_EQ(lNot, 1);
    EXPECT_EQ(ds->AsI("id"), 5);
}

TEST(DatasetCopy, ExtractCloneDuplicateExport)
{
    auto ds = numbers(3);
    // "*" takes every field, and the extra definition appends a field that starts Null in every
    // copied row.
    auto x = ds->ExtractDataset("*", "i_extra");
    EXPECT_EQ(x->RecordCount(), 3);
    EXPECT_EQ(x->Fieldnames(), "id,name,extra");
    EXPECT_TRUE(x->IsNull("extra"));
    // Field names are matched without regard to case: NAME selects name.
    auto y = ds->ExtractDataset("NAME");
    EXPECT_EQ(y->Fieldnames(), "name");
    // Empty field names export all fields, with the first separator between values and the second
    // between rows.
    EXPECT_EQ(ds->Clone()->ExportFields("", ";", "|"), "1;n1|2;n2|3;n3");

    ds->Next();
    // DuplicateRecord appends a copy with the named field left Null, then returns to the original
    // row.
    ds->DuplicateRecord("id");
    EXPECT_EQ(ds->RecordCount(), 4);
    EXPECT_EQ(ds->AsI("id"), 2);  // back on the original
    ds->Last();
    EXPECT_TRUE(ds->IsNull("id"));
    EXPECT_EQ(ds->AsS("name"), "n2");
    ds->Delete()->First();

    EXPECT_EQ(ds->ExportIField("id")->Join(","), "1,2,3");
    EXPECT_EQ(ds->ExportSField("name")->Join(","), "n1,n2,n3");
    // The field list is separated by blanks and sets the column order of the export.
    EXPECT_EQ(ds->ExportFields("name id", ",", "\n"), "n1,1\nn2,2\nn3,3");
    auto t = kzDSFromFieldDefs("i_id;s5_name;m_other");
    // CopyRecordTo appends the current row to t and leaves out the named field, so t's name stays
    // Null.
    ds->CopyRecordTo(t->DS(), {}, "name");
    EXPECT_EQ(t->RecordCount(), 1);
    EXPECT_TRUE(t->IsNull("name"));
    EXPECT_EQ(t->AsI("id"), 1);
}

TEST(DatasetJson, RecordToJsonAndBack)
{
    // The field names are mixed case, yet the JSON below is read under id and name, and the l_
    // blob field is left out.
    auto ds = kzDSFromFieldDefs("i_ID;s10_Name;l_pic;d_at;b_ok;f_x");
    ds->Append()->SetI("ID", 7)->SetDT("at", "2024-01-02 03:04:05")->SetB("ok", true)->SetF("x", 1.5, true);
    auto r = kzDSRecord(ds->DS());
    const QString lText = r->ToJsonSO()->Format1("");
    auto j = r->ToJsonSO();
    EXPECT_TRUE(j->IsNull("name"));
    EXPECT_FALSE(j->KeyExists("pic"));
    EXPECT_EQ(j->ToI("id"), 7);
    EXPECT_EQ(j->ToS("at"), "2024-01-02 03:04:05");
    EXPECT_TRUE(j->ToB("ok"));
    // The excluded name id drops the ID field from the object.
    auto k = r->ToJsonSO("id");
    EXPECT_FALSE(k->KeyExists("id"));
    QString lOut;
    kzDSRecord(kzDSFromFieldDefs("i_a")->DS())->ToJson(lOut);
    EXPECT_TRUE(lOut.contains("null")) << lOut.toStdString();

    auto t = kzDSFromFieldDefs("i_id;s10_name;d_at");
    // An array appends one row per object. Unknown keys such as x are ignored, and a JSON null
    // sets the field Null.
    t->FromJson(kzJson(R"([{"id": 1, "name": "a", "at": "2024-05-06 07:08:09"}, {"id": 2, "x": [1], "name": null}])"));
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_EQ(t->First()->AsS("at"), "06.05.2024 07:08:09");
    EXPECT_TRUE(t->Next()->IsNull("name"));
    // An object fills the current row. The value 9999999999 fits, as AsI reads it back in full.
    t->Edit()->FromJson(kzJson(R"({"id": 9999999999})"));
    t->Post();
    EXPECT_EQ(t->AsI("id"), 9999999999LL);
    t->Edit();
    // Excluding ID keeps the held id while the name is taken over.
    kzDSRecord(t->DS())->FromJson(kzJson(R"({"id": 5, "name": "z"})"), "ID");
    t->Post();
    EXPECT_EQ(t->AsI("id"), 9999999999LL);
    EXPECT_EQ(t->AsS("name"), "z");
}

TEST(DatasetLog, DumpMasksPasswords)
{
    QStringList lLines;
    // The test sink catches every log line. Both dumps must show the user but hide the password
    // field and the password key inside the JSON text of the memo.
    TkzLog::SetTestSink([&](const QString &l) { lLines << l; });
    auto ds = kzDSFromFieldDefs("s20_user;s20_password;m_data");
    ds->Append()->SetS("user", "anna")->SetS("password", "geheim1")->SetS("data", R"({"host":"h","password":"geheim2"})", true);
    ds->ToCodeSite("dump");
    kzDSRecord(ds->DS())->ToCodeSite("dump2");
    // Clearing the sink returns logging to normal for later tests.
    TkzLog::SetTestSink({});
    const QString lAll = lLines.join('\n');
    EXPECT_TRUE(lAll.contains("anna"));
    EXPECT_FALSE(lAll.contains("geheim1"));
    EXPECT_FALSE(lAll.contains("geheim2"));
}

TEST(RecordView, CopiesAndPostForms)
{
    auto src = numbers(2);
    auto dst = kzDSFromFieldDefs("i_id;s20_name");
    auto r = kzDSRecord(src->DS());
    // CopyRecordValuesTo needs the target in edit or insert state. Given the target in browse
    // state, it raises this message.
    EXPECT_EQ(message([&] { r->CopyRecordValuesTo(dst->DS()); }),
              "Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus.");
    dst->Append();
    r->CopyRecordValuesTo(dst->DS(), {}, "name");
    dst->Post();
    EXPECT_EQ(dst->AsI("id"), 1);
    EXPECT_TRUE(dst->IsNull("name"));
    dst->Edit();
    // CopyRecordValuesFrom copies in the other direction, from src's current row into dst's row.
    kzDSRecord(dst->DS())->CopyRecordValuesFrom(src->DS());
    dst->Post();
    EXPECT_EQ(dst->AsS("name"), "n1");
    // CopyRecordTo appends a row itself, so the count goes from 1 to 2.
    r->CopyRecordTo(dst->DS());
    EXPECT_EQ(dst->RecordCount(), 2);
    // the view's Post with a callback posts in any state: browse hands the error over
    QString lError;
    r->Post([&](const std::exception &e) { lError = QString::fromUtf8(e.what()); });
    EXPECT_EQ(lError, "Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus.");
    // CurNr with an argument sets the counter and returns the view, which allows chaining.
    EXPECT_EQ(r->CurNr(), 0);
    EXPECT_EQ(r->CurNr(5)->CurNr(), 5);
}

// SetDT accepts ISO dates with or without a time, a T separator, a Z suffix and milliseconds,
// which are dropped. It also accepts German dates, and it keeps 2024-03-31 02:30 exactly as
// written. An impossible date, a word and a bare number all raise.
TEST(DatasetReads, DateTextsThatSetDTAccepts)
{
    auto ds = kzDSFromFieldDefs("d_at");
    ds->Append();
    struct C { const char *Text; const char *Iso; };
    for (const C &c : {C{"2024-03-05", "2024-03-05T00:00:00"}, C{"2024-03-05 07:08", "2024-03-05T07:08:00"},
                       C{"2024-03-05T07:08:09", "2024-03-05T07:08:09"}, C{"2024-03-05T07:08:09Z", "2024-03-05T07:08:09"},
                       C{"2024-03-05 07:08:09.250", "2024-03-05T07:08:09"}, C{"05.03.2024", "2024-03-05T00:00:00"},
                       C{"05.03.2024 07:08:09", "2024-03-05T07:08:09"}, C{"2024-03-31 02:30:00", "2024-03-31T02:30:00"}}) {
        SCOPED_TRACE(c.Text);
        ds->SetDT("at", c.Text);
        EXPECT_EQ(ds->AsDTIso("at"), QString(c.Iso));
    }
    for (const char *lBad : {"2024-02-30", "31.13.2024", "heute", "12"})
        EXPECT_EQ(message([&] { ds->SetDT("at", lBad); }),
                  "Der übergebene String konnte nicht in TDateTime umgewandelt werden.")
            << lBad;
    // Cancel drops the appended row, which was never posted.
    ds->Cancel();
}

// A Null read from a field of any kind is a QVariant of the field's own kind, through AsV and
// through RowValue alike. TkzVariant counts such a value as Null and returns each default.
TEST(DatasetReads, NullReadThroughTkzVariantGivesTheDefault)
{
    auto ds = kzDSFromFieldDefs("i_id;s20_name;f_score;d_born;b_active;l_data");
    ds->Append()->SetN("id")->Post();
    ds->Append()->SetI("id", 7)->SetS("name", "x")->SetF("score", 1.5)->SetB("active", true)->Post();
    ds->First();
    struct C { const char *Field; QMetaType::Type Kind; };
    const C lCases[] = {{"id", QMetaType::LongLong}, {"name", QMetaType::QString}, {"score", QMetaType::Double},
                        {"born", QMetaType::QDateTime}, {"active", QMetaType::Bool}, {"data", QMetaType::QByteArray}};
    for (const C &c : lCases) {
        SCOPED_TRACE(c.Field);
        const QVariant v = ds->AsV(c.Field);
        const QVariant r = ds->DS()->RowValue(0, ds->DS()->FieldIndex(c.Field));
        for (const QVariant &x : {v, r}) {
            EXPECT_EQ(x.typeId(), int(c.Kind));
            EXPECT_TRUE(TkzVariant::IsNull(x));
            EXPECT_EQ(TkzVariant::ToIntDef(x, 5), 5);
            EXPECT_EQ(TkzVariant::ToStrDef(x, "d"), "d");
            EXPECT_EQ(TkzVariant::ToDoubleDef(x, 2.5), 2.5);
            EXPECT_EQ(TkzVariant::ToDateTimeDef(x, 3), 3);
            EXPECT_TRUE(TkzVariant::ToBoolDef(x, true));
        }
        EXPECT_TRUE(ds->IsNull(c.Field));
        EXPECT_EQ(ds->AsS(c.Field), "");
    }
    EXPECT_FALSE(ds->DS()->RowValue(0, 99).isValid());  // outside the fields: no value at all
    // A Null read and written back stays Null; real values are untouched.
    ds->Append()->SetV("id", ds->AsV("id"))->SetV("name", ds->AsV("name"))->Post();
    EXPECT_TRUE(ds->IsNull("id"));
    EXPECT_TRUE(ds->IsNull("name"));
    ds->First()->Next();
    EXPECT_EQ(TkzVariant::ToIntDef(ds->AsV("id"), 5), 7);
    EXPECT_EQ(TkzVariant::ToStrDef(ds->AsV("name"), "d"), "x");
}

// FieldListToDefsArray gives one item per field in the definitions' own notation, so joining the
// items with semicolons restores the original string.
TEST(DatasetFields, DefsArrayRoundTripsAndDebugFlag)
{
    const QString lDefs = "i_id;s40_name;b_active;f_score;c_amount;d_born;m_note;l_photo";
    IkzDatasetPtr ds = kzDSFromFieldDefs(lDefs);
    EXPECT_EQ(ds->FieldListToDefsArray().join(';'), lDefs);
    // The items make the same table again.
    IkzDatasetPtr lCopy = kzDSFromFieldDefs(ds->FieldListToDefsArray().join(';'));
    EXPECT_EQ(lCopy->Fieldnames(), ds->Fieldnames());
    EXPECT_EQ(lCopy->FieldByName("name")->Size(), 40);
    EXPECT_FALSE(ds->FDebug());
    // Debug() sets FDebug and returns the same dataset for chaining, and Debug(false) clears the
    // flag.
    EXPECT_EQ(ds->Debug(), ds);
    EXPECT_TRUE(ds->FDebug());
    ds->Debug(false);
    EXPECT_FALSE(ds->FDebug());
}
