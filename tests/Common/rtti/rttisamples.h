// Sample records for the reflection and JSON conversion tests.
#pragma once

#include "Common/rtti/kzrtti.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace zt::test::rtti {

// Record whose Since double is marked as a TDateTime for the reflection code and whose Street is
// written to JSON as "street_name".
class TAddress : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Street MEMBER Street)
    Q_PROPERTY(int Zip MEMBER Zip)
    Q_PROPERTY(double Since MEMBER Since)
    Q_CLASSINFO("kzTypeName:Since", "TDateTime")
    Q_CLASSINFO("kzJsonNameAttribute:Street", "street_name")
public:
    // The Q_INVOKABLE constructor lets the meta-object system construct TAddress from its meta
    // object alone.
    Q_INVOKABLE explicit TAddress(QObject *mParent = nullptr) : QObject(mParent) {}
    QString Street;
    int Zip = 0;
    double Since = 0;
};

// Main sample, with a property for each kind the tests check, type-name and name attributes, a
// read-only Fixed and invokable methods. Caption gets two JSON names, and the tests expect the
// later one to apply to the property.
class TPerson : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(int Age MEMBER Age)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(double Salary MEMBER Salary)
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(double Born MEMBER Born)
    Q_PROPERTY(double Entry MEMBER Entry)
    Q_PROPERTY(double Start MEMBER Start)
    Q_PROPERTY(zt::test::rtti::TAddress *Address MEMBER Address)
    Q_PROPERTY(QStringList Tags MEMBER Tags)
    Q_PROPERTY(QList<int> Scores MEMBER Scores)
    Q_PROPERTY(QString Fixed READ Fixed)
    Q_PROPERTY(kz::TkzXSDate *Birthday MEMBER Birthday)
    Q_PROPERTY(QList<zt::test::rtti::TAddress *> Addresses MEMBER Addresses)
    Q_CLASSINFO("kzTypeName:Born", "TDateTime")
    Q_CLASSINFO("kzTypeName:Entry", "TDate")
    Q_CLASSINFO("kzTypeName:Start", "TTime")
    Q_CLASSINFO("kzJsonNameAttribute:Caption", "first")
    Q_CLASSINFO("kzJsonNameAttribute:Caption", "title")
    Q_CLASSINFO("kzDBNameAttribute:Caption", "cap_db")
    Q_CLASSINFO("kzDBNameAttribute:Age", "age_years")
public:
    Q_INVOKABLE explicit TPerson(QObject *mParent = nullptr) : QObject(mParent) {}
    Q_INVOKABLE int Sum(int a, int b) const { return a + b; }
    Q_INVOKABLE void Touch() { ++Touched; }
    // Fixed has no WRITE, so setting it by name raises an exception.
    QString Fixed() const { return QStringLiteral("f"); }

    QString Caption;
    QString Name;
    int Age = 0;
    qint64 Big = 0;
    double Salary = 0;
    bool Active = false;
    double Born = 0;
    double Entry = 0;
    double Start = 0;
    TAddress *Address = nullptr;
    QStringList Tags;
    QList<int> Scores;
    // Starts null, and the XS date setters create the object with this record as its parent.
    kz::TkzXSDate *Birthday = nullptr;
    QList<TAddress *> Addresses;
    // A plain field, not a property, that only counts Touch calls.
    int Touched = 0;
};

struct TPoint
{
    // Q_GADGET gives a meta object without QObject, so this record cannot be the parent of a newly
    // created When date.
    Q_GADGET
    Q_PROPERTY(int X MEMBER X)
    Q_PROPERTY(int Y MEMBER Y)
    Q_PROPERTY(QString Label MEMBER Label)
    Q_PROPERTY(kz::TkzXSDate *When MEMBER When)
public:
    int X = 0;
    int Y = 0;
    QString Label;
    kz::TkzXSDate *When = nullptr;
    Q_INVOKABLE int Sum() const { return X + Y; }
};

// A class that takes part in reflection but may not be created from received JSON.
class TSecret : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Value MEMBER Value)
public:
    QString Value;
};

// Registered by KZ_RTTI_REGISTER in the reflection test.
struct TFlag
{
    Q_GADGET
    Q_PROPERTY(bool On MEMBER On)
    Q_PROPERTY(TLevel Level MEMBER Level)
public:
    // Q_ENUM lets Level be set by enumerator name as well as by number.
    enum TLevel { lvLow, lvMid, lvHigh };
    Q_ENUM(TLevel)
    bool On = false;
    // lvLow is the first enumerator, which an empty value restores.
    TLevel Level = lvLow;
};

// Called from the SetUp of each Rtti test, so it runs before every test. The dotted names are the
// ones CreateObjectByClassname looks up.
inline void registerSamples()
{
    kz::TkzRtti::RegisterClass<TPerson>(QStringLiteral("Samples.TPerson"));
    kz::TkzRtti::RegisterClass<TAddress>(QStringLiteral("Samples.TAddress"));
    kz::TkzRtti::RegisterClass<TPoint>(QStringLiteral("Samples.TPoint"));
    // The false flag keeps TSecret out of JSON mapping, as IsJsonMapped shows later.
    kz::TkzRtti::RegisterClass<TSecret>(QStringLiteral("Samples.TSecret"), false);
}

} // namespace zt::test::rtti
