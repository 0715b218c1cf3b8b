// The REST client against the HTTP stand-in (echo, postal-code service, JSON answers).
#include "webclients/rest/kzrestclient.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbfield.h"
#include "Common/encode/kzencode.h"
#include "Common/ini/kzinifile.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "tests/support/standintest.h"
#include "webclients/http/kzhttpclient.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kzweb;

namespace {

// Fixture on the HTTP test server. The helpers below read what the echo endpoint sent back and how
// often the postal service was asked; FEnv and base() come from the base class.
class RestTest : public zt::test::THttpStandinTest
{
protected:
    // The postal service root comes from the fixture's environment map under POSTAL_ROOT, so the
    // lookup test depends on that entry.
    QString postal() const { return FEnv.value("POSTAL_ROOT"); }

    // Reads one top-level key of the echo endpoint's JSON answer as a string. The result of AsSO
    // is used without a check, so the key must be present in the answer.
    static QString echoed(const IkzRestClientPtr &mRest, const QString &mKey) { return mRest->AsSO(mKey)->AsString(); }
    // Scans the echoed header list, an array of [name, value] pairs. Names are compared without
    // case, as HTTP header names are. The helper returns an empty string when the list is absent
    // or no name matches.
    static QString echoHeader(const IkzRestClientPtr &mRest, const QString &mName)
    {
        auto list = mRest->AsSO("headerlist");
        // The list check in the loop condition keeps a missing headerlist from being dereferenced;
        // the loop then never runs.
        for (int i = 0; list && i < list->Count(); ++i)
            if (list->At(i)->At(0)->AsString().compare(mName, Qt::CaseInsensitive) == 0)
                return list->At(i)->At(1)->AsString();
        return QString();
    }
    // Asks the postal service's _count endpoint how many lookups it served for a code, so a test
    // can prove a request reached the server. A code never asked for gives 0, because GetPath
    // returns null.
    int postalCount(const QString &mCode) const
    {
        auto c = kzHttpClient(postal() + "/_count");
        c->Get();
        auto n = c->AsSO()->GetPath("codes." + mCode);
        return n ? int(n->AsInteger()) : 0;
    }
};

// Tries all nine pairings of a base with zero, one or two trailing slashes and a resource with
// zero, one or two leading slashes. Every pairing must reach /echo/res; for example "/echo//" with
// "//res" still gives exactly one slash at the join.
TEST_F(RestTest, SlashesAreJoinedOnce)
{
    for (const QString &b : {base("/echo"), base("/echo/"), base("/echo//")})
        for (const QString &r : {QString("res"), QString("/res"), QString("//res")}) {
            // A fresh client for each pair, so no earlier request can affect the path.
            auto rest = kzRestClient(b);
            rest->Get(r);
            ASSERT_TRUE(rest->ResponseCodeOk()) << b.toStdString() << " " << r.toStdString();
            EXPECT_EQ(echoed(rest, "path"), "/echo/res") << b.toStdString() << " + " << r.toStdString();
        }
}

TEST_F(RestTest, PostalCodeLookup)
{
    auto rest = kzRestClient(postal());
    // The counter is read first, so the later check shows exactly one server hit whatever earlier
    // tests did.
    const int before = postalCount("80331");
    rest->Get("Localities?postalCode=%s&page=1&pageSize=10", {QString("80331")});
    ASSERT_TRUE(rest->ResponseCodeOk());
    // An empty path selects the root of the answer, which here must be a JSON array of localities.
    auto so = rest->AsSO("");
    ASSERT_TRUE(so && so->IsType(kz::jtArray));
    EXPECT_EQ(so->At(0)->GetPath("federalState.key")->AsString(), "09");
    EXPECT_EQ(so->At(0)->GetPath("district.key")->AsString(), "09162");
    EXPECT_EQ(so->At(0)->GetPath("municipality.name")->AsString(), "München");
    EXPECT_EQ(postalCount("80331"), before + 1);

    // An unknown code still succeeds but yields an empty array, so Count() is 0 rather than the
    // call failing.
    rest->Get("Localities?postalCode=%s&page=1&pageSize=10", {QString("12345")});
    EXPECT_TRUE(rest->ResponseCodeOk());
    EXPECT_EQ(rest->AsSO()->Count(), 0);

    // This code makes the service answer 500. ResponseCode exposes that status, ResponseCodeOk is
    // false, and no exception is expected.
    rest->Get("Localities?postalCode=%s&page=1&pageSize=10", {QString("99500")});
    EXPECT_EQ(rest->ResponseCode(), 500);
    EXPECT_FALSE(rest->ResponseCodeOk());

    rest->Get("Localities?postalCode=%s&page=1&pageSize=10", {QString("01067")});
    // Here the first locality has no district key, so GetPath returns a null node instead of
    // throwing.
    EXPECT_FALSE(rest->AsSO()->At(0)->GetPath("district.key"));
}

// Format arguments are percent-encoded into the query. "&", "=" and space become %26, %3D and %20,
// so a value cannot add parameters, while a number passes as is. Non-ASCII text goes out as UTF-8
// bytes, and "/" is encoded too.
TEST_F(RestTest, FormatArgumentsAreEncoded)
{
    auto rest = kzRestClient(base("/echo"));
    rest->Get("find?q=%s&n=%d", {QString("a&b=c d"), 5});
    EXPECT_EQ(echoed(rest, "query"), "q=a%26b%3Dc%20d&n=5");
    rest->GetUrl(base("/echo/x?v=%s"), {QString("ü/")});
    EXPECT_EQ(echoed(rest, "query"), "v=%C3%BC%2F");
}

// GetUrl takes a whole URL, so the /postal base given at construction is not put in front.
TEST_F(RestTest, GetUrlIgnoresTheBase)
{
    auto rest = kzRestClient(base("/postal"));
    rest->GetUrl(base("/echo/whole"));
    EXPECT_EQ(echoed(rest, "path"), "/echo/whole");
}

// 204 is a 2xx status, yet ResponseCodeOk must be false for it, and the body reads as an empty
// string.
TEST_F(RestTest, NoContentIsNotOk)
{
    auto rest = kzRestClient(base("/status"));
    rest->Get("204");
    EXPECT_EQ(rest->ResponseCode(), 204);
    EXPECT_FALSE(rest->ResponseCodeOk());
    EXPECT_EQ(rest->AsString(), QString());
}

TEST_F(RestTest, MethodsHeadersAndBody)
{
    auto rest = kzRestClient(base("/echo"));
    // Each configuration call returns the client, so the calls chain. A dotted DataJson key such
    // as "user.name" builds a nested object, and the keys keep their insertion order in the body.
    rest->AcceptJson()->AddHeader("X-A", "1")->DataJson("user.name", "Jörg")->DataJson("n", 3)->DataJson("ok", false);
    // DataJson also takes a format with arguments. Unlike URL arguments these are not
    // percent-encoded, so "a&b" arrives as written.
    rest->DataJson("msg", "Nr. %d von %s", {2, QString("a&b")});
    rest->Post("items/%d", {7});
    ASSERT_TRUE(rest->ResponseCodeOk());
    EXPECT_EQ(echoed(rest, "method"), "POST");
    EXPECT_EQ(echoed(rest, "path"), "/echo/items/7");
    EXPECT_EQ(echoHeader(rest, "Accept"), "application/json");
    EXPECT_EQ(echoHeader(rest, "X-A"), "1");
    EXPECT_EQ(echoed(rest, "body"), R"({"user":{"name":"J\u00f6rg"},"n":3,"ok":false,"msg":"Nr. 2 von a&b"})");
    // Each remaining verb gets its own client, so the echoed method belongs to that call alone.
    for (const char *m : {"PUT", "PATCH", "DELETE"}) {
        auto r = kzRestClient(base("/echo"));
        if (QString(m) == "PUT")
            r->Put("x");
        else if (QString(m) == "PATCH")
            r->Patch("x");
        else
            r->Delete("x/%s", {QString("1")});
        EXPECT_EQ(echoed(r, "method"), m);
    }
}

TEST_F(RestTest, ReadersOfTheAnswer)
{
    auto rest = kzRestClient(base("/rest"));
    rest->Get("items");
    ASSERT_TRUE(rest->ResponseCodeOk());
    // Missing keys read as 0 or as an empty string instead of failing. AsSO with a dotted path
    // walks into nested objects and gives null where the path ends.
    EXPECT_EQ(rest->AsIntValue("count"), 42);
    EXPECT_EQ(rest->AsIntValue("missing"), 0);
    EXPECT_EQ(rest->AsStrValue("title"), "Grüße");
    EXPECT_EQ(rest->AsStrValue("missing"), QString());
    EXPECT_EQ(rest->AsIList()->Join(","), "4,5,6");
    EXPECT_EQ(rest->AsSO("one.name")->AsString(), "einzeln");
    EXPECT_FALSE(rest->AsSO("one.nothing"));
    EXPECT_EQ(rest->AsJson("one")->ToS("name"), "einzeln");
    EXPECT_EQ(rest->AsJson()->ToI("count"), 42);

    // An answer that is not JSON: no object, defaults.
    auto text = kzRestClient(base("/chunked"));
    text->Get("");
    EXPECT_FALSE(text->AsSO());
    EXPECT_EQ(text->AsIntValue("count"), 0);
    EXPECT_EQ(text->AsStrValue("x"), QString());
    // AsSList on an answer that is not JSON gives an empty list, not null, since Count() is called
    // on it directly.
    EXPECT_EQ(text->AsSList()->Count(), 0);
}

TEST_F(RestTest, AsDatasetTable)
{
    auto rest = kzRestClient(base("/rest"));
    rest->Get("items");
    // An array of objects becomes a table. The field set covers the keys of all rows, so "extra",
    // found only in the second row, already exists on the first record.
    auto ds = rest->AsDataset("items");
    ASSERT_TRUE(ds);
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "Anna");
    ASSERT_TRUE(ds->FieldByName("extra"));
    ds->Next();
    EXPECT_EQ(ds->FieldByName("name")->AsString(), "Bär");
    EXPECT_EQ(ds->FieldByName("extra")->AsString(), "x");

    // A single object under a key becomes a dataset with one record.
    auto one = rest->AsDataset("one");
    EXPECT_EQ(one->RecordCount(), 1);
    EXPECT_EQ(one->FieldByName("id")->AsInteger(), 7);

    // A missing key, an empty array, an empty object and a scalar all give an empty dataset that
    // still has one field, id, so callers need no null check before FieldByName.
    for (const char *key : {"missing", "empty", "emptyobj", "count"}) {
        auto e = rest->AsDataset(key);
        ASSERT_TRUE(e) << key;
        EXPECT_EQ(e->RecordCount(), 0) << key;
        EXPECT_EQ(e->FieldCount(), 1) << key;
        EXPECT_TRUE(e->FieldByName("id")) << key;
    }
    // Without an answer at all.
    auto none = kzRestClient(base("/rest"));
    // With no request made there is no answer at all, and AsDataset still returns a usable empty
    // dataset.
    EXPECT_EQ(none->AsDataset("items")->RecordCount(), 0);
}

TEST_F(RestTest, BasicAuthFromSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zentrive.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Service]\nUserName=anna\nPassWord=geheim\n[Leer]\nOther=1\n");
    }
    auto rest = kzRestClient(base("/echo"));
    rest->BasicAuth(kz::kzIniFile(ini), "Service")->Get("a");
    // The header must be "Basic " followed by the unbroken base64 of the user name and password
    // from the file, joined by a colon.
    EXPECT_EQ(echoHeader(rest, "Authorization"), "Basic " + kz::TkzEncode::StringToBase64Unbroken("anna:geheim"));
    auto empty = kzRestClient(base("/echo"));
    empty->BasicAuth(kz::kzIniFile(ini), "Leer")->Get("a");
    // A section without a user name or password still produces a Basic header with a fixed value
    // rather than none.
    EXPECT_EQ(echoHeader(empty, "Authorization"), "Basic Og==");
}

// Reading a password from a settings file that group or others may read must log a warning, and
// the password itself must never reach the log.
TEST_F(RestTest, BasicAuthWarnsWhenOthersMayReadTheSettingsFile)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Zentrive.ini");
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Service]\nUserName=anna\nPassWord=geheim\n[Ohne]\nUserName=bert\n");
    }
    const QString warning = "Die Datei „" + ini + "“ enthält ein Kennwort";
    struct Case
    {
        QFile::Permissions mode;
        const char *section;
        bool warns;
    } cases[] = {
        {QFile::ReadOwner | QFile::WriteOwner, "Service", false},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, "Service", true},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, "Service", true},
        {QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, "Ohne", false},  // no password read
    };
    // Each case sets the file mode first. A fresh log capture per case keeps a check from seeing
    // lines of an earlier case.
    for (const Case &k : cases) {
        ASSERT_TRUE(QFile::setPermissions(ini, k.mode));
        kz::TkzLogCapture log;
        // Only BasicAuth runs here, with no request, so any warning comes from reading the file.
        kzRestClient(base("/echo"))->BasicAuth(kz::kzIniFile(ini), k.section);
        EXPECT_EQ(log.Contains(warning), k.warns) << int(k.mode) << " " << k.section;
        EXPECT_FALSE(log.Contains("geheim"));
    }
}

TEST_F(RestTest, TransportErrorsAsInTheHttpClient)
{
    // Port 1 on loopback refuses connections. Get throws the library exception, while Post must
    // not throw; it leaves ResponseCode at 0 and the error text in the HTTP client.
    auto rest = kzRestClient("http://127.0.0.1:1/");
    EXPECT_THROW(rest->Get("x"), kz::EkzException);
    EXPECT_NO_THROW(rest->Post("x"));
    EXPECT_EQ(rest->ResponseCode(), 0);
    EXPECT_FALSE(rest->HttpClient()->ErrorText().isEmpty());
    // After the failed call the result holder has no dataset, list or object, and all three
    // serialize as null.
    EXPECT_EQ(rest->Res()->ToJson()->AsJson(), R"({"FDataset":null,"FList":null,"FObject":null})");
}

} // namespace
