// One semester of the German academic year: summer (Sem 1, from 15 March) or winter (Sem 2,
// from 1 October, running into the next calendar year; Jahr is the year it starts in).
//
// Usage:
//   IkzSemesterPtr s = SemesterOfToday();               // today's semester, default start days
//   s->NextSem(1);                                        // chains: operations return the object
//   int year = s->Jahr(), term = s->Term();               // term: 1 winter, 2 summer
//   auto w = TkzSemester::Create(QDate(2025, 3, 14));     // winter 2024
//   w->SemJahrShortEx2();                                 // "WiSe 24/25"
//   w->SemJahrFormat(kz_SemFormat_4, kz_JahrFormat_4, true); // "WiSe 2024"
//   w->Init(QStringLiteral("SoSe 99"));                   // summer 1999; raises EkzSemesterConvert
//   SemesterOfToday()->SemList(-1, 1);                    // previous, current, next as "WiSe 2024"
// Tests fix "today" with TkzSemester::SetToday (an empty function restores the clock).
#pragma once

#include "Common/base/kzexception.h"
#include "Common/lists/kzslist.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace zentrive {

// The semester word.
enum TkzSemFormat { kz_SemFormat_2, kz_SemFormat_4, kz_SemFormat_long };
// The year text: two digits, two digits with the winter's second year, four digits, four with it.
enum TkzJahrFormat { kz_JahrFormat_2, kz_JahrFormat_25, kz_JahrFormat_4, kz_JahrFormat_49 };

// Raised by the text parser with "Der Semesterstring ist ungültig!" or "Die Jahreszahl ist ungültig!".
class EkzSemesterConvert : public kz::EkzException
{
public:
    using kz::EkzException::EkzException;
};

class IkzSemester;
using IkzSemesterPtr = std::shared_ptr<IkzSemester>;

class IkzSemester
{
public:
    virtual ~IkzSemester() = default;
    virtual int Jahr() const = 0;
    virtual IkzSemesterPtr Jahr(int mValue) = 0;
    // 1 summer, 2 winter.
    virtual int Sem() const = 0;
    virtual IkzSemesterPtr Sem(int mValue) = 0;
    // 1 winter, 2 summer; other values set nothing.
    virtual int Term() const = 0;
    virtual IkzSemesterPtr Term(int mValue) = 0;
    virtual IkzSemesterPtr StartEnd(int mStartDayWiSe, int mStartMonthWiSe, int mStartDaySoSe, int mStartMonthSoSe) = 0;
    // A null date means today.
    virtual IkzSemesterPtr Init(const QDate &mDate) = 0;
    // Jahr * 10 + Sem, unchecked.
    virtual IkzSemesterPtr Init(int mSemJahr) = 0;
    virtual IkzSemesterPtr Init(int mJahr, int mSem) = 0;
    // "WS 2024/25", "wise 24", "Sommersemester 2025"; an empty text changes nothing.
    // A bad text raises EkzSemesterConvert and leaves the object unchanged.
    virtual IkzSemesterPtr Init(const QString &mSemJahrStr) = 0;
    virtual IkzSemesterPtr AddSem(int mCount) = 0;
    virtual IkzSemesterPtr AddJahr(int mCount) = 0;
    virtual IkzSemesterPtr SubtractSem(int mCount) = 0;
    virtual IkzSemesterPtr SubtractJahr(int mCount) = 0;
    virtual bool IsEqual(const IkzSemesterPtr &mSemester) const = 0;
    virtual bool IsGreater(const IkzSemesterPtr &mSemester) const = 0;
    virtual bool IsSmaller(const IkzSemesterPtr &mSemester) const = 0;
    // Year and semester number of the following / preceding semester.
    virtual int GetNextJahr() const = 0;
    virtual int GetNextSem() const = 0;
    virtual int GetPrevJahr() const = 0;
    virtual int GetPrevSem() const = 0;
    virtual IkzSemesterPtr NextJahr() = 0;
    virtual IkzSemesterPtr NextSem(int mCount = 1) = 0;
    virtual IkzSemesterPtr PrevJahr() = 0;
    virtual IkzSemesterPtr PrevSem(int mCount = 1) = 0;
    // Today's semester moved by each delta from mFromDelta to mToDelta, as "SoSe 2025".
    virtual kz::IkzSListPtr SemList(int mFromDelta, int mToDelta) const = 0;
    virtual QString SemJahrFormat(TkzSemFormat mSemFormat, TkzJahrFormat mJahrFormat, bool mSemVorJahr) const = 0;
};

using TkzSemesterChanged = std::function<void(IkzSemester *mSender)>;
using TkzTodayFunc = std::function<QDate()>;

class TkzSemester : public IkzSemester, public std::enable_shared_from_this<TkzSemester>
{
public:
    // Start days 1 October / 15 March, then the semester of mDate (a null date: today).
    static std::shared_ptr<TkzSemester> Create(const QDate &mDate = QDate());

    int Jahr() const override { return FJahr; }
    IkzSemesterPtr Jahr(int mValue) override;
    int Sem() const override { return FSem; }
    IkzSemesterPtr Sem(int mValue) override;
    int Term() const override;
    IkzSemesterPtr Term(int mValue) override;
    IkzSemesterPtr StartEnd(int mStartDayWiSe, int mStartMonthWiSe, int mStartDaySoSe, int mStartMonthSoSe) override;
    IkzSemesterPtr Init(const QDate &mDate) override;
    IkzSemesterPtr Init(int mSemJahr) override;
    IkzSemesterPtr Init(int mJahr, int mSem) override;
    IkzSemesterPtr Init(const QString &mSemJahrStr) override;
    IkzSemesterPtr AddSem(int mCount) override;
    IkzSemesterPtr AddJahr(int mCount) override;
    IkzSemesterPtr SubtractSem(int mCount) override;
    IkzSemesterPtr SubtractJahr(int mCount) override;
    bool IsEqual(const IkzSemesterPtr &mSemester) const override;
    bool IsGreater(const IkzSemesterPtr &mSemester) const override;
    bool IsSmaller(const IkzSemesterPtr &mSemester) const override;
    int GetNextJahr() const override;
    int GetNextSem() const override;
    int GetPrevJahr() const override;
    int GetPrevSem() const override;
    IkzSemesterPtr NextJahr() override;
    IkzSemesterPtr NextSem(int mCount = 1) override;
    IkzSemesterPtr PrevJahr() override;
    IkzSemesterPtr PrevSem(int mCount = 1) override;
    kz::IkzSListPtr SemList(int mFromDelta, int mToDelta) const override;
    QString SemJahrFormat(TkzSemFormat mSemFormat, TkzJahrFormat mJahrFormat, bool mSemVorJahr) const override;

    QDate SemStartDate() const;
    // The day before the next semester starts.
    QDate SemEndDate() const;
    QString JahrShort() const;        // "2024"
    QString JahrStr() const;          // "2025" / "2024/2025"
    QString JahrStrShort() const;     // "25" / "24/25"
    int SemJahr() const { return FJahr * 10 + FSem; }
    QString SemShort() const;         // "SS" / "WS"
    QString SemStr() const;           // "Sommersemester" / "Wintersemester"
    QString SemShortEx() const;       // "SoSe" / "WiSe"
    QString SemFormat(TkzSemFormat mSemFormat) const;
    QString SemJahrShort() const;     // "WS 2024/2025"
    QString SemJahrShortEx() const;   // "WiSe 2024/2025"
    QString SemJahrShortEx2() const;  // "WiSe 24/25"
    QString SemJahrStr() const;       // "Wintersemester 2024/2025"
    void AssignSemJahr(const IkzSemester &mSemester);
    static int getJahrOfDate(const QDate &mDate);
    // Fixed rule: April-September and 15-31 March are 1, the rest 2.
    static int getSemOfDate(const QDate &mDate);
    static int TermToSem(int mTerm);
    static int SemToTerm(int mSemester);

    // Called with this object by the Jahr and Sem setters.
    TkzSemesterChanged OnSemesterChanged;

    // Today's date for SemesterOfToday, SemList and null dates; an empty function restores the clock.
    static void SetToday(TkzTodayFunc mToday);
    static QDate Today();

protected:
    TkzSemester() = default;

private:
    IkzSemesterPtr self() { return shared_from_this(); }
    void changed();

    int FJahr = 0;
    int FSem = 0;
    int FStartDayWiSe = 1;
    int FStartMonthWiSe = 10;
    int FStartDaySoSe = 15;
    int FStartMonthSoSe = 3;
};

// A new semester for today with the default start days.
IkzSemesterPtr SemesterOfToday();

} // namespace zentrive
