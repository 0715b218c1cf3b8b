/*
 * Keeps one semester as a year and a number (1 summer, 2 winter), and derives from it dates,
 * neighbouring semesters, comparisons and German texts. Create sets the start days and then the
 * semester of a date; every setter returns the object through shared_from_this, so calls chain and
 * the object must be owned by a shared_ptr. A clock function set with SetToday is shared by all
 * objects. Only the Jahr and Sem setters report through OnSemesterChanged; Init from numbers,
 * Term, AddSem and the year moves write the fields directly.
 */
#include "framework/p7/kzsemester.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace zentrive {

namespace {

QMutex gTodayLock;
TkzTodayFunc gToday;

// Third and fourth character of the year's decimal text.
QString twoDigits(int mYear)
{
    return QString::number(mYear).mid(2, 2);
}

bool isSummer(int mSem)
{
    return mSem == 1;
}

} // namespace

// ---- clock ---------------------------------------------------------------------------------

void TkzSemester::SetToday(TkzTodayFunc mToday)
{
    QMutexLocker lLock(&gTodayLock);
    gToday = std::move(mToday);
}

QDate TkzSemester::Today()
{
    TkzTodayFunc lToday;
    {
        QMutexLocker lLock(&gTodayLock);
        // The function is copied under the lock and called outside it, so a clock function may
        // itself call SetToday without blocking on the non-recursive lock.
        lToday = gToday;
    }
    return lToday ? lToday() : QDate::currentDate();
}

// ---- construction --------------------------------------------------------------------------

std::shared_ptr<TkzSemester> TkzSemester::Create(const QDate &mDate)
{
    // Plain new because the constructor is protected and make_shared cannot reach it; the
    // shared_ptr must exist before Init, whose setters call shared_from_this.
    std::shared_ptr<TkzSemester> lSem(new TkzSemester());
    lSem->StartEnd(1, 10, 15, 3);
    lSem->Init(mDate.isValid() ? mDate : Today());
    return lSem;
}

IkzSemesterPtr SemesterOfToday()
{
    return TkzSemester::Create(TkzSemester::Today());
}

void TkzSemester::changed()
{
    if (OnSemesterChanged)
        OnSemesterChanged(this);
}

IkzSemesterPtr TkzSemester::Jahr(int mValue)
{
    FJahr = mValue;
    changed();
    return self();
}

IkzSemesterPtr TkzSemester::Sem(int mValue)
{
    FSem = mValue;
    changed();
    return self();
}

int TkzSemester::Term() const
{
    return SemToTerm(FSem);
}

IkzSemesterPtr TkzSemester::Term(int mValue)
{
    // Term 1 maps to Sem 2 (winter) and term 2 to Sem 1 (summer); any other value leaves FSem as
    // it is, and no change is reported.
    if (mValue == 1 || mValue == 2)
        FSem = TermToSem(mValue);
    return self();
}

IkzSemesterPtr TkzSemester::StartEnd(int mStartDayWiSe, int mStartMonthWiSe, int mStartDaySoSe, int mStartMonthSoSe)
{
    FStartDayWiSe = mStartDayWiSe;
    FStartMonthWiSe = mStartMonthWiSe;
    FStartDaySoSe = mStartDaySoSe;
    FStartMonthSoSe = mStartMonthSoSe;
    return self();
}

IkzSemesterPtr TkzSemester::Init(const QDate &mDate)
{
    const QDate lDate = mDate.isValid() ? mDate : Today();
    const int lYear = lDate.year();
    const QDate lSummer(lYear, FStartMonthSoSe, FStartDaySoSe);
    const QDate lWinter(lYear, FStartMonthWiSe, FStartDayWiSe);
    // With the default start days, 14 March 2025 is before 15 March and gives winter 2024; 20 May
    // 2025 gives summer 2025; 1 October 2025 is not before the winter start and gives winter 2025.
    if (lDate < lSummer) {
        Sem(2);
        Jahr(lYear - 1);
    } else if (lDate < lWinter) {
        Sem(1);
        Jahr(lYear);
    } else {
        Sem(2);
        Jahr(lYear);
    }
    return self();
}

IkzSemesterPtr TkzSemester::Init(int mSemJahr)
{
    FJahr = mSemJahr / 10;
    FSem = mSemJahr % 10;
    return self();
}

IkzSemesterPtr TkzSemester::Init(int mJahr, int mSem)
{
    FJahr = mJahr;
    FSem = mSem;
    return self();
}

IkzSemesterPtr TkzSemester::Init(const QString &mSemJahrStr)
{
    const QString lText = mSemJahrStr.trimmed();
    if (lText.isEmpty())
        return self();

    const qsizetype lBlank = lText.indexOf(QLatin1Char(' '));
    const QString lWord = lBlank < 0 ? lText : lText.left(lBlank);
    // For "WS 2024/25" the word is "WS" and the year text "2024/25", cut at the slash to "2024".
    QString lYearText = lBlank < 0 ? QString() : lText.mid(lBlank + 1);
    const qsizetype lSlash = lYearText.indexOf(QLatin1Char('/'));
    if (lSlash >= 0)
        lYearText.truncate(lSlash);
    lYearText = lYearText.trimmed();

    static const char *const cWinter[] = {"WS", "WiSe", "Winter", "Wintersemester"};
    static const char *const cSummer[] = {"SS", "SoSe", "Sommer", "Sommersemester"};
    int lSem = 0;
    for (const char *lName : cWinter)
        if (lWord.compare(QLatin1String(lName), Qt::CaseInsensitive) == 0)
            lSem = 2;
    for (const char *lName : cSummer)
        if (lWord.compare(QLatin1String(lName), Qt::CaseInsensitive) == 0)
            lSem = 1;
    if (lSem == 0)
        throw EkzSemesterConvert(QStringLiteral("Der Semesterstring ist ungültig!"));

    // Four-digit years above 1900 stand; one or two digits follow the 81-99 / 00-80 rule;
    // anything else (100-1900, signs, letters) is refused before the object changes.
    bool lOk = false;
    const int lValue = lYearText.toInt(&lOk, 10);
    const bool lDigitsOnly = !lYearText.isEmpty()
                             && std::all_of(lYearText.cbegin(), lYearText.cend(),
                                            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    int lYear = -1;
    if (lOk && lDigitsOnly) {
        // "2024" stays 2024, "99" becomes 1999, "24" becomes 2024, while "1850" and "123" match no
        // branch and are refused.
        if (lValue > 1900)
            lYear = lValue;
        else if (lValue >= 81 && lValue <= 99)
            lYear = lValue + 1900;
        else if (lValue >= 0 && lValue <= 80)
            lYear = lValue + 2000;
    }
    if (lYear < 0)
        throw EkzSemesterConvert(QStringLiteral("Die Jahreszahl ist ungültig!"));

    // Both setters run only after every check has passed, so a thrown text leaves Sem and Jahr as
    // they were.
    Sem(lSem);
    Jahr(lYear);
    return self();
}

// ---- moving --------------------------------------------------------------------------------

IkzSemesterPtr TkzSemester::AddSem(int mCount)
{
    if (mCount <= 0)
        return self();
    // Each pair of semesters is one year, and an odd rest moves one more step. Summer 2024 plus 3:
    // Jahr becomes 2025, then summer turns to winter, giving winter 2025. Winter 2024 plus 1 gives
    // summer 2025.
    FJahr += mCount / 2;
    if (mCount % 2 == 1) {
        if (isSummer(FSem)) {
            FSem = 2;
        } else {
            FSem = 1;
            FJahr += 1;
        }
    }
    return self();
}

IkzSemesterPtr TkzSemester::SubtractSem(int mCount)
{
    if (mCount <= 0)
        return self();
    // Mirror of AddSem: summer 2024 minus 1 gives winter 2023, and winter 2024 minus 1 gives
    // summer 2024; zero or negative counts change nothing.
    FJahr -= mCount / 2;
    if (mCount % 2 == 1) {
        if (isSummer(FSem)) {
            FSem = 2;
            Jahr(FJahr - 1);
        } else {
            FSem = 1;
        }
    }
    return self();
}

IkzSemesterPtr TkzSemester::AddJahr(int mCount)
{
    FJahr += mCount;
    return self();
}

IkzSemesterPtr TkzSemester::SubtractJahr(int mCount)
{
    FJahr -= mCount;
    return self();
}

IkzSemesterPtr TkzSemester::NextJahr() { return AddJahr(1); }
IkzSemesterPtr TkzSemester::PrevJahr() { return SubtractJahr(1); }
IkzSemesterPtr TkzSemester::NextSem(int mCount) { return AddSem(mCount); }
IkzSemesterPtr TkzSemester::PrevSem(int mCount) { return SubtractSem(mCount); }

// Next and previous Sem are equal because semesters alternate; only the year differs. For winter
// 2024, next is summer 2025 and previous is summer 2024.
int TkzSemester::GetNextSem() const { return isSummer(FSem) ? 2 : 1; }
int TkzSemester::GetPrevSem() const { return isSummer(FSem) ? 2 : 1; }
int TkzSemester::GetNextJahr() const { return isSummer(FSem) ? FJahr : FJahr + 1; }
int TkzSemester::GetPrevJahr() const { return isSummer(FSem) ? FJahr - 1 : FJahr; }

// ---- comparing -----------------------------------------------------------------------------

bool TkzSemester::IsEqual(const IkzSemesterPtr &mSemester) const
{
    return mSemester && mSemester->Sem() == FSem && mSemester->Jahr() == FJahr;
}

bool TkzSemester::IsGreater(const IkzSemesterPtr &mSemester) const
{
    if (!mSemester)
        return false;
    // Compares the year first, then Sem within a year: a year's summer (1) comes before its winter
    // (2), since the winter starts later. A null argument gives false.
    return mSemester->Jahr() < FJahr || (mSemester->Jahr() == FJahr && mSemester->Sem() < FSem);
}

bool TkzSemester::IsSmaller(const IkzSemesterPtr &mSemester) const
{
    if (!mSemester)
        return false;
    return FJahr < mSemester->Jahr() || (FJahr == mSemester->Jahr() && FSem < mSemester->Sem());
}

// ---- dates ---------------------------------------------------------------------------------

QDate TkzSemester::SemStartDate() const
{
    if (isSummer(FSem))
        return QDate(FJahr, FStartMonthSoSe, FStartDaySoSe);
    return QDate(FJahr, FStartMonthWiSe, FStartDayWiSe);
}

QDate TkzSemester::SemEndDate() const
{
    // Summer 2025 ends 30 September 2025; winter 2024 ends 14 March 2025, the day before the next
    // summer starts.
    if (isSummer(FSem))
        return QDate(FJahr, FStartMonthWiSe, FStartDayWiSe).addDays(-1);
    return QDate(FJahr + 1, FStartMonthSoSe, FStartDaySoSe).addDays(-1);
}

int TkzSemester::getJahrOfDate(const QDate &mDate)
{
    return mDate.year();
}

int TkzSemester::getSemOfDate(const QDate &mDate)
{
    const int lMonth = mDate.month();
    // 14 March gives 2, 15 March gives 1, 30 September gives 1 and 1 October gives 2; the StartEnd
    // values of an object do not enter.
    if (lMonth >= 4 && lMonth <= 9)
        return 1;
    if (lMonth == 3)
        return mDate.day() >= 15 ? 1 : 2;
    return 2;
}

int TkzSemester::TermToSem(int mTerm)
{
    return mTerm == 1 ? 2 : mTerm == 2 ? 1 : 0;
}

int TkzSemester::SemToTerm(int mSemester)
{
    return mSemester == 1 ? 2 : mSemester == 2 ? 1 : 0;
}

void TkzSemester::AssignSemJahr(const IkzSemester &mSemester)
{
    FSem = mSemester.Sem();
    FJahr = mSemester.Jahr();
}

// ---- texts ---------------------------------------------------------------------------------

QString TkzSemester::JahrShort() const { return QString::number(FJahr); }

QString TkzSemester::JahrStr() const
{
    if (isSummer(FSem))
        return QString::number(FJahr);
    return QStringLiteral("%1/%2").arg(FJahr).arg(FJahr + 1);
}

QString TkzSemester::JahrStrShort() const
{
    if (isSummer(FSem))
        return twoDigits(FJahr);
    return twoDigits(FJahr) + QLatin1Char('/') + twoDigits(FJahr + 1);
}

QString TkzSemester::SemShort() const { return isSummer(FSem) ? QStringLiteral("SS") : QStringLiteral("WS"); }
QString TkzSemester::SemShortEx() const { return isSummer(FSem) ? QStringLiteral("SoSe") : QStringLiteral("WiSe"); }
QString TkzSemester::SemStr() const
{
    return isSummer(FSem) ? QStringLiteral("Sommersemester") : QStringLiteral("Wintersemester");
}

QString TkzSemester::SemFormat(TkzSemFormat mSemFormat) const
{
    // A Sem that is neither summer nor winter gives an empty word, instead of the winter word the
    // text methods would produce.
    if (FSem != 1 && FSem != 2)
        return QString();
    switch (mSemFormat) {
    case kz_SemFormat_2: return SemShort();
    case kz_SemFormat_4: return SemShortEx();
    case kz_SemFormat_long: return SemStr();
    }
    return QString();
}

QString TkzSemester::SemJahrShort() const { return SemShort() + QLatin1Char(' ') + JahrStr(); }
QString TkzSemester::SemJahrShortEx() const { return SemShortEx() + QLatin1Char(' ') + JahrStr(); }
QString TkzSemester::SemJahrShortEx2() const { return SemShortEx() + QLatin1Char(' ') + JahrStrShort(); }
QString TkzSemester::SemJahrStr() const { return SemStr() + QLatin1Char(' ') + JahrStr(); }

QString TkzSemester::SemJahrFormat(TkzSemFormat mSemFormat, TkzJahrFormat mJahrFormat, bool mSemVorJahr) const
{
    // Only the two formats that add the winter's second year need a valid Sem; the two-digit and
    // four-digit formats print FJahr as it is.
    const bool lValid = FSem == 1 || FSem == 2;
    const QString lWord = SemFormat(mSemFormat);
    QString lYear;
    switch (mJahrFormat) {
    case kz_JahrFormat_2: lYear = twoDigits(FJahr); break;
    case kz_JahrFormat_25: lYear = lValid ? JahrStrShort() : QString(); break;
    case kz_JahrFormat_4: lYear = QString::number(FJahr); break;
    case kz_JahrFormat_49: lYear = lValid ? JahrStr() : QString(); break;
    }
    return mSemVorJahr ? lWord + QLatin1Char(' ') + lYear : lYear + QLatin1Char(' ') + lWord;
}

kz::IkzSListPtr TkzSemester::SemList(int mFromDelta, int mToDelta) const
{
    kz::IkzSListPtr lList = kz::kzSList();
    for (int d = mFromDelta; d <= mToDelta; ++d) {
        // Each entry starts from today's semester, not from this object, so SemList(-1, 1) on any
        // object lists the semester before today's, today's, and the next.
        const IkzSemesterPtr lSem = SemesterOfToday();
        if (d < 0)
            lSem->PrevSem(-d);
        else
            lSem->NextSem(d);
        lList->Add(lSem->SemJahrFormat(kz_SemFormat_4, kz_JahrFormat_4, true));
    }
    return lList;
}

} // namespace zentrive
