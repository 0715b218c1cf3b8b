// Semester arithmetic: dates, moving, comparing, parsing, texts, the list around today.
#include "framework/p7/kzsemester.h"

#include <gtest/gtest.h>

using namespace zentrive;

namespace {

// Fixes today for one test.
class TodayIs
{
public:
    // Installs a clock callback that always returns the given date. The destructor passes an empty
    // callback, so the fixed date holds only while this object is in scope.
    explicit TodayIs(QDate mDate) { TkzSemester::SetToday([mDate] { return mDate; }); }
    ~TodayIs() { TkzSemester::SetToday({}); }
};

// Create is given an arbitrary fixed date, and Init then overwrites year and semester, so the
// result never depends on today.
std::shared_ptr<TkzSemester> sem(int mJahr, int mSem)
{
    auto lSem = TkzSemester::Create(QDate(2000, 1, 1));
    lSem->Init(mJahr, mSem);
    return lSem;
}

} // namespace

// The cases show summer (1) running from 15 March to 30 September and winter (2) from 1 October to
// 14 March, with January to 14 March counted as winter of the previous year. For example,
// 2025-03-14 gives 2024/2 and 2025-03-15 gives 2025/1. SemJahr packs both values as jahr * 10 +
// sem, so 2024/2 becomes 20242.
TEST(kzSemester, SemesterOfADate)
{
    const struct
    {
        QDate date;
        int jahr, sem;
    } lCases[] = {
        {QDate(2025, 3, 14), 2024, 2}, {QDate(2025, 3, 15), 2025, 1}, {QDate(2025, 9, 30), 2025, 1},
        {QDate(2025, 10, 1), 2025, 2}, {QDate(2025, 1, 1), 2024, 2},  {QDate(2025, 12, 31), 2025, 2},
        {QDate(2024, 2, 29), 2023, 2},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        auto lSem = TkzSemester::Create(c.date);
        EXPECT_EQ(lSem->Jahr(), c.jahr);
        EXPECT_EQ(lSem->Sem(), c.sem);
        EXPECT_EQ(lSem->SemJahr(), c.jahr * 10 + c.sem);
        EXPECT_EQ(TkzSemester::getSemOfDate(c.date), c.sem);
    }
    // getJahrOfDate returns the calendar year 2025 for 2025-03-14 and does not shift it back to
    // the semester year 2024 as Jahr() does.
    EXPECT_EQ(TkzSemester::getJahrOfDate(QDate(2025, 3, 14)), 2025);
}

TEST(kzSemester, StartDaysMoveTheBoundaryButNotTheFixedRule)
{
    auto lSem = TkzSemester::Create(QDate(2025, 1, 1));
    // StartEnd returns the object, so Init can be chained. With (15, 10, 1, 4), 2025-10-14 is
    // still summer 2025, which fits winter starting on 15 October and summer on 1 April.
    lSem->StartEnd(15, 10, 1, 4)->Init(QDate(2025, 10, 14));
    EXPECT_EQ(lSem->SemJahr(), 20251);
    lSem->Init(QDate(2025, 3, 31));
    EXPECT_EQ(lSem->SemJahr(), 20242);
    // The moved boundaries also change the start and end dates: winter 2024 now runs from
    // 2024-10-15 to 2025-03-31.
    EXPECT_EQ(lSem->SemStartDate(), QDate(2024, 10, 15));
    EXPECT_EQ(lSem->SemEndDate(), QDate(2025, 3, 31));
    // The static helper keeps the fixed 15 March rule no matter what any object's StartEnd set, so
    // 2025-03-31 is summer here.
    EXPECT_EQ(TkzSemester::getSemOfDate(QDate(2025, 3, 31)), 1);
}

// Both Create() with no date and Init with a null QDate fall back to the today callback. The fixed
// 2025-06-10 falls in summer 2025.
TEST(kzSemester, NullDateIsToday)
{
    TodayIs lToday(QDate(2025, 6, 10));
    EXPECT_EQ(TkzSemester::Create()->SemJahr(), 20251);
    EXPECT_EQ(SemesterOfToday()->Jahr(), 2025);
    auto lSem = sem(1999, 2);
    // A null date also replaces an already set semester, here 1999/2.
    lSem->Init(QDate());
    EXPECT_EQ(lSem->SemJahr(), 20251);
}

TEST(kzSemester, StartAndEndDates)
{
    EXPECT_EQ(sem(2024, 2)->SemStartDate(), QDate(2024, 10, 1));
    // The end date of a winter lies in the following calendar year.
    EXPECT_EQ(sem(2024, 2)->SemEndDate(), QDate(2025, 3, 14));
    EXPECT_EQ(sem(2024, 1)->SemStartDate(), QDate(2024, 3, 15));
    EXPECT_EQ(sem(2024, 1)->SemEndDate(), QDate(2024, 9, 30));
    // Winter 2023 ends on 2024-03-14 even though 2024 has a 29 February.
    EXPECT_EQ(sem(2023, 2)->SemEndDate(), QDate(2024, 3, 14));
}

// AddSem(n) steps n half-years. For example, 2023/2 + 3 goes 2024/1, 2024/2, 2025/1, and 2024/1 +
// 10 is five whole years, giving 2029/1. NextSem(n) must reach the same semester as AddSem(n).
TEST(kzSemester, Moving)
{
    const struct
    {
        int jahr, sem;
        int add;
        int jahrAfter, semAfter;
    } lAdd[] = {
        {2023, 2, 3, 2025, 1}, {2024, 1, 3, 2025, 2}, {2024, 2, 2, 2025, 2}, {2024, 1, 1, 2024, 2},
        {2024, 2, 1, 2025, 1}, {2024, 2, 0, 2024, 2}, {2024, 1, 10, 2029, 1},
    };
    for (const auto &c : lAdd) {
        // testing::Message builds the trace text from the numbers, so a failure shows which row
        // broke.
        SCOPED_TRACE(testing::Message() << c.jahr << "/" << c.sem << " + " << c.add);
        auto lSem = sem(c.jahr, c.sem);
        lSem->AddSem(c.add);
        EXPECT_EQ(lSem->Jahr(), c.jahrAfter);
        EXPECT_EQ(lSem->Sem(), c.semAfter);
        auto lNext = sem(c.jahr, c.sem);
        lNext->NextSem(c.add);
        EXPECT_TRUE(lNext->IsEqual(lSem));
    }
    // Back by one: summer Y -> winter Y-1, winter Y -> summer Y.
    EXPECT_EQ(std::static_pointer_cast<TkzSemester>(sem(2024, 1)->PrevSem(1))->SemJahr(), 20232);
    // The movers return a pointer that is cast back to TkzSemester here to read SemJahr.
    EXPECT_EQ(std::static_pointer_cast<TkzSemester>(sem(2024, 2)->PrevSem(1))->SemJahr(), 20241);
    // 2024/2 minus 3 steps goes 2024/1, 2023/2, 2023/1.
    EXPECT_EQ(std::static_pointer_cast<TkzSemester>(sem(2024, 2)->SubtractSem(3))->SemJahr(), 20231);
    EXPECT_EQ(std::static_pointer_cast<TkzSemester>(sem(2024, 2)->NextSem(2))->SemJahr(), 20252);
    // Year moves keep the semester: 2024 + 3 - 1 gives 2026, still winter.
    EXPECT_EQ(std::static_pointer_cast<TkzSemester>(sem(2024, 2)->AddJahr(3)->SubtractJahr(1))->SemJahr(), 20262);
    // Two NextJahr calls and one PrevJahr are a net move of one year: 2024/1 becomes 2025/1.
    EXPECT_EQ(std::static_pointer_cast<TkzSemester>(sem(2024, 1)->NextJahr()->NextJahr()->PrevJahr())->SemJahr(), 20251);
}

TEST(kzSemester, AddThenSubtractIsTheIdentity)
{
    // For both semesters and every n from 0 to 10, subtracting n must undo adding n.
    for (int lSemNr : {1, 2}) {
        for (int n = 0; n <= 10; ++n) {
            SCOPED_TRACE(testing::Message() << "sem " << lSemNr << " n " << n);
            auto lSem = sem(2024, lSemNr);
            lSem->AddSem(n);
            lSem->SubtractSem(n);
            EXPECT_EQ(lSem->SemJahr(), 20240 + lSemNr);
            // Each single step keeps chronological order.
            auto lMoved = sem(2024, lSemNr);
            lMoved->AddSem(n);
            // n == 0 leaves the semester equal to itself, so IsGreater would be false and that
            // case is skipped.
            if (n > 0) {
                EXPECT_TRUE(lMoved->IsGreater(sem(2024, lSemNr)));
            }
        }
    }
}

// Each semester has the other one as its neighbour on both sides. The year changes only across the
// winter-to-summer boundary: summer 2024 follows winter 2023, and winter 2024 precedes summer
// 2025.
TEST(kzSemester, NeighboursAndTerms)
{
    auto lSummer = sem(2024, 1), lWinter = sem(2024, 2);
    EXPECT_EQ(lSummer->GetNextSem(), 2);
    EXPECT_EQ(lSummer->GetNextJahr(), 2024);
    EXPECT_EQ(lSummer->GetPrevSem(), 2);
    EXPECT_EQ(lSummer->GetPrevJahr(), 2023);
    EXPECT_EQ(lWinter->GetNextSem(), 1);
    EXPECT_EQ(lWinter->GetNextJahr(), 2025);
    EXPECT_EQ(lWinter->GetPrevSem(), 1);
    EXPECT_EQ(lWinter->GetPrevJahr(), 2024);

    // Term numbers the semesters the other way round: winter is term 1 and summer is term 2.
    EXPECT_EQ(lSummer->Term(), 2);
    EXPECT_EQ(lWinter->Term(), 1);
    lSummer->Term(1);
    EXPECT_EQ(lSummer->Sem(), 2);
    // A term outside 1 and 2 leaves the semester as it was.
    lSummer->Term(7);
    EXPECT_EQ(lSummer->Sem(), 2);
    lSummer->Term(2);
    EXPECT_EQ(lSummer->Sem(), 1);
    // TermToSem maps any value other than 1 or 2 to 0, and SemToTerm does the same for 5.
    for (int v : {0, 3, -1})
        EXPECT_EQ(TkzSemester::TermToSem(v), 0);
    EXPECT_EQ(TkzSemester::TermToSem(1), 2);
    EXPECT_EQ(TkzSemester::SemToTerm(1), 2);
    EXPECT_EQ(TkzSemester::SemToTerm(2), 1);
    EXPECT_EQ(TkzSemester::SemToTerm(5), 0);
}

// The order is by year, then semester: winter 2023 < summer 2024 < winter 2024 < summer 2025. Both
// strict comparisons are false against an equal semester.
TEST(kzSemester, Comparing)
{
    auto s24 = sem(2024, 1), w24 = sem(2024, 2), s25 = sem(2025, 1), w23 = sem(2023, 2);
    EXPECT_TRUE(w24->IsGreater(s24));
    EXPECT_TRUE(s25->IsGreater(w24));
    EXPECT_TRUE(s24->IsGreater(w23));
    EXPECT_FALSE(s24->IsGreater(s24));
    EXPECT_TRUE(s24->IsSmaller(w24));
    EXPECT_TRUE(w24->IsSmaller(s25));
    EXPECT_FALSE(w24->IsSmaller(w24));
    EXPECT_TRUE(w24->IsEqual(sem(2024, 2)));
    EXPECT_FALSE(w24->IsEqual(s24));
    // A null pointer compares unequal and returns false.
    EXPECT_FALSE(w24->IsEqual(nullptr));
    auto lCopy = sem(1990, 1);
    // AssignSemJahr takes the year and semester from an object passed by reference.
    lCopy->AssignSemJahr(*w24);
    EXPECT_TRUE(lCopy->IsEqual(w24));
}

TEST(kzSemester, Texts)
{
    auto w = sem(2024, 2), s = sem(2025, 1);
    EXPECT_EQ(w->SemShort(), "WS");
    EXPECT_EQ(s->SemShort(), "SS");
    EXPECT_EQ(w->SemShortEx(), "WiSe");
    EXPECT_EQ(s->SemShortEx(), "SoSe");
    EXPECT_EQ(w->SemStr(), "Wintersemester");
    EXPECT_EQ(s->SemStr(), "Sommersemester");
    EXPECT_EQ(w->JahrShort(), "2024");
    // A winter's year text spans two calendar years, while a summer shows one year.
    EXPECT_EQ(w->JahrStr(), "2024/2025");
    EXPECT_EQ(s->JahrStr(), "2025");
    EXPECT_EQ(w->JahrStrShort(), "24/25");
    EXPECT_EQ(s->JahrStrShort(), "25");
    EXPECT_EQ(w->SemJahrShort(), "WS 2024/2025");
    EXPECT_EQ(w->SemJahrShortEx(), "WiSe 2024/2025");
    EXPECT_EQ(w->SemJahrShortEx2(), "WiSe 24/25");
    EXPECT_EQ(w->SemJahrStr(), "Wintersemester 2024/2025");
    EXPECT_EQ(s->SemJahrStr(), "Sommersemester 2025");
    // The short form takes the last two digits of each year, so winter 2099 wraps to "99/00".
    EXPECT_EQ(sem(2099, 2)->JahrStrShort(), "99/00");
    // Any number other than 1 takes the winter words.
    EXPECT_EQ(sem(2024, 0)->SemShort(), "WS");
}

// vor = true puts the semester word before the year and false puts it after, joined by one space.
// The year forms differ: _2 gives "24"; _25 gives "24/25" in winter but "24" in summer; _4 gives
// "2024"; _49 gives "2024/2025" in winter and "2024" in summer. For semesters 0 and 3 the word is
// empty and so are the two-year forms, yet the space stays, as in " 2024" and " ".
TEST(kzSemester, SemJahrFormat)
{
    const struct
    {
        int sem;
        TkzSemFormat f;
        TkzJahrFormat j;
        bool vor;
        const char *text;
    } lCases[] = {
        {2, kz_SemFormat_2, kz_JahrFormat_2, true, "WS 24"},
        {2, kz_SemFormat_2, kz_JahrFormat_25, true, "WS 24/25"},
        {2, kz_SemFormat_4, kz_JahrFormat_4, true, "WiSe 2024"},
        {2, kz_SemFormat_long, kz_JahrFormat_49, true, "Wintersemester 2024/2025"},
        {2, kz_SemFormat_4, kz_JahrFormat_49, false, "2024/2025 WiSe"},
        {1, kz_SemFormat_2, kz_JahrFormat_25, true, "SS 24"},
        {1, kz_SemFormat_4, kz_JahrFormat_49, true, "SoSe 2024"},
        {1, kz_SemFormat_long, kz_JahrFormat_2, false, "24 Sommersemester"},
        {3, kz_SemFormat_4, kz_JahrFormat_4, true, " 2024"},
        {3, kz_SemFormat_4, kz_JahrFormat_49, true, " "},
        {0, kz_SemFormat_2, kz_JahrFormat_25, false, " "},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sem(2024, c.sem)->SemJahrFormat(c.f, c.j, c.vor), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(sem(2024, 1)->SemFormat(kz_SemFormat_4), "SoSe");
    // Unlike SemShort, SemFormat gives an empty word for a semester number other than 1 or 2.
    EXPECT_EQ(sem(2024, 9)->SemFormat(kz_SemFormat_4), "");
}

// The text is a semester word, whitespace, then a year. The words are matched ignoring case, and
// surrounding whitespace including tabs and CR/LF is trimmed. The second half of a winter year,
// "/25" or "/2025", is accepted. Years of one or two digits are placed in a century: 0 to 80 go to
// 2000 + n ("SS 80" gives 2080), and 81 to 99 go to 1900 + n ("SS 81" gives 1981).
TEST(kzSemester, ParsingGoodTexts)
{
    const struct
    {
        const char *text;
        int jahr, sem;
    } lCases[] = {
        {"WS 2024/25", 2024, 2}, {"wise 24", 2024, 2},        {"Wintersemester 2024", 2024, 2},
        {"SoSe 99", 1999, 1},    {"SS 80", 2080, 1},          {"SS 81", 1981, 1},
        {"ss 0", 2000, 1},       {"Sommer 2025", 2025, 1},    {"WINTER 1901", 1901, 2},
        {"  WS 2024/2025  ", 2024, 2}, {"SoSe \t 25\r\n", 2025, 1}, {"SOMMERSEMESTER 07", 2007, 1},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.text);
        auto lSem = sem(1990, 1);
        lSem->Init(QString::fromUtf8(c.text));
        EXPECT_EQ(lSem->Jahr(), c.jahr);
        EXPECT_EQ(lSem->Sem(), c.sem);
    }
    auto lSem = sem(2020, 2);
    // A text that is only whitespace leaves the semester unchanged and does not throw.
    lSem->Init(QStringLiteral("   "));
    EXPECT_EQ(lSem->SemJahr(), 20202);
}

// Bad text throws EkzSemesterConvert. The message shows which part failed: an unknown or partial
// word, a missing space, or a bare "W" gives the word message; a missing, signed, three-digit,
// hex, suffixed or out-of-range year (1900 and 1024 are refused, 1901 is accepted) gives the year
// message. In every case the semester stays 2020/1 and no change event fires.
TEST(kzSemester, ParsingBadTextsLeavesTheSemester)
{
    const QString cWord = QStringLiteral("Der Semesterstring ist ungültig!");
    const QString cYear = QStringLiteral("Die Jahreszahl ist ungültig!");
    const struct
    {
        const char *text;
        bool word;
    } lCases[] = {
        {"Herbst 2024", true}, {"W 2024", true},     {"WS2024", true},  {"Sommersem 2024", true},
        {"WS abc", false},     {"SS", false},        {"WS -1", false},  {"SoSe 100", false},
        {"SoSe 1900", false},  {"WS 1024", false},   {"WS 999", false}, {"WS +24", false},
        {"WS 24a", false},     {"WS /25", false},    {"WS 0x18", false},
    };
    for (const auto &c : lCases) {
        SCOPED_TRACE(c.text);
        auto lSem = sem(2020, 1);
        int lEvents = 0;
        lSem->OnSemesterChanged = [&](IkzSemester *) { ++lEvents; };
        try {
            lSem->Init(QString::fromUtf8(c.text));
            // Reached only when Init returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const EkzSemesterConvert &e) {
            EXPECT_EQ(e.message(), c.word ? cWord : cYear);
        }
        EXPECT_EQ(lSem->SemJahr(), 20201);
        EXPECT_EQ(lEvents, 0);
    }
}

// SemList(from, to) takes offsets from today's semester, inclusive at both ends, whatever semester
// the object holds. Each entry is the four-letter word plus the start year only, as in "WiSe
// 2024". A start after the end gives an empty list.
TEST(kzSemester, SemList)
{
    {
        TodayIs lToday(QDate(2025, 6, 15));
        const QStringList lList = SemesterOfToday()->SemList(-1, 1)->AsArray();
        EXPECT_EQ(lList, (QStringList{"WiSe 2024", "SoSe 2025", "WiSe 2025"}));
        EXPECT_EQ(SemesterOfToday()->SemList(1, 0)->Count(), 0);
        EXPECT_EQ(SemesterOfToday()->SemList(0, 0)->AsArray(), QStringList{"SoSe 2025"});
        // The object itself does not matter, only today.
        EXPECT_EQ(sem(1999, 1)->SemList(-3, -2)->AsArray(), (QStringList{"WiSe 2023", "SoSe 2024"}));
    }
    {
        // 2026-03-14 is the last day of winter 2025, so offset 0 is still WiSe 2025.
        TodayIs lToday(QDate(2026, 3, 14));
        EXPECT_EQ(SemesterOfToday()->SemList(0, 2)->AsArray(), (QStringList{"WiSe 2025", "SoSe 2026", "WiSe 2026"}));
    }
}

TEST(kzSemester, ChangeEventsFromTheSetters)
{
    auto lSem = sem(2024, 1);
    QList<int> lSeen;
    // The callback gets the changed object as sender and records jahr * 10 + sem at the moment it
    // fires.
    lSem->OnSemesterChanged = [&](IkzSemester *mSender) {
        EXPECT_EQ(mSender, lSem.get());
        lSeen << mSender->Jahr() * 10 + mSender->Sem();
    };
    lSem->Init(QStringLiteral("WS 2030"));
    // Parsing from 2024/1 fires once per part: first the semester (2024/2), then the year
    // (2030/2).
    EXPECT_EQ(lSeen, (QList<int>{20242, 20302}));
    lSeen.clear();
    lSem->Init(QDate(2025, 5, 1));
    EXPECT_EQ(lSeen.size(), 2);
    EXPECT_EQ(lSeen.last(), 20251);
    lSeen.clear();
    // AddSem, AddJahr, both numeric Init overloads and Term fire no event. This chain ends at
    // 2025/2.
    lSem->AddSem(3)->AddJahr(1)->Init(20251)->Init(2025, 1)->Term(1);
    EXPECT_TRUE(lSeen.isEmpty());
    lSem->Init(2025, 1);
    // From summer 2025, one step back into winter 2024 fires exactly one event.
    lSem->SubtractSem(1);
    EXPECT_EQ(lSeen, QList<int>{20242});
    lSeen.clear();
    lSem->SubtractSem(1); // from winter: no event
    EXPECT_TRUE(lSeen.isEmpty());
    lSem->Jahr(2000)->Sem(1);
    // The Jahr and Sem setters fire on every call, even when the value stays the same, as the
    // second 20001 shows.
    EXPECT_EQ(lSeen, (QList<int>{20001, 20001}));
}
