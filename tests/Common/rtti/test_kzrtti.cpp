/*
 * Checks the TkzRtti reflection helpers against the sample records: property lists and kinds,
 * reading and writing by name, copying and comparing objects, name attributes, creation by
 * registered name, method calls, JSON values, XS date fields and enumerations. The fixture
 * registers the samples before each test. The helpers turn a raised EkzException into its text, a
 * string list into a QStringList and an empty TPerson into a known record, so each expectation
 * compares plain values.
 */
#include "Common/base/kzexception.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/json/kzjsonnode.h"
#include "Common/kvmap/kzkvmapping.h"
#include "Common/lists/kzslist.h"
#include "Common/rtti/kzrtti.h"
#include "tests/Common/rtti/rttisamples.h"

#include <gtest/gtest.h>

using namespace kz;
using namespace zt::test::rtti;

namespace zt::test::rtti {
// Registers at static initialisation, so CreationByName finds Samples.TFlag without
// registerSamples.
KZ_RTTI_REGISTER(TFlag, "Samples.TFlag");
}

namespace {

class Rtti : public ::testing::Test
{
protected:
    void SetUp() override { registerSamples(); }
};

// Returns an empty string when f does not raise, and any other exception type passes through to
// the test.
QString message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EkzException &e) {
        return e.message();
    }
    return QString();
}

// A null list yields an empty result because the loop condition checks l first.
QStringList items(const IkzSListPtr &l)
{
    QStringList r;
    for (int i = 0; l && i < l->Count(); ++i)
        r << l->GetItem(i);
    return r;
}

// Big lies beyond the 32-bit range, so copies must keep all 64 bits. Born is a whole date with no
// time part.
void fill(TPerson &p)
{
    p.Caption = "Dr.";
    p.Name = "anna";
    p.Age = 41;
    p.Big = 5000000000LL;
    p.Salary = 1234.5;
    p.Active = true;
    p.Born = TkzDateTime::EncodeDate(1983, 5, 17);
    p.Tags = {"a", "b"};
    p.Scores = {1, 2};
}

} // namespace

TEST_F(Rtti, PropertiesKindsAndTypeNames)
{
    TPerson p;
    const QStringList lNames = items(TkzRtti::ObjectPropertyNames(&p));
    EXPECT_EQ(lNames.first(), "Caption");  // QObject's own objectName does not take part
    EXPECT_FALSE(lNames.contains("objectName"));
    // A bool reports tkEnumeration, both list types report tkDynArray, and an unknown name reports
    // tkUnknown.
    struct { const char *name; TkzTypeKind kind; } rows[] = {
        {"Caption", tkUString}, {"Age", tkInteger}, {"Big", tkInt64}, {"Salary", tkFloat}, {"Active", tkEnumeration},
        {"Address", tkClass}, {"Tags", tkDynArray}, {"Scores", tkDynArray}, {"nothing", tkUnknown}};
    for (const auto &r : rows)
        EXPECT_EQ(TkzRtti::GetPropertyType(&p, r.name), r.kind) << r.name;
    // Lookup ignores case. Only the TDateTime type name counts as a date-time, and a TDate
    // property does not.
    EXPECT_TRUE(TkzRtti::IsDateTime(TkzRtti::GetProperty(&p, "born")));
    EXPECT_FALSE(TkzRtti::IsDateTime(TkzRtti::GetProperty(&p, "Entry")));
    EXPECT_EQ(TkzRtti::GetProperty(&p, "Entry").TypeName(), "TDate");
    EXPECT_EQ(TkzRtti::GetPropertyClassname(&p, "Address"), "Samples.TAddress");
    // A property that does not hold an object has an empty class name.
    EXPECT_EQ(TkzRtti::GetPropertyClassname(&p, "Age"), "");
    EXPECT_EQ(TkzRtti::GetPropertyClassType(&p, "Address"), &TAddress::staticMetaObject);
    // An empty TkzRttiObject gives a property that tests false instead of raising.
    EXPECT_FALSE(TkzRtti::GetProperty(TkzRttiObject(), "Age"));
    QStringList lAll;
    // The counter starts at 1 and follows declaration order, so Fixed, the thirteenth declared
    // property, gives "13Fixed".
    TkzRtti::ForEachIProp(&TPerson::staticMetaObject, [&](const TkzRttiProperty &pr, int n) {
        lAll << QString::number(n) + pr.Name();
    });
    EXPECT_EQ(lAll.first(), "1Caption");
    EXPECT_TRUE(lAll.contains("13Fixed"));
}

TEST_F(Rtti, GetAndSetByName)
{
    TPerson p;
    // Names are matched without case, and values are converted to the property type, e.g. qint64 3
    // to double 3.0.
    TkzRtti::SetPropertyValue(&p, "age", 7);
    TkzRtti::SetPropertyValue(&p, "Caption", "x");
    TkzRtti::SetPropertyValue(&p, "Salary", QVariant(qint64(3)));
    TkzRtti::SetPropertyValue(&p, "Active", true);
    TkzRtti::SetPropertyValue(&p, "Tags", QStringList{"q"});
    TkzRtti::SetPropertyValue(&p, "unknown", 1);  // nothing happens
    EXPECT_EQ(p.Age, 7);
    EXPECT_EQ(p.Caption, "x");
    EXPECT_EQ(p.Salary, 3.0);
    EXPECT_TRUE(p.Active);
    EXPECT_EQ(p.Tags, QStringList{"q"});
    EXPECT_EQ(TkzRtti::GetPropertyValue(&p, "AGE").toInt(), 7);
    EXPECT_FALSE(TkzRtti::GetPropertyValue(&p, "unknown").isValid());

    // Empty values write the property's empty value.
    TkzRtti::SetPropertyValue(&p, "Age", QVariant());
    TkzRtti::SetPropertyValue(&p, "Caption", QVariant());
    EXPECT_EQ(p.Age, 0);
    EXPECT_EQ(p.Caption, "");

    // A value that does not fit, and a property that cannot be written, raise.
    EXPECT_EQ(message([&] { TkzRtti::SetPropertyValue(&p, "Age", "abc"); }),
              "Der Wert passt nicht zum Typ der Eigenschaft \"Age\" (int).");
    // Fixed has no setter, so writing it raises instead of being ignored like an unknown name.
    EXPECT_EQ(message([&] { TkzRtti::SetPropertyValue(&p, "Fixed", "y"); }),
              "Die Eigenschaft \"Fixed\" kann nicht geschrieben werden.");
    // The error names the class by its C++ name with the namespace, not by its registered name.
    EXPECT_EQ(message([&] { TkzRtti::GetPropertyValueByClassAttribute(&p, "Nope"); }),
              "Das Attribut \"Nope\" gibt es in der Klasse \"zt::test::rtti::TPerson\" nicht.");
    EXPECT_EQ(TkzRtti::GetPropertyValueByClassAttribute(&p, "Fixed").toString(), "f");

    // Gadgets work the same way.
    TPoint pt;
    TkzRtti::SetPropertyValue(&pt, "X", 3);
    TkzRtti::SetPropertyValue(&pt, "Label", "L");
    EXPECT_EQ(pt.X, 3);
    EXPECT_EQ(TkzRtti::GetPropertyValue(&pt, "Label").toString(), "L");
}

TEST_F(Rtti, CopySameProperties)
{
    TPerson a, b;
    fill(a);
    TAddress addr;
    a.Address = &addr;
    a.Start = 0.5;
    b.Name = "keep";
    // With an arbitrary third argument every plain value still moves, Start's TTime value
    // included.
    TkzRtti::CopySameProperties(&a, &b, "whatever");
    EXPECT_EQ(b.Caption, "Dr.");
    EXPECT_EQ(b.Age, 41);
    EXPECT_EQ(b.Big, 5000000000LL);
    EXPECT_EQ(b.Salary, 1234.5);
    EXPECT_TRUE(b.Active);
    EXPECT_EQ(b.Born, a.Born);
    EXPECT_EQ(b.Start, 0.5);
    EXPECT_EQ(b.Tags, a.Tags);
    EXPECT_EQ(b.Scores, a.Scores);
    EXPECT_EQ(b.Name, "keep");        // "Name" is never copied
    EXPECT_EQ(b.Address, nullptr);    // nor object-valued properties

    // Across classes: equal names only.
    TPoint pt;
    pt.X = 9;
    pt.Label = "gadget";
    TPerson c;
    // TPoint shares no property name with TPerson, so c keeps its defaults.
    TkzRtti::CopySameProperties(&pt, &c);
    EXPECT_EQ(c.Age, 0);

    // An absent object raises in every build.
    for (auto f : {std::function<void()>([&] { TkzRtti::CopySameProperties(&a, TkzRttiObject()); }),
                   std::function<void()>([&] { TkzRtti::CopySameProperties(nullptr, &b); }),
                   std::function<void()>([&] { TkzRtti::CopyPropertyValues(TkzRttiObject(), &b, nullptr); })})
        EXPECT_EQ(message(f), "Both objects must be assigned");
}

TEST_F(Rtti, CopyByMapping)
{
    TPerson a, b;
    fill(a);
    // Each pair maps a source property to a target property. Pairs whose source or target is
    // absent are skipped without error, so b.Age stays 0.
    auto m = kzKVMapping()->Add("Age", "Big")->Add("Caption", "Name")->Add("missing", "Age")->Add("Salary", "nope");
    TkzRtti::CopyPropertyValues(&a, &b, m);
    EXPECT_EQ(b.Big, 41);
    EXPECT_EQ(b.Name, "Dr.");
    EXPECT_EQ(b.Age, 0);
    TPerson c;
    // Without a mapping, equal names are copied, but Name is left out as with CopySameProperties.
    TkzRtti::CopyPropertyValues(&a, &c, nullptr);
    EXPECT_EQ(c.Age, 41);
    EXPECT_EQ(c.Name, "");
}

TEST_F(Rtti, Differences)
{
    TPerson a, b;
    fill(a);
    fill(b);
    // Identical records give no differences, and the same-value list holds one entry per property.
    EXPECT_TRUE(TkzRtti::CreateObjectDivValueList(&a, &b).isEmpty());
    EXPECT_EQ(TkzRtti::CreateObjectSameValueList(&a, &b).size(), TkzRtti::ObjectProperties(&a).size());
    b.Age = 42;
    b.Caption = "Prof.";
    const auto d = TkzRtti::CreateObjectDivValueList(&a, &b);
    // Entries follow declaration order, so Caption comes before Age.
    ASSERT_EQ(d.size(), 2);
    EXPECT_EQ(d[0].Name(), "Caption");
    EXPECT_EQ(d[1].Name(), "Age");
    EXPECT_EQ(d[1].OldValue().toInt(), 41);
    EXPECT_EQ(d[1].NewValue().toInt(), 42);
    // The JSON form uses the keys FName, FNewValue and FOldValue.
    EXPECT_EQ(d[1].ToJson()->AsJson(), R"({"FName":"Age","FNewValue":42,"FOldValue":41})");
    const auto s = TkzRtti::CreateObjectDivValueListStr(&a, &b);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0].OldValue(), "Dr.");
    EXPECT_EQ(s[0].NewValue(), "Prof.");
    EXPECT_EQ(TkzRtti::CreateObjectDivStrValueObjectList(&a, &b)->size(), 2);
    // CompareValue returns -1 or 1 for smaller or larger. An invalid value counts as below a
    // number, and texts compare by content.
    EXPECT_EQ(TkzRtti::CompareValue(1, 2), -1);
    EXPECT_EQ(TkzRtti::CompareValue(QVariant(), 2), -1);
    EXPECT_EQ(TkzRtti::CompareValue("b", "a"), 1);
    EXPECT_TRUE(TkzRtti::SameValue(QVariant(), QVariant()));
    // Numbers compare by value across types, so int 2 equals double 2.0.
    EXPECT_TRUE(TkzRtti::SameValue(2, 2.0));
}

TEST_F(Rtti, OperationsWithFixedResults)
{
    TPerson a, b;
    fill(a);
    b.Age = 7;
    // The object overload returns an empty string both for differing and for equal values.
    EXPECT_EQ(TkzRtti::SameValue(&a, &b, "Age"), QString());
    EXPECT_EQ(TkzRtti::SameValue(&a, &a, "Caption"), QString());
    TkzRtti::CompareObjectValues(&a, &b);  // changes neither object
    TkzRtti::CompareObjectValues(TkzRttiObject(), TkzRttiObject());
    EXPECT_EQ(a.Age, 41);
    EXPECT_EQ(b.Age, 7);
    EXPECT_EQ(b.Caption, "");
    // No attribute value comes back, and the name-attribute list is empty although TPerson carries
    // name attributes. The list is still not null.
    EXPECT_FALSE(TkzRtti::GetAttribValueOfProperty(&a, "kzJsonNameAttribute").isValid());
    const IkzSListPtr lNames = TkzRtti::ObjectPropertyWithNameAttr(&a);
    ASSERT_NE(lNames, nullptr);
    EXPECT_EQ(lNames->Count(), 0);
    // An empty object also yields an empty list, unlike ObjectPropertyNames, which returns null
    // for it.
    EXPECT_EQ(TkzRtti::ObjectPropertyWithNameAttr(TkzRttiObject())->Count(), 0);
    // A default TkzRtti serialises to an empty JSON object.
    const TkzJsonNodePtr lJson = TkzRtti().ToJson();
    ASSERT_NE(lJson, nullptr);
    EXPECT_TRUE(lJson->IsType(jtObject));
    EXPECT_EQ(lJson->AsJson(), "{}");
}

TEST_F(Rtti, NamesAndAttributes)
{
    TPerson p;
    EXPECT_EQ(TkzRtti::GetAttributeJsonNameOfProperty(TkzRtti::GetProperty(&p, "Caption")), "title");  // the last one
    EXPECT_EQ(TkzRtti::GetAttributeJsonNameOfProperty(TkzRtti::GetProperty(&p, "Age")), "Age");
    // Both JSON names of Caption are listed, in declaration order.
    EXPECT_EQ(items(TkzRtti::ObjectPropertyJsonNames(&p)), QStringList({"first", "title"}));
    EXPECT_EQ(items(TkzRtti::ObjectPropertyDBNames(&p)), QStringList({"cap_db", "age_years"}));
    EXPECT_EQ(TkzRtti::ObjectPropertyNames(TkzRttiObject()), nullptr);
    // There is one entry per property in declaration order. A property without attributes falls
    // back to its own name for json and db, as Big at index 3 shows.
    const auto n = TkzRtti::ObjectPropDBJsonNames(&p);
    EXPECT_EQ(n[0].prop, "Caption");
    EXPECT_EQ(n[0].json, "title");
    EXPECT_EQ(n[0].db, "cap_db");
    EXPECT_EQ(n[3].prop, "Big");
    EXPECT_EQ(n[3].json, "Big");
    EXPECT_EQ(n[3].db, "Big");
    QString lName = "Age";
    // Renames in place when the mapping has the name as a key.
    TkzRtti::MapPropertyName(lName, kzKVMapping()->Add("Age", "Alter"));
    EXPECT_EQ(lName, "Alter");
}

TEST_F(Rtti, ObjectPropertiesAsText)
{
    TPerson p;
    p.Caption = "x";
    p.Name = "O'Neil";
    auto l = kzSList();
    // Each entry has the form Name=value: text in single quotes with inner quotes doubled, numbers
    // bare, a null object as nil and false as False.
    TkzRtti::GetObjectProperties(&p, l);
    const QStringList t = items(l);
    EXPECT_TRUE(t.contains("Caption='x'"));
    EXPECT_TRUE(t.contains("Name='O''Neil'"));
    EXPECT_TRUE(t.contains("Age=0"));
    EXPECT_TRUE(t.contains("Address=nil"));
    EXPECT_TRUE(t.contains("Active=False"));
    TkzRtti::GetObjectProperties(TkzRttiObject(), l);  // nothing, no error
    auto all = kzSList();
    // The list is built from the meta object, so it also includes the read-only Fixed.
    TkzRtti::CreatePropertyList(&TPerson::staticMetaObject, all);
    EXPECT_TRUE(all->Contains("Fixed"));
}

TEST_F(Rtti, CreationByName)
{
    // Registered names match without case, and the returned wrapper owns the created object.
    TkzRttiObject o = TkzRtti::CreateObjectByClassname("samples.tperson");
    ASSERT_TRUE(o);
    EXPECT_TRUE(o.Owns());
    ASSERT_NE(o.As<TPerson>(), nullptr);
    // As<T> checks the actual type and returns nullptr for another class.
    EXPECT_EQ(o.As<TAddress>(), nullptr);
    TkzRtti::SetPropertyValue(o, "Age", 3);
    EXPECT_EQ(o.As<TPerson>()->Age, 3);
    TkzRttiObject g = TkzRtti::CreateObjectByClassname("Samples.TPoint");
    ASSERT_NE(g.As<TPoint>(), nullptr);
    EXPECT_EQ(TkzRtti::CreateObjectByClassname("Samples.TUnknown").Ptr(), nullptr);
    EXPECT_FALSE(TkzRtti::CreateObjectByClassname(""));
    EXPECT_FALSE(TkzRtti::CreateObjectByClassname("zt::test::rtti::TPerson"));  // C++ names are not looked up
    TPerson p;
    // Given an object and a property name, an instance of the property's class is created. A
    // property that does not hold an object gives an empty result.
    TkzRttiObject a = TkzRtti::CreateObjectByClassname(&p, "Address");
    EXPECT_NE(a.As<TAddress>(), nullptr);
    EXPECT_FALSE(TkzRtti::CreateObjectByClassname(&p, "Age"));
    // Registration with false leaves TSecret unmapped for JSON.
    EXPECT_TRUE(TkzRtti::IsJsonMapped("Samples.TPerson"));
    EXPECT_FALSE(TkzRtti::IsJsonMapped("Samples.TSecret"));
    EXPECT_EQ(TkzRtti::QualifiedClassName(&TPoint::staticMetaObject), "Samples.TPoint");
    EXPECT_NE(TkzRtti::CreateObjectByClassname("Samples.TFlag").As<TFlag>(), nullptr);  // registered at load
    TkzRtti::RegisterClass<TFlag>("Samples.TFlag2");
    TkzRtti::UnregisterClass("Samples.TFlag2");
    EXPECT_FALSE(TkzRtti::IsRegistered("Samples.TFlag2"));
}

TEST_F(Rtti, Methods)
{
    TPerson p;
    // Method names match without case. A void method still runs and returns an invalid QVariant.
    EXPECT_EQ(TkzRtti::InvokeMethod(&p, "sum", {2, 3}).toInt(), 5);
    EXPECT_FALSE(TkzRtti::InvokeMethod(&p, "touch", {}).isValid());
    EXPECT_EQ(p.Touched, 1);
    EXPECT_FALSE(TkzRtti::InvokeMethod(&p, "deleteLater", {}).isValid());  // QObject's own are not reached
    EXPECT_FALSE(TkzRtti::InvokeMethod(&p, "nothing", {}).isValid());
    // Calling with the wrong number of arguments raises.
    EXPECT_FALSE(message([&] { TkzRtti::InvokeMethod(&p, "Sum", {1}); }).isEmpty());
    TkzRttiMethod m;
    // After a failed lookup, m tests false.
    EXPECT_TRUE(TkzRtti::MethodExists(&TPerson::staticMetaObject, "Sum", m));
    EXPECT_FALSE(TkzRtti::MethodExists(&TPerson::staticMetaObject, "Minus", m));
    EXPECT_FALSE(m);
    TPoint pt;
    pt.X = 4;
    pt.Y = 5;
    // Gadget methods are called on the value itself and read its fields.
    EXPECT_EQ(TkzRtti::InvokeMethod(&pt, "Sum", {}).toInt(), 9);
}

TEST_F(Rtti, JsonValues)
{
    TPerson p;
    auto o = TkzJsonNode::Parse(QString(R"({"age":5,"cap":"c","born":"2024-07-07","f":1.5,"b":true,"arr":[1],"n":null})"));
    // The property name and the JSON key are given separately, so they can differ.
    TkzRtti::SetPropertyValueByJson(&p, "Age", "age", o);
    TkzRtti::SetPropertyValueByJson(&p, "Caption", "cap", o);
    // A JSON text in ISO form is converted for a TDateTime property.
    TkzRtti::SetPropertyValueByJson(&p, "Born", "born", o);
    TkzRtti::SetPropertyValueByJson(&p, "Salary", "f", o);
    TkzRtti::SetPropertyValueByJson(&p, "Active", "b", o);
    EXPECT_EQ(p.Age, 5);
    EXPECT_EQ(p.Caption, "c");
    EXPECT_EQ(p.Born, TkzDateTime::EncodeDate(2024, 7, 7));
    EXPECT_EQ(p.Salary, 1.5);
    EXPECT_TRUE(p.Active);
    TkzRtti::SetPropertyValueByJson(&p, "Born", "age", o);  // not a text: empty
    EXPECT_EQ(p.Born, 0);
    TkzRtti::SetPropertyValueByJson(&p, "Caption", "missing", o);
    EXPECT_EQ(p.Caption, "");

    // Writes a single JSON node into the named property according to the node's type.
    TkzRtti::SOValueToTValue("Age", TkzJsonNode::CreateInt(9), &p);
    EXPECT_EQ(p.Age, 9);
    EXPECT_EQ(message([&] { TkzRtti::SOValueToTValue("Tags", o->Get("arr"), &p); }),
              "not yet implemented: jtArray (Tags) - TkzRtti.SOValueToTValue");

    auto n = TkzJsonNode::CreateObject();
    // Keys keep insertion order, an object pointer becomes a JSON object, and an invalid value
    // adds no key.
    TkzRtti::TValueToSOValue("i", 5, n);
    TkzRtti::TValueToSOValue("s", "t", n);
    TkzRtti::TValueToSOValue("b", true, n);
    TkzRtti::TValueToSOValue("d", 2.5, n);
    TkzRtti::TValueToSOValue("o", QVariant::fromValue(&p), n);
    TkzRtti::TValueToSOValue("x", QVariant(), n);
    EXPECT_EQ(n->AsJson(), R"({"i":5,"s":"t","b":true,"d":2.5,"o":{}})");
}

TEST_F(Rtti, XSDateFields)
{
    TPerson p;
    const TkzRttiProperty b = TkzRtti::GetProperty(&p, "Birthday");
    // A null Birthday does not count as an XS date-time.
    EXPECT_FALSE(TkzRtti::IsXSDateTime(b, &p));
    TkzRtti::SetPropXSDateValue(b, &p, "2024-07-07");  // not German: nothing
    EXPECT_EQ(p.Birthday, nullptr);
    // A German date creates a new TkzXSDate with p as its parent, so p owns it and frees it later.
    TkzRtti::SetPropXSDateValue(b, &p, "07.07.2024");
    ASSERT_NE(p.Birthday, nullptr);
    EXPECT_EQ(p.Birthday->parent(), &p);
    EXPECT_EQ(p.Birthday->AsDateTime(), TkzDateTime::EncodeDate(2024, 7, 7));
    EXPECT_TRUE(TkzRtti::IsXSDateTime(b, &p));
    kz::TkzXSDate *lFirst = p.Birthday;
    TkzRtti::SetPropXSDateValue(b, &p, "08.07.2024");
    EXPECT_EQ(p.Birthday, lFirst);  // the present object is reused
    EXPECT_EQ(p.Birthday->AsDateTime(), TkzDateTime::EncodeDate(2024, 7, 8));
    // The date-time and time setters write into the same object. A time alone gives a zero date
    // part, here with 500 ms.
    TkzRtti::SetPropXSDateTimeValue(b, &p, "09.07.2024 10:30:00");
    EXPECT_DOUBLE_EQ(p.Birthday->AsDateTime(), TkzDateTime::EncodeDate(2024, 7, 9) + TkzDateTime::EncodeTime(10, 30, 0));
    TkzRtti::SetPropXSTimeValue(b, &p, "10:30:00.500");
    EXPECT_DOUBLE_EQ(p.Birthday->AsDateTime(), TkzDateTime::EncodeTime(10, 30, 0, 500));
    // These German settings show milliseconds in the time format, unlike
    // TkzFormatSettings::German().
    const TkzFormatSettings lDe = TkzRtti::GetDEFormatSettings();
    EXPECT_EQ(lDe.DecimalSeparator, QChar(','));
    EXPECT_EQ(lDe.DateSeparator, QChar('.'));
    EXPECT_EQ(lDe.ShortDateFormat, "dd.mm.yyyy");
    EXPECT_EQ(lDe.ShortTimeFormat, "hh:nn:ss.zzz");
    EXPECT_EQ(TkzFormatSettings::German().ShortTimeFormat, "hh:nn");

    // A gadget cannot own the new object: refused instead of leaking it.
    TPoint pt;
    // The property exists, but the gadget cannot be the parent of a new object, so the setter
    // raises and leaves When null.
    EXPECT_EQ(message([&] { TkzRtti::SetPropXSDateValue(TkzRtti::GetProperty(&pt, "When"), &pt, "07.07.2024"); }),
              "Die Eigenschaft \"When\" kann nur in einem QObject-Datensatz ein Datumsobjekt erhalten.");
    EXPECT_EQ(pt.When, nullptr);
    // An object the gadget already holds is set as for any record.
    kz::TkzXSDate lWhen;
    pt.When = &lWhen;
    TkzRtti::SetPropXSDateValue(TkzRtti::GetProperty(&pt, "When"), &pt, "07.07.2024");
    EXPECT_EQ(pt.When, &lWhen);
    EXPECT_EQ(lWhen.AsDateTime(), TkzDateTime::EncodeDate(2024, 7, 7));
}

TEST_F(Rtti, Enumerations)
{
    TFlag f;
    // A bool and an enum both report tkEnumeration.
    EXPECT_EQ(TkzRtti::GetPropertyType(&f, "Level"), tkEnumeration);
    EXPECT_EQ(TkzRtti::GetPropertyType(&f, "On"), tkEnumeration);
    // An enum accepts its index or its enumerator name.
    TkzRtti::SetPropertyValue(&f, "Level", 2);
    EXPECT_EQ(f.Level, TFlag::lvHigh);
    TkzRtti::SetPropertyValue(&f, "Level", "lvMid");
    EXPECT_EQ(f.Level, TFlag::lvMid);
    // An index outside the enumerators raises, and so does an unknown name.
    EXPECT_THROW(TkzRtti::SetPropertyValue(&f, "Level", 7), EkzException);
    EXPECT_THROW(TkzRtti::SetPropertyValue(&f, "Level", "lvNone"), EkzException);
    // An empty value resets Level to lvLow, the enumerator with value 0.
    TkzRtti::SetPropertyValue(&f, "Level", QVariant());
    EXPECT_EQ(f.Level, TFlag::lvLow);
}
