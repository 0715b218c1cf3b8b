// The JSON document: reads with defaults, direct and path tests, arrays, iteration, printers.
#include "Common/base/kzexception.h"
#include "Common/json/kzjson.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kz;

// Lets gtest show a QString in a failure message as quoted text instead of the raw bytes of the
// object.
inline void PrintTo(const QString &mText, std::ostream *mOut) { *mOut << '"' << mText.toStdString() << '"'; }

namespace {

// Runs the call and returns the message of the EkzException it raises, or an empty string if it
// returns normally. A test can then compare the whole German message, or only check that something
// was raised. Exceptions of any other type are not caught and fail the test.
QString errorOf(const std::function<void()> &mCall)
{
    try {
        mCall();
    } catch (const EkzException &e) {
        return e.message();
    }
    return QString();
}

// Renders the document's current node, the one AsSO returns, as compact JSON. After Navigate or
// ToParentKey that node need not be the one first parsed, so these comparisons show where the
// document points as well as what it holds.
QString compact(const IkzJsonPtr &mJson) { return mJson->AsSO()->AsJson(); }

// Reads a reference text from the directory named by ZT_JSON_GOLDEN_DIR. A file that cannot be
// opened records a failure naming it but still returns an empty text, so the comparison that uses
// it fails too instead of the test stopping here.
QString golden(const QString &mName)
{
    QFile lFile(QStringLiteral(ZT_JSON_GOLDEN_DIR "/") + mName);
    EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << mName.toStdString();
    return QString::fromUtf8(lFile.readAll());
}

// The message each array-only operation raises when the document holds an object.
const QString kNotArray = "Das Json-Objekt ist kein Array.";

} // namespace

// A null string, spaces alone and a bare line break each give an empty object with no keys, not a
// parse error.
TEST(KzJson, BlankTextIsEmptyObject)
{
    for (const QString &lText : {QString(), QString("  "), QString("\r\n")}) {
        const auto lJson = kzJson(lText);
        EXPECT_TRUE(lJson->IsEmptyObject());
        EXPECT_TRUE(lJson->IsEmpty());
        EXPECT_EQ(lJson->KeysAsList()->Count(), 0);
    }
}

TEST(KzJson, UnparseableTextRaisesAtOnce)
{
    EXPECT_TRUE(errorOf([] { kzJson("{\"a\":"); }).startsWith("Der JSON-Text ist ungültig"));
    // Unlike kzJson with blank text, the TkzJson constructor given an empty string raises the same
    // parse error as broken text.
    EXPECT_TRUE(errorOf([] { TkzJson(QString("")); }).startsWith("Der JSON-Text ist ungültig"));
}

// The As* readers write into the caller's variable and return the document, so calls chain. The
// To* readers return the value and convert between kinds. IntOrDefault and StrOrDefault accept
// only a direct member of the matching kind and otherwise give the default.
TEST(KzJson, ReadsWithDefaults)
{
    int lInt = -1;
    // With "n" absent, the default 7 overwrites the -1 already in the variable.
    kzJson("{}")->AsI("n", lInt, 7);
    EXPECT_EQ(lInt, 7);
    kzJson(R"({"n":5})")->AsI("n", lInt, 7);
    EXPECT_EQ(lInt, 5);

    const auto lJson = kzJson(R"({"preset":{"id":42,"name":"Lab","on":true},"n":"12","s":5,"f":2.5})");
    QString lText;
    bool lBool = false;
    lJson->AsS("preset.name", lText, "x")->AsB("preset.on", lBool, false);
    EXPECT_EQ(lText, "Lab");
    EXPECT_TRUE(lBool);
    EXPECT_EQ(lJson->ToI("preset.id"), 42);
    EXPECT_EQ(lJson->ToI("preset.missing", 3), 3);
    EXPECT_EQ(lJson->ToS("preset.id"), "42");
    EXPECT_EQ(lJson->ToS("missing.deep", "d"), "d");
    // ToI converts the string "12", a member that IntOrDefault below refuses.
    EXPECT_EQ(lJson->ToI("n"), 12);
    EXPECT_EQ(lJson->ToS("f"), "2.5");
    EXPECT_EQ(lJson->IntOrDefault("n", 7), 7); // a string member is not an integer
    EXPECT_EQ(lJson->IntOrDefault("s", 7), 5);
    // The reverse case: "s" holds the integer 5, so the string reader gives its default.
    EXPECT_EQ(lJson->StrOrDefault("s", "x"), "x");
    EXPECT_EQ(lJson->StrOrDefault("n", "x"), "12");
    EXPECT_EQ(lJson->IntOrDefault("preset.id", 7), 7); // direct members only
}

// KeyExists follows dotted paths, but KeyExistsAsB, AsI and AsO look only at direct members of the
// current node, so "p.b" exists yet fails the boolean test.
TEST(KzJson, DirectTestsAgainstPathTests)
{
    const auto lJson = kzJson(R"({"p":{"b":true,"i":3,"s":"x","o":{},"a":[]},"b":false,"i":9000000000})");
    bool lBool = true;
    int lInt = 0;
    qint64 lInt64 = 0;
    TkzJsonNodePtr lNode;
    EXPECT_TRUE(lJson->KeyExists("p.b"));
    EXPECT_FALSE(lJson->KeyExistsAsB("p.b", lBool));
    // lBool came in as true, so reading false from "b" proves the value was written.
    EXPECT_TRUE(lJson->KeyExistsAsB("b", lBool));
    EXPECT_FALSE(lBool);
    EXPECT_FALSE(lJson->KeyExistsAsI("p.i", lInt));
    // The qint64 overload takes 9000000000, which is beyond the range of int.
    EXPECT_TRUE(lJson->KeyExistsAsI("i", lInt64));
    EXPECT_EQ(lInt64, Q_INT64_C(9000000000));
    EXPECT_FALSE(lJson->KeyExistsAsO("p.o", lNode));
    EXPECT_TRUE(lJson->KeyExistsAsO("p", lNode));
    // An empty key matches the current node itself, so lNode becomes the node AsSO returns.
    EXPECT_TRUE(lJson->KeyExistsAsO("", lNode));
    EXPECT_EQ(lNode, lJson->AsSO());
    EXPECT_FALSE(lJson->KeyExistsAsA("p", lNode));
    // "p" is an object, not an array. The array "a" is found only after Navigate makes "p" the
    // current node.
    EXPECT_TRUE(lJson->Navigate("p")->KeyExistsAsA("a", lNode));
    auto lClass = std::dynamic_pointer_cast<TkzJson>(kzJson(R"({"p":{"o":{"x":1}}})"));
    // KeyExistsAsOA, unlike KeyExistsAsO, follows the path "p.o". It fails for "p.o.x" because
    // that value is an integer.
    EXPECT_TRUE(lClass->KeyExistsAsOA("p.o", lNode));
    EXPECT_EQ(lNode->AsJson(), R"({"x":1})");
    EXPECT_FALSE(lClass->KeyExistsAsOA("p.o.x", lNode));
}

// A backslash before a dot makes the dot part of one member name, while a bare dot steps into a
// child object.
TEST(KzJson, EscapedDotNamesOneLiteralMember)
{
    QString lValue;
    EXPECT_TRUE(kzJson(R"({"a.b":"x"})")->KeyExistsAsS("a\\.b", lValue));
    EXPECT_EQ(lValue, "x");
    lValue.clear();
    EXPECT_TRUE(kzJson(R"({"a":{"b":"x"}})")->KeyExistsAsS("a.b", lValue));
    EXPECT_EQ(lValue, "x");
    // The escaped form names a member "a.b" that this document lacks, and the lookup does not fall
    // back to the nested path.
    EXPECT_FALSE(kzJson(R"({"a":{"b":"x"}})")->KeyExistsAsS("a\\.b", lValue));
    // The path exists but holds an integer, so the string test fails.
    EXPECT_FALSE(kzJson(R"({"a":{"b":1}})")->KeyExistsAsS("a.b", lValue));
    // A literal member wins over the path of the same text.
    EXPECT_EQ(kzJson(R"({"a.b":1,"a":{"b":2}})")->ToI("a.b"), 1);
}

// Text comparison is case-sensitive. An integer member matches both the number 4 and the text "4".
// A missing key never matches, even when compared with false.
TEST(KzJson, KeyExistsWithValue)
{
    const auto lJson = kzJson(R"({"s":"Abc","i":4,"b":true})");
    EXPECT_TRUE(lJson->KeyExistsWithValue("s", "Abc"));
    EXPECT_FALSE(lJson->KeyExistsWithValue("s", "abc"));
    EXPECT_TRUE(lJson->KeyExistsWithValue("i", 4));
    EXPECT_TRUE(lJson->KeyExistsWithValue("i", QString("4")));
    EXPECT_TRUE(lJson->KeyExistsWithValue("b", true));
    EXPECT_FALSE(lJson->KeyExistsWithValue("missing", false));
}

// For an array, the member form hands each element its index as a name. For an object, it hands
// each member its name in document order.
TEST(KzJson, ForEachFormsAndTheirErrors)
{
    QStringList lNames;
    const auto lArray = kzJson("[10,20]");
    lArray->ForEach(TkzJsonMemberProc([&](const QString &mName, const TkzJsonNodePtr &) { lNames << mName; }));
    EXPECT_EQ(lNames, (QStringList{"0", "1"}));
    EXPECT_EQ(lArray->Counter(), 1);

    lNames.clear();
    const auto lObject = kzJson(R"({"b":1,"a":2})");
    lObject->ForEach(TkzJsonMemberProc([&](const QString &mName, const TkzJsonNodePtr &) { lNames << mName; }));
    EXPECT_EQ(lNames, (QStringList{"b", "a"}));
    EXPECT_EQ(lObject->Counter(), 1);

    qint64 lSum = 0;
    // The node form visits the elements 10 and 20, summing to 30.
    lArray->ForEach(TkzJsonNodeProc([&](const TkzJsonNodePtr &mNode) { lSum += mNode->AsInteger(); }));
    EXPECT_EQ(lSum, 30);

    // A scalar document refuses the member form, and an object refuses the node form even though
    // it has members.
    EXPECT_EQ(errorOf([] { kzJson("\"text\"")->ForEach(TkzJsonMemberProc([](const QString &, const TkzJsonNodePtr &) {})); }),
              "Diese Form von ForEach kann nur mit einem JsonObjekt oder einen JsonArray aufgerufen werden.");
    EXPECT_EQ(errorOf([] { kzJson("{}")->ForEach(TkzJsonNodeProc([](const TkzJsonNodePtr &) {})); }),
              "Diese Form von ForEach kann nur mit einem JsonArray (nicht mit einem Objekt) aufgerufen werden.");
}

// Each callback deletes the very member being visited. All three are removed, so the loop keeps
// its place while the object shrinks under it.
TEST(KzJson, ForEachSurvivesChangesInTheCallback)
{
    const auto lJson = kzJson(R"({"a":1,"b":2,"c":3})");
    lJson->ForEach(TkzJsonMemberProc([&](const QString &mName, const TkzJsonNodePtr &) { lJson->DeleteKey(mName); }));
    EXPECT_TRUE(lJson->IsEmptyObject());
}

// ForEachPath walks depth first, reporting a node before its children. Names are joined with dots
// and array elements get [i] with no dot. The second argument turns descent on or off, and the
// third puts a prefix before the top-level paths.
TEST(KzJson, ForEachPathOrder)
{
    QStringList lPaths;
    const auto lJson = kzJson(R"({"a":{"b":[{"c":1}]},"d":2})");
    lJson->ForEachPath([&](const QString &mPath, const TkzJsonNodePtr &) { lPaths << mPath; }, true);
    EXPECT_EQ(lPaths, (QStringList{"a", "a.b", "a.b[0]", "a.b[0].c", "d"}));
    // Every path reads back the node it was handed.
    lJson->ForEachPath([&](const QString &mPath, const TkzJsonNodePtr &mNode) { EXPECT_EQ(lJson->AsSO()->GetPath(mPath), mNode); });
    lPaths.clear();
    lJson->ForEachPath([&](const QString &mPath, const TkzJsonNodePtr &) { lPaths << mPath; }, false);
    // Without descent, only the two top-level members are reported.
    EXPECT_EQ(lPaths, (QStringList{"a", "d"}));
    lPaths.clear();
    kzJson("[[1]]")->ForEachPath([&](const QString &mPath, const TkzJsonNodePtr &) { lPaths << mPath; }, true, "root");
    // A top-level array with a prefix gives "root[0]", and the nested element adds its own index.
    EXPECT_EQ(lPaths, (QStringList{"root[0]", "root[0][0]"}));
}

// FilterArray drops only elements whose "k" holds another value; elements lacking "k" stay. The
// third argument switches case sensitivity, so "a" survives a case-insensitive filter for "A". The
// array changes in place, and the document is returned.
TEST(KzJson, FilterAndFindInArrays)
{
    const auto lJson = kzJson(R"([{"k":"a"},{"k":"b"},{"x":1}])");
    lJson->FilterArray("k", "A", false);
    EXPECT_EQ(compact(lJson), R"([{"k":"a"},{"x":1}])");
    EXPECT_EQ(compact(kzJson(R"([{"k":"a"},{"k":"A"}])")->FilterArray("k", "A", true)), R"([{"k":"A"}])");

    TkzJsonNodePtr lItem;
    const auto lFind = kzJson(R"([5,{"k":"a","n":3},{"k":"abc","n":"7"}])");
    // The case-sensitive search finds no "A", skips the scalar 5 and sets lItem to nullptr.
    EXPECT_FALSE(lFind->FindSOInArray("k", "A", lItem, true));
    EXPECT_EQ(lItem, nullptr);
    // Without case sensitivity, the first object, the one with "k":"a", matches.
    EXPECT_TRUE(lFind->FindSOInArray("k", "A", lItem, false));
    EXPECT_EQ(lItem->Get("n")->AsInteger(), 3);
    // The integer overload matches the string "7" by its value.
    EXPECT_TRUE(lFind->FindSOInArray("n", qint64(7), lItem));
    EXPECT_EQ(lItem->Get("k")->AsString(), "abc");
    // The form without an out parameter returns nullptr on a miss.
    EXPECT_EQ(lFind->FindSOInArray("n", qint64(8)), nullptr);
    EXPECT_EQ(lFind->FindSOInArray("k", "abc")->Get("n")->AsString(), "7");
    EXPECT_EQ(lFind->FindSOInArray("n")->Get("k")->AsString(), "a");
    // FindSOInArrayPart matches a fragment of the value, here "bc" inside "abc". It is
    // case-sensitive, and an empty fragment matches nothing.
    EXPECT_TRUE(lFind->FindSOInArrayPart("k", "bc", lItem));
    EXPECT_EQ(lItem->Get("k")->AsString(), "abc");
    EXPECT_FALSE(lFind->FindSOInArrayPart("k", "BC", lItem));
    EXPECT_FALSE(lFind->FindSOInArrayPart("k", "", lItem));

    // On an empty array, the key-only form returns an empty object rather than the nullptr the
    // other forms give on a miss.
    const auto lEmpty = kzJson("[]")->FindSOInArray("k");
    ASSERT_NE(lEmpty, nullptr);
    EXPECT_EQ(lEmpty->AsJson(), "{}");

    // Each array search or filter on an object raises kNotArray.
    const auto lObject = kzJson("{}");
    EXPECT_EQ(errorOf([&] { lObject->FilterArray("k", "v"); }), kNotArray);
    EXPECT_EQ(errorOf([&] { lObject->FindSOInArray("k"); }), kNotArray);
    EXPECT_EQ(errorOf([&] { lObject->FindSOInArray("k", qint64(1)); }), kNotArray);
    EXPECT_EQ(errorOf([&] { lObject->FindSOInArrayPart("k", "v", lItem); }), kNotArray);
}

// Navigate moves the current node and returns the document. A key or index that cannot be reached
// leaves the current node where it was.
TEST(KzJson, NavigateRemembersOneLevel)
{
    const auto lJson = kzJson(R"({"a":{"b":{"c":1}},"l":[1,2]})");
    const auto lRoot = lJson->AsSO();
    EXPECT_EQ(lJson->Navigate("missing")->AsSO(), lRoot);
    lJson->Navigate("l");
    // Index 5 is past the two elements, so the array stays current and still counts 2.
    EXPECT_EQ(lJson->Navigate(5)->ArrayCount(), 2);
    EXPECT_EQ(lJson->Navigate(1)->AsSO()->AsInteger(), 2);
    // Only the node before the last move is kept: the first reset goes back to the array, and the
    // second stays there instead of climbing to the root.
    lJson->NavigateReset()->NavigateReset();
    EXPECT_EQ(lJson->AsSO()->AsJson(), "[1,2]");

    const auto lTwo = kzJson(R"({"a":{"b":{"c":1}}})");
    // Two steps and one reset end at "a", not at the root.
    lTwo->Navigate("a")->Navigate("b")->NavigateReset();
    EXPECT_EQ(compact(lTwo), R"({"b":{"c":1}})");
    // A dotted path moves two levels in one call.
    EXPECT_EQ(compact(kzJson(R"({"a":{"b":{"c":1}}})")->Navigate("a.b")), R"({"c":1})");

    // Sub raises a German message naming a missing key, and otherwise returns a document for that
    // member.
    auto lClass = std::dynamic_pointer_cast<TkzJson>(kzJson(R"({"a":{"b":1}})"));
    EXPECT_EQ(errorOf([&] { lClass->Sub("x"); }), "Der Schlüssel \"x\" ist nicht vorhanden.");
    EXPECT_EQ(compact(lClass->Sub("a")), R"({"b":1})");
}

TEST(KzJson, ChangesKeysAndParents)
{
    const auto lJson = kzJson(R"({"c":1})");
    // RenameKey ignores an unknown name.
    EXPECT_EQ(compact(lJson->RenameKey("a", "b")), R"({"c":1})");
    // A dotted new name acts as a path, moving the value into a new nested object.
    EXPECT_EQ(compact(lJson->RenameKey("c", "x.y")), R"({"x":{"y":1}})");
    // The setters take paths too, creating "preset" on demand, appending new members at the end
    // and keeping the 64-bit integer whole. SetN writes null.
    lJson->SetS("preset.name", "Lab")->SetI("preset.id", 9000000000)->SetB("on", true)->SetN("none");
    EXPECT_EQ(compact(lJson), R"({"x":{"y":1},"preset":{"name":"Lab","id":9000000000},"on":true,"none":null})");
    // DeleteKey follows paths and silently skips a missing key.
    lJson->DeleteKey("preset.name")->DeleteKey("on")->DeleteKey("missing");
    EXPECT_EQ(compact(lJson), R"({"x":{"y":1},"preset":{"id":9000000000},"none":null})");
    // ToParentKey wraps the whole current content as the only member of a new object.
    EXPECT_EQ(compact(lJson->ToParentKey("root")), R"({"root":{"x":{"y":1},"preset":{"id":9000000000},"none":null}})");

    const auto lArray = kzJson(R"([{"$id":1,"n":1},2,{"n":2}])");
    // On an array, DeleteKey removes the key from each object element and leaves scalars alone.
    EXPECT_EQ(compact(lArray->DeleteKey("$id")), R"([{"n":1},2,{"n":2}])");
    EXPECT_EQ(errorOf([] { kzJson("[1]")->SetS("a", "b"); }),
              "Werte mit Schlüssel können nur in ein JsonObjekt geschrieben werden.");
}

// IsEmptyValue holds for "", {} and null, but not for a blank " ", an empty array or a missing
// key. IsZero accepts 0, 0.0 and the text "0", and rejects "" and missing keys.
TEST(KzJson, EmptinessNullAndZero)
{
    const auto lJson = kzJson(R"({"s":"","b":" ","l":[],"o":{},"n":null,"z":0,"zf":0.0,"zs":"0","one":[1],"i":5})");
    EXPECT_TRUE(lJson->IsEmptyValue("s"));
    EXPECT_FALSE(lJson->IsEmptyValue("b"));
    EXPECT_FALSE(lJson->IsEmptyValue("l"));
    EXPECT_TRUE(lJson->IsEmptyValue("o"));
    EXPECT_TRUE(lJson->IsEmptyValue("n"));
    EXPECT_FALSE(lJson->IsEmptyValue("missing"));
    EXPECT_TRUE(lJson->IsNull("n"));
    EXPECT_FALSE(lJson->IsNull("missing"));
    EXPECT_TRUE(lJson->IsZero("z"));
    EXPECT_TRUE(lJson->IsZero("zf"));
    EXPECT_TRUE(lJson->IsZero("zs"));
    EXPECT_FALSE(lJson->IsZero("i"));
    EXPECT_FALSE(lJson->IsZero("missing"));
    EXPECT_FALSE(lJson->IsZero("s"));
    EXPECT_TRUE(lJson->IsOneElementArray("one"));
    EXPECT_FALSE(lJson->IsOneElementArray("l"));
    // Without a key, the test applies to the current node.
    EXPECT_TRUE(kzJson("[{}]")->IsOneElementArray());
    // On a whole document, IsEmpty counts "" and null as empty but not 0 or false.
    EXPECT_FALSE(kzJson("0")->IsEmpty());
    EXPECT_FALSE(kzJson("false")->IsEmpty());
    EXPECT_TRUE(kzJson("\"\"")->IsEmpty());
    EXPECT_TRUE(kzJson("null")->IsEmpty());
    EXPECT_TRUE(kzJson("[]")->IsEmptyArray());
    EXPECT_FALSE(kzJson("[]")->IsEmptyObject());
    EXPECT_EQ(kzJson("[1,2,3]")->ArrayCount(), 3);
    // ArrayCount gives 0 for an object rather than its member count.
    EXPECT_EQ(kzJson(R"({"a":1})")->ArrayCount(), 0);
}

// The format chosen in SetDT decides the stored kind: dtfDateTimeSerial writes a double,
// dtfDateSerial an integer (36527 here), and dtfDate and dtfIsoSecondsZ write text. An unknown or
// out-of-range format writes a placeholder text.
TEST(KzJson, DateTimes)
{
    const TDateTime lDay = TkzDateTime::EncodeDate(2000, 1, 2);
    const TDateTime lMoment = lDay + TkzDateTime::EncodeTime(3, 4, 5);
    const auto lJson = kzJson("{}");
    lJson->SetDT("serial", lMoment, dtfDateTimeSerial)
        ->SetDT("day", lMoment, dtfDateSerial)
        ->SetDT("date", lMoment, dtfDate)
        ->SetDT("iso", lMoment, dtfIsoSecondsZ)
        ->SetDT("bad", lMoment, dtfUnknown)
        ->SetDT("worse", lMoment, TkzDateTimeFormat(99));
    EXPECT_EQ(lJson->AsSO()->Get("serial")->DataType(), jtDouble);
    EXPECT_DOUBLE_EQ(lJson->AsSO()->Get("serial")->AsDouble(), lMoment);
    // No ".0" in the rendering shows an integer, since whole-valued doubles print with ".0".
    EXPECT_EQ(lJson->AsSO()->Get("day")->AsJson(), "36527");
    EXPECT_EQ(lJson->ToS("date"), "2000-01-02");
    EXPECT_EQ(lJson->ToS("iso"), "2000-01-02T03:04:05Z");
    EXPECT_EQ(lJson->ToS("bad"), "[unknown datetime format]");
    EXPECT_EQ(lJson->ToS("worse"), "[unknown datetime format]");

    TDateTime lValue = -5;
    // AsDT reads both the ISO text with its "Z" and the serial double back to the same moment.
    lJson->AsDT("iso", lValue, 0);
    EXPECT_DOUBLE_EQ(lValue, lMoment);
    lJson->AsDT("serial", lValue, 0);
    EXPECT_DOUBLE_EQ(lValue, lMoment);
    lValue = -5;
    lJson->AsDT("day", lValue, 0); // an integer leaves the value alone
    EXPECT_DOUBLE_EQ(lValue, -5);
    // A missing key writes the default.
    lJson->AsDT("missing", lValue, 1.5);
    EXPECT_DOUBLE_EQ(lValue, 1.5);
    // ToDT reads the date text as the bare day. It gives 0 for the integer member, and the default
    // only for a missing key.
    EXPECT_DOUBLE_EQ(lJson->ToDT("date"), lDay);
    EXPECT_DOUBLE_EQ(lJson->ToDT("day"), 0);
    EXPECT_DOUBLE_EQ(lJson->ToDT("missing", 2), 2);
    EXPECT_THROW(lJson->ToDT("iso"), EkzException); // the strict reader knows no "Z" form
    // KeyExistsAsDT accepts the date text and refuses the integer member.
    EXPECT_TRUE(lJson->KeyExistsAsDT("date", lValue));
    EXPECT_DOUBLE_EQ(lValue, lDay);
    EXPECT_FALSE(lJson->KeyExistsAsDT("day", lValue));
}

// SetO stores the given node itself, so each document holding it sees later changes, whichever
// document makes them.
TEST(KzJson, SharedNodes)
{
    const auto lA = kzJson(R"({"a":1})");
    const auto lSub = kzJson(R"({"x":1})");
    lA->SetO("sub", lSub->AsSO());
    const auto lB = kzJson("{}")->SetO("same", lSub->AsSO());
    lSub->SetI("x", 2);
    EXPECT_EQ(lA->ToI("sub.x"), 2);
    EXPECT_EQ(lB->ToI("same.x"), 2);
    // kzJsonFromNode wraps an existing node, so writes through the wrapper land in the node that
    // lA and lB share.
    kzJsonFromNode(lA->AsSO()->Get("sub"))->SetS("y", "z");
    EXPECT_EQ(lB->ToS("same.y"), "z");
    TkzJsonNodePtr lItem;
    const auto lList = kzJson(R"([{"k":"a"}])");
    // The found item is the array element itself, so Put on it changes lList.
    lList->FindSOInArray("k", "a", lItem);
    lItem->Put("v", TkzJsonNode::CreateInt(1));
    EXPECT_EQ(compact(lList), R"([{"k":"a","v":1}])");
    // Proc hands the callback the current node, here the array, so the appended null becomes a
    // second element.
    lList->Proc([](const TkzJsonNodePtr &mNode) { mNode->Append(TkzJsonNode::CreateNull()); });
    EXPECT_EQ(lList->ArrayCount(), 2);
}

// AsSList with a key takes that member's text from object elements, also keeps plain string
// elements, and skips numbers. Without a key, only string elements count. AsIList does the same
// for integers and converts the text "4" on the way.
TEST(KzJson, Lists)
{
    const auto lJson = kzJson(R"([1,{"id":2,"name":"b"},"c",{"other":3},{"id":"4"}])");
    EXPECT_EQ(lJson->AsSList("name")->AsArray(), (QStringList{"b", "c"}));
    EXPECT_EQ(lJson->AsSList()->AsArray(), (QStringList{"c"}));
    EXPECT_EQ(lJson->AsIList("id")->Join(","), "1,2,4");
    EXPECT_EQ(lJson->AsIList()->Join(","), "1");
    EXPECT_EQ(kzJson(R"({"a":1})")->AsSList("a")->Count(), 0);
    // KeysAsList keeps document order rather than sorting.
    EXPECT_EQ(kzJson(R"({"b":1,"a":2})")->KeysAsList()->AsArray(), (QStringList{"b", "a"}));
}

TEST(KzJson, ReindentingPrinter)
{
    const auto lJson = kzJson(R"({"a":1,"b":[1,2]})");
    // Format takes an indent text, breaks lines with CRLF and writes ": " after each name.
    EXPECT_EQ(lJson->Format("  "), "{\r\n  \"a\": 1,\r\n  \"b\": [\r\n    1,\r\n    2\r\n  ]\r\n}");
    EXPECT_EQ(lJson->Format("  ").split("\r\n").size(), 7);
    // An empty container still breaks the line and indents once before its closing brace.
    EXPECT_EQ(kzJson("{}")->Format("  "), "{\r\n  }");
    EXPECT_EQ(kzJson("[]")->Format("\t"), "[\r\n\t]");
    // Braces, commas and quotes inside strings stay untouched.
    const auto lStrings = kzJson(R"({"t":"a{b},[c]:\"q\\","u":"ä x"})");
    EXPECT_EQ(lStrings->Format("  "), QString::fromUtf8("{\r\n  \"t\": \"a{b},[c]:\\\"q\\\\\",\r\n  \"u\": \"ä x\"\r\n}"));
    EXPECT_EQ(lStrings->Format1(" "), QString("{\r\n \"t\": \"a{b},[c]:\\\"q\\\\\",\r\n \"u\": \"\\u00e4 x\"\r\n}"));
}

TEST(KzJson, PrintersOnFixedDocument)
{
    const auto lJson = kzJson(golden("document.json"));
    EXPECT_EQ(lJson->Format("  "), golden("document.format.txt"));
    EXPECT_EQ(lJson->Format1("\t"), golden("document.format1.txt"));
    EXPECT_EQ(lJson->Format2(3), golden("document.format2.txt"));
    // Format with an integer indent is a separate printer, checked against its own reference file.
    EXPECT_EQ(lJson->Format(2), golden("document.qt2.txt"));
    // Every printer gives valid JSON with the same content.
    for (const QString &lText : {lJson->Format("  "), lJson->Format1("\t"), lJson->Format2(3)})
        EXPECT_EQ(kzJson(lText)->AsSO()->AsJson(), lJson->AsSO()->AsJson());
    // That printer gives an empty text for a scalar document.
    EXPECT_EQ(kzJson("5")->Format(2), "");
}

TEST(KzJson, PlatformJsonModel)
{
    const auto lJson = kzJson(R"([{"a":1,"big":9000000000},2])");
    // AsJsonArray converts to the platform's QJsonArray with the same elements.
    const QJsonArray lArray = lJson->AsJsonArray();
    EXPECT_EQ(lArray.size(), 2);
    // On an array whose first element is an object, AsJsonObject yields that object with the
    // 64-bit integer intact. On [2] it yields an empty object.
    EXPECT_EQ(lJson->AsJsonObject().value("big").toInteger(), Q_INT64_C(9000000000));
    EXPECT_TRUE(kzJson("[2]")->AsJsonObject().isEmpty());
    // Converting an object to an array raises.
    EXPECT_EQ(errorOf([] { kzJson("{}")->AsJsonArray(); }), kNotArray);
    EXPECT_EQ(kzJson("\"s\"")->AsJsonValue().toString(), "s");
}

TEST(KzJson, FilesAndStreams)
{
    QTemporaryDir lDir;
    const QString lGood = lDir.filePath("good.json");
    const QString lBad = lDir.filePath("bad.json");
    {
        // The inner scope closes both files, so their bytes are written before they are read.
        QFile lFile(lGood);
        ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
        lFile.write("\xEF\xBB\xBF{\"name\":\"M\xC3\xBCller\"}");
        QFile lBadFile(lBad);
        ASSERT_TRUE(lBadFile.open(QIODevice::WriteOnly));
        lBadFile.write("{\"name\":\"M\xFCller\"}");
    }
    // LoadFromFile and FromFile both skip the leading byte order mark and decode the name as
    // UTF-8.
    EXPECT_EQ(kzJson()->LoadFromFile(lGood)->ToS("name"), QString::fromUtf8("Müller"));
    EXPECT_EQ(kzJson()->FromFile(lGood)->ToS("name"), QString::fromUtf8("Müller"));
    // The lone byte in the bad file is rejected as an invalid UTF-8 sequence.
    const QString lMessage = errorOf([&] { kzJson()->LoadFromFile(lBad); });
    EXPECT_TRUE(lMessage.contains("ungültige UTF-8-Zeichenfolge")) << lMessage.toStdString();
    EXPECT_TRUE(errorOf([&] { kzJson()->LoadFromFile(lDir.filePath("missing.json")); }).startsWith("Die Datei"));
    // Strict: comments are refused.
    QFile lComment(lDir.filePath("comment.json"));
    ASSERT_TRUE(lComment.open(QIODevice::WriteOnly));
    lComment.write("{/* c */}");
    // Closing writes the bytes out before the load below.
    lComment.close();
    // LoadFromFile parses strictly, so the comment makes it raise.
    EXPECT_FALSE(errorOf([&] { kzJson()->LoadFromFile(lComment.fileName()); }).isEmpty());

    QBuffer lBuffer;
    lBuffer.setData("xxx[1,2]");
    ASSERT_TRUE(lBuffer.open(QIODevice::ReadOnly));
    // LoadFromStream reads from the stream's current position, here after the three filler bytes,
    // leaving [1,2].
    lBuffer.seek(3);
    EXPECT_EQ(kzJson()->LoadFromStream(&lBuffer)->ArrayCount(), 2);
}

// ToCodeSite writes exactly one log line holding the title and content, with the "Password" value
// left out, and returns the same document.
TEST(KzJson, ToCodeSiteSendsOneMaskedMessage)
{
    QStringList lLines;
    TkzLog::SetTestSink([&](const QString &mLine) { lLines << mLine; });
    const auto lJson = kzJson(R"({"caption":"Lab","conn":{"Password":"geheim","user":"M\u00fcller"}})");
    EXPECT_EQ(lJson->ToCodeSite("Verbindung"), lJson);
    // The sink holds lLines by reference. It is removed before any ASSERT, which would return
    // early and leave the sink pointing at a local that no longer exists.
    TkzLog::SetTestSink(nullptr);
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_TRUE(lLines.at(0).contains("Verbindung"));
    EXPECT_TRUE(lLines.at(0).contains("Lab"));
    EXPECT_FALSE(lLines.at(0).contains("geheim"));
}
