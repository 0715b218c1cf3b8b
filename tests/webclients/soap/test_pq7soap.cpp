// The port proxies against the campus SOAP stand-in: WSDL mode, cookies, golden request
// bodies, results, faults, HTTP errors, origin and certificate checks, and the log.
#include "webclients/soap/pq7factories.h"
#include "webclients/soap/pq7transport.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "tests/webclients/soapstandintest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace kzweb::pq7;

namespace {

// Fixture over the SOAP test server. The debug flag is switched off before and after each test, so
// a test that turns it on cannot affect the next one.
class Pq7Soap : public zt::test::TSoapStandinTest
{
protected:
    Pq7Soap() : TSoapStandinTest("campussoap", "campus SOAP stand-in not running") {}
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp when the base setup fails, before the debug flag is
        // touched.
        ASSERT_NO_FATAL_FAILURE(TSoapStandinTest::SetUp());
        SetPq7SoapDebug(false);
    }
    void TearDown() override { SetPq7SoapDebug(false); }

    // An empty argument means the test server's own URL.
    std::shared_ptr<TPq7Session> Session(const QString &mBase = {})
    {
        return TPq7Session::Create(mBase.isEmpty() ? Url() : mBase);
    }
    // A session that has logged in.
    std::shared_ptr<TPq7Session> LoggedIn()
    {
        auto lSession = Session();
        // true selects WSDL mode, where the port fetches its WSDL first; {} gives no explicit
        // address.
        auto lCore = GetCorePortType(true, {}, lSession);
        const QString lToken = lCore->login(FEnv.value("USER"), FEnv.value("PASSWORD"));
        EXPECT_FALSE(lToken.isEmpty());
        lSession->SetLoginToken(lToken);
        return lSession;
    }
    // Uses the same golden directory as the envelope tests, so bodies posted over HTTP must equal
    // the documents the writer builds offline.
    static QByteArray Golden(const char *mName)
    {
        QFile f(QString::fromLocal8Bit(qgetenv("ZT_PQ7_GOLDEN")) + "/" + mName);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << mName;
        return f.readAll();
    }
};

} // namespace

TEST_F(Pq7Soap, NoCookieBeforeLoginThenTheCookieOnEveryPort)
{
    auto lSession = Session();
    auto lAddresses = GetProfileAddressPortType(true, {}, lSession);
    // Without a cookie the server answers with a SOAP fault, not an HTTP error.
    EXPECT_THROW(lAddresses->fetchProfileAddressById(11), EPq7SoapFault);
    auto lCore = GetCorePortType(true, {}, lSession);
    const QString lToken = lCore->login(FEnv.value("USER"), FEnv.value("PASSWORD"));
    // The server issues 32-character tokens.
    ASSERT_EQ(lToken.size(), 32);
    lSession->SetLoginToken(lToken);
    // Posts so far (the failed fetch and the login) are checked below to carry no cookie.
    const int lBefore = Posts().size();
    // authenticate on every addressed port.
    lCore->authenticate();
    GetContactHistoryServicePortType(true, {}, lSession)->authenticate();
    GetAccessGroupServicePortType(true, {}, lSession)->authenticate();
    GetGradeSubjectServicePortType(true, {}, lSession)->authenticate();
    GetGradeServicePortType(true, {}, lSession)->authenticate();
    GetProfilePortType(true, {}, lSession)->authenticate();
    GetDataSourcePortType(true, {}, lSession)->authenticate();
    GetStudentServicePortType(true, {}, lSession)->authenticate();
    GetProfileUniversityStatisticPortType(true, {}, lSession)->authenticate();
    GetCohortPortType(true, {}, lSession)->authenticate();
    GetTagServicePortType(true, {}, lSession)->authenticate();
    lAddresses->authenticate();
    ASSERT_NE(lAddresses->fetchProfileAddressById(11), nullptr);

    const QJsonArray lPosts = Posts();
    // Twelve authenticate calls plus one fetch make 13 new posts.
    ASSERT_EQ(lPosts.size(), lBefore + 13);
    for (int i = 0; i < lBefore; ++i)
        EXPECT_TRUE(lPosts[i]["cookie"].isNull()) << i;
    QStringList lPaths;
    for (int i = lBefore; i < lPosts.size(); ++i) {
        EXPECT_EQ(lPosts[i]["cookie"].toString(), "PHPSESSID=" + lToken) << i;
        EXPECT_EQ(lPosts[i]["contentType"].toString(), "text/xml; charset=utf-8");
        lPaths << lPosts[i]["path"].toString();
    }
    // The first twelve paths follow the call order, one per port, so each port posts to its own
    // segment.
    EXPECT_EQ(lPaths.mid(0, 12),
              (QStringList{"/soap/core", "/soap/contactHistory", "/soap/accessGroup", "/soap/gradeSubject", "/soap/grade",
                           "/soap/profile", "/soap/dataSource", "/soap/profileSemester", "/soap/profileUniversityStatistic",
                           "/soap/cohort", "/soap/tag", "/soap/profileAddress"}));
    // The WSDLs are fetched without the cookie.
    QStringList lWsdls;
    // Requests() also lists GETs, and each GET here is a WSDL fetch that must go without the
    // cookie. Twelve proxies were built, and twelve WSDLs were fetched.
    for (const QJsonValue &v : Requests()) {
        if (v["method"].toString() == "GET") {
            EXPECT_TRUE(v["cookie"].isNull()) << v["path"].toString().toStdString();
            lWsdls << v["path"].toString();
        }
    }
    EXPECT_TRUE(lWsdls.contains("/soap/profileSemester.wsdl"));
    EXPECT_TRUE(lWsdls.contains("/soap/gradeSubject.wsdl"));
    EXPECT_EQ(lWsdls.size(), 12);
}

TEST_F(Pq7Soap, AWrongPasswordGivesAnEmptyTokenOrAFault)
{
    auto lCore = GetCorePortType(true, {}, Session());
    // By default a wrong password yields an empty token. After the server's badLogin setting is
    // switched to fault, the same call raises EPq7SoapFault carrying the server's text.
    EXPECT_EQ(lCore->login(FEnv.value("USER"), "falsch"), "");
    Control("/__config", "{\"badLogin\":\"fault\"}");
    try {
        lCore->login(FEnv.value("USER"), "falsch");
        FAIL() << "no fault";
    } catch (const EPq7SoapFault &e) {
        EXPECT_EQ(e.message(), "Anmeldung abgelehnt");
    }
}

// Two sessions share one server; the cookie of the logged-in session must never go out from a port
// of the other.
TEST_F(Pq7Soap, OneConnectionsCookieNeverReachesAnother)
{
    auto lMine = LoggedIn();
    auto lOther = Session();
    auto lOtherPort = GetProfileAddressPortType(true, {}, lOther);
    EXPECT_THROW(lOtherPort->fetchProfileAddressById(11), EPq7SoapFault);
    EXPECT_NE(GetProfileAddressPortType(true, {}, lMine)->fetchProfileAddressById(11), nullptr);
    const QJsonArray lPosts = Posts();
    // The second-to-last post came from the other session and has no cookie; the last came from
    // the logged-in one.
    EXPECT_TRUE(lPosts[lPosts.size() - 2]["cookie"].isNull());
    EXPECT_FALSE(lPosts[lPosts.size() - 1]["cookie"].isNull());
}

TEST_F(Pq7Soap, LoginAndSaveProfileAddressBodiesEqualTheGoldenFiles)
{
    auto lSession = Session();
    auto lCore = GetCorePortType(true, {}, lSession);
    lSession->SetLoginToken(lCore->login(FEnv.value("USER"), FEnv.value("PASSWORD")));
    ProfileAddress lAddr;
    lAddr.setId(12);
    lAddr.setZip("12345");
    lAddr.setStatisticDistrictSignature("09162");
    auto lSaved = GetProfileAddressPortType(true, {}, lSession)->saveProfileAddress(&lAddr);
    ASSERT_NE(lSaved, nullptr);
    // The mobile number was never set here, so it comes from the record the server holds; the
    // whole answer record is read.
    EXPECT_EQ(lSaved->mobile(), "+49 171 0000001");
    EXPECT_EQ(lSaved->zip(), "12345");
    const QJsonArray lPosts = Posts();
    // Only the login and the save were posted. The SOAPAction header is quoted and built from
    // ROOT, the segment and the operation.
    ASSERT_EQ(lPosts.size(), 2);
    EXPECT_EQ(lPosts[0]["soapAction"].toString(), "\"" + FEnv.value("ROOT") + "core/login\"");
    EXPECT_EQ(lPosts[0]["body"].toString().toStdString(), Golden("login.xml").toStdString());
    EXPECT_EQ(lPosts[1]["soapAction"].toString(), "\"" + FEnv.value("ROOT") + "profileAddress/saveProfileAddress\"");
    EXPECT_EQ(lPosts[1]["body"].toString().toStdString(), Golden("saveProfileAddress.xml").toStdString());
}

// After a fetch, two changes and a save, the posted record carries every field received plus the
// two assigned ones, and none the server left out, such as room.
TEST_F(Pq7Soap, ReadModifyWriteSendsReceivedAndAssignedFields)
{
    auto lPort = GetProfileAddressPortType(true, {}, LoggedIn());
    auto lAddr = lPort->fetchProfileAddressById(11);
    ASSERT_NE(lAddr, nullptr);
    EXPECT_EQ(lAddr->street(), "Hauptstraße 1");
    EXPECT_TRUE(lAddr->correspondence());
    // Fields absent from the answer stay unspecified, and SpecifiedCount counts only those
    // received.
    EXPECT_FALSE(lAddr->isStatisticDistrictSignatureSpecified());
    const int lReceived = lAddr->SpecifiedCount();
    lAddr->setStatisticDistrictSignature("09162");
    lAddr->setStatisticStateSignature("09");
    lPort->saveProfileAddress(lAddr.get());
    const QString lBody = Posts().last()["body"].toString();
    const QStringList lSent = AttributesOf(lBody, "profileAddress");
    // The count rises by two, so both signatures were unspecified before; a field already received
    // would not add to it.
    EXPECT_EQ(lSent.size(), lReceived + 2) << lBody.toStdString();
    EXPECT_TRUE(lSent.contains("statisticDistrictSignature=09162"));
    EXPECT_TRUE(lSent.contains("city=München"));
    EXPECT_FALSE(lSent.join(' ').contains("room="));
    // A fresh fetch shows the save was stored on the server.
    auto lBack = lPort->fetchProfileAddressById(11);
    EXPECT_EQ(lBack->statisticStateSignature(), "09");
}

// Five calls through one proxy share one connection, seen as the same client port on the server. A
// second proxy on the same session opens its own connection.
TEST_F(Pq7Soap, AProxyKeepsItsConnection)
{
    auto lSession = LoggedIn();
    auto lPort = GetProfileAddressPortType(true, {}, lSession);
    for (int i = 0; i < 5; ++i)
        lPort->fetchProfileAddressById(11);
    auto lOther = GetProfileAddressPortType(true, {}, lSession);
    lOther->fetchProfileAddressById(11);
    const QJsonArray lPosts = Posts();
    // One login, five fetches and one more fetch make 7 posts.
    ASSERT_EQ(lPosts.size(), 7);
    // Post 1 is the first fetch, and posts 2 to 5 must reuse its client port.
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(lPosts[i]["clientPort"].toInt(), lPosts[1]["clientPort"].toInt()) << i;
    EXPECT_NE(lPosts[6]["clientPort"].toInt(), lPosts[1]["clientPort"].toInt());
}

TEST_F(Pq7Soap, QueryByExampleSendsExactlyTheCriteria)
{
    auto lPort = GetProfileAddressPortType(true, {}, LoggedIn());
    ProfileAddress lExample;
    lExample.setProfileId(1001);
    lExample.setType_(4);
    ArrayOfProfileAddress lFound = lPort->fetchProfileAddressByExample(&lExample);
    ASSERT_EQ(lFound.size(), 1u);
    EXPECT_EQ(lFound[0]->id(), 12);
    // Only fields set on the example are sent as attributes, so the criteria are exactly profileId
    // and type.
    EXPECT_EQ(AttributesOf(Posts().last()["body"].toString(), "example"), (QStringList{"profileId=1001", "type=4"}));
    ProfileAddress lAll;
    lAll.setProfileId(1001);
    EXPECT_EQ(lPort->fetchProfileAddressByExample(&lAll).size(), 2u);
    // groupId 0 and active false are assigned, so they are sent as criteria and match nothing; an
    // unset field would not be sent.
    lAll.setGroupId(0);
    lAll.setActive(false);
    EXPECT_TRUE(lPort->fetchProfileAddressByExample(&lAll).empty());
    // An unknown id returns null, not a fault.
    EXPECT_EQ(lPort->fetchProfileAddressById(999), nullptr);
    // A new address gets an id; deleting an unknown one faults.
    ProfileAddress lNew;
    lNew.setProfileId(1002);
    lNew.setType_(4);
    lNew.setMobile("+49 171 1234567");
    auto lStored = lPort->saveProfileAddress(&lNew);
    ASSERT_NE(lStored, nullptr);
    // The new id lies above the highest id the server already holds, which is 13 here.
    EXPECT_GT(lStored->id(), 13);
    lPort->deleteProfileAddress(lStored.get());
    // The second delete of the same record faults on the server.
    EXPECT_THROW(lPort->deleteProfileAddress(lStored.get()), EPq7SoapFault);
}

// Several ports are covered. Unknown ids give null, and a picture arrives as raw bytes, empty when
// none exists. A password with XML special characters is accepted, and saving an unknown statistic
// returns false rather than faulting.
TEST_F(Pq7Soap, ProfileStatisticAccessGroupsAndDataSources)
{
    auto lSession = LoggedIn();
    auto lProfiles = GetProfilePortType(true, {}, lSession);
    auto lProfile = lProfiles->fetchProfileById(1001);
    ASSERT_NE(lProfile, nullptr);
    EXPECT_EQ(lProfile->lastname(), "O'Neill-Müller");
    EXPECT_EQ(lProfile->id(), 1001);
    EXPECT_EQ(lProfiles->fetchProfileById(5), nullptr);
    lProfile->setCity("Köln");
    EXPECT_EQ(lProfiles->saveProfile(lProfile.get())->city(), "Köln");
    const QByteArray lPicture = lProfiles->fetchProfilePicture(1001);
    EXPECT_TRUE(lPicture.startsWith("\x89PNG")) << lPicture.size();
    EXPECT_TRUE(lProfiles->fetchProfilePicture(1002).isEmpty());
    EXPECT_EQ(lProfiles->updateProfilePassword(1001, "neu&<geheim>"), "Passwort geändert");

    auto lStats = GetProfileUniversityStatisticPortType(true, {}, lSession);
    auto lStat = lStats->fetchProfileUniversityStatistic(1001);
    ASSERT_NE(lStat, nullptr);
    EXPECT_FLOAT_EQ(lStat->lastExamMark(), 1.7f);
    EXPECT_EQ(lStat->universityEntranceExamYear(), 2019);
    lStat->setSiteOfExamStateSignature("05");
    EXPECT_TRUE(lStats->saveProfileUniversityStatistic(lStat.get()));
    ProfileUniversityStatistic lUnknown;
    lUnknown.setProfileId(4242);
    EXPECT_FALSE(lStats->saveProfileUniversityStatistic(&lUnknown));

    auto lGroups = GetAccessGroupServicePortType(true, {}, lSession);
    AccessGroupUser lUser;
    // groupId 0 is an assigned value, and the saved answer reports groupId as specified.
    lUser.setGroupId(0);
    lUser.setUserId(1002);
    auto lSaved = lGroups->saveAccessGroupUser(&lUser);
    ASSERT_NE(lSaved, nullptr);
    EXPECT_TRUE(lSaved->isGroupIdSpecified());
    EXPECT_EQ(lSaved->userId(), 1002);
    lGroups->deleteAccessGroupUser(&lUser);
    EXPECT_THROW(lGroups->deleteAccessGroupUser(&lUser), EPq7SoapFault);

    auto lSources = GetDataSourcePortType(true, {}, lSession);
    // createEntityByDataSource returns a row template whose id carries the next value as text.
    DataSourceEntity lNew = lSources->createEntityByDataSource(3);
    ASSERT_EQ(lNew.size(), 5u);
    EXPECT_EQ(lNew[0]->key(), "id");
    EXPECT_EQ(lNew[0]->value(), "8");
    DataSourceEntity lRow = lSources->fetchDataSourceRowById(3, 7);
    ASSERT_EQ(lRow.size(), 5u);
    EXPECT_EQ(lRow[3]->value(), "Über Brücken");
    lRow[3]->setValue("Neue Brücken");
    EXPECT_TRUE(lSources->saveEntityByDataSource(lRow, 3));
    EXPECT_EQ(lSources->fetchDataSourceRowById(3, 7)[3]->value(), "Neue Brücken");
    // Saving the template row is refused with false, not with a fault.
    EXPECT_FALSE(lSources->saveEntityByDataSource(lNew, 3));
    // An unknown row id gives an empty row.
    EXPECT_TRUE(lSources->fetchDataSourceRowById(3, 99).empty());
}

// Every field of the records the client objects save, assigned and sent: the stand-in checks
// each attribute name and value against its own field lists, and the answer carries them back.
TEST_F(Pq7Soap, FullyAssignedRecordsAreAcceptedAndComeBack)
{
    auto lSession = LoggedIn();
    // fill assigns every field by kind, numbering fields from 1. Ints get the index and longs
    // 5000000000 plus the index, so 64 bits are needed; floats get the index plus .5, booleans
    // alternate, and dates and times are fixed. Text gets a quote, an apostrophe, angle brackets
    // and a non-ASCII letter.
    auto fill = [](TPq7Record &mRec, const char *mIdField, const QString &mId) {
        int lIndex = 0;
        for (const TPq7FieldInfo &f : mRec.TypeInfo().Fields) {
            ++lIndex;
            QString lText;
            switch (f.Kind) {
            case TPq7Kind::Int: lText = QString::number(lIndex); break;
            case TPq7Kind::Long: lText = QString::number(5000000000LL + lIndex); break;
            case TPq7Kind::Float: lText = QStringLiteral("%1.5").arg(lIndex); break;
            case TPq7Kind::Boolean: lText = lIndex % 2 ? "true" : "false"; break;
            case TPq7Kind::Date: lText = "2025-01-31"; break;
            case TPq7Kind::DateTime: lText = "2025-01-31T12:00:00"; break;
            case TPq7Kind::Time: lText = "12:00:00"; break;
            default: lText = QStringLiteral("Ä'\"<%1>").arg(lIndex); break;
            }
            // The named id field takes the given id instead, so the save targets a known record.
            f.FromText(mRec, f.Name == QLatin1String(mIdField) ? mId : lText);
        }
    };
    // same requires the answer to mark every field specified and compares each field by its text
    // form. A value changed on the way fails under its field's name.
    auto same = [](const TPq7Record &mSent, const TPq7Record &mBack) {
        ASSERT_EQ(mBack.SpecifiedCount(), int(mSent.TypeInfo().Fields.size()));
        for (const TPq7FieldInfo &f : mSent.TypeInfo().Fields)
            EXPECT_EQ(f.ToText(mBack).toStdString(), f.ToText(mSent).toStdString()) << f.Name.toStdString();
    };
    auto lStats = GetProfileUniversityStatisticPortType(true, {}, lSession);
    ProfileUniversityStatistic lStat;
    fill(lStat, "profileId", "1001");
    EXPECT_TRUE(lStats->saveProfileUniversityStatistic(&lStat));
    // The statistic save returns only a flag, so the record is compared from a fresh fetch.
    same(lStat, *lStats->fetchProfileUniversityStatistic(1001));

    auto lProfiles = GetProfilePortType(true, {}, lSession);
    Profile lProfile;
    fill(lProfile, "id", "1002");
    // The profile is compared both from the save answer and from a fresh fetch.
    same(lProfile, *lProfiles->saveProfile(&lProfile));
    same(lProfile, *lProfiles->fetchProfileById(1002));

    auto lAddresses = GetProfileAddressPortType(true, {}, lSession);
    ProfileAddress lAddr;
    fill(lAddr, "id", "13");
    same(lAddr, *lAddresses->saveProfileAddress(&lAddr));
}

TEST_F(Pq7Soap, AFaultA503AndUnreadableWsdlsRaise)
{
    auto lSession = LoggedIn();
    auto lPort = GetProfileAddressPortType(true, {}, lSession);
    // An injected fault raises EPq7SoapFault with the injected faultstring as its message.
    Inject("fetchProfileAddressById", "fault", ",\"faultstring\":\"Datenbank nicht erreichbar\"");
    try {
        lPort->fetchProfileAddressById(11);
        FAIL() << "no fault";
    } catch (const EPq7SoapFault &e) {
        EXPECT_EQ(e.message(), "Datenbank nicht erreichbar");
    }
    // A 503 raises the plain exception naming the operation and the status; it is not a fault.
    Inject("fetchProfileAddressById", "http503");
    try {
        lPort->fetchProfileAddressById(11);
        FAIL() << "no error";
    } catch (const EPq7SoapFault &) {
        FAIL() << "a 503 is no fault";
    } catch (const kz::EkzException &e) {
        EXPECT_EQ(e.message(), "Der Pq7-Webservice hat „fetchProfileAddressById“ mit HTTP 503 beantwortet.");
    }
    // The injections are used up by now, and the same proxy works again.
    EXPECT_NE(lPort->fetchProfileAddressById(11), nullptr);  // the proxy goes on working
    // Not a WSDL, none at all, and a missing one.
    EXPECT_THROW(GetCorePortType(true, Url() + "/__requests", lSession), kz::EkzException);
    EXPECT_THROW(GetCorePortType(true, Url() + "/soap/nothing.wsdl", lSession), kz::EkzException);
    EXPECT_THROW(GetCorePortType(true, "http://127.0.0.1:1/soap/core.wsdl", lSession), kz::EkzException);
    // A WSDL of another port lacks this port's service.
    EXPECT_THROW(GetCorePortType(true, Url() + "/soap/profile.wsdl", lSession), kz::EkzException);
}

// A one-second call timeout on the session ends a call the server delays by three seconds, raising
// the plain exception.
TEST_F(Pq7Soap, CallTimeoutEndsASlowCall)
{
    auto lSession = LoggedIn();
    lSession->SetCallTimeout(1);
    auto lPort = GetProfileAddressPortType(true, {}, lSession);
    Inject("fetchProfileAddressById", "delay", ",\"seconds\":3");
    EXPECT_THROW(lPort->fetchProfileAddressById(11), kz::EkzException);
}

TEST_F(Pq7Soap, PlainAddressModeAndGivenAddresses)
{
    auto lSession = LoggedIn();
    // With false the port skips the WSDL and derives its address from the session's base. A given
    // address is used as is, and no WSDL GET for this port appears.
    auto lPort = GetProfileAddressPortType(false, {}, lSession);
    EXPECT_NE(lPort->fetchProfileAddressById(11), nullptr);
    auto lGiven = GetProfileAddressPortType(false, Url() + "/soap/profileAddress", lSession);
    EXPECT_NE(lGiven->fetchProfileAddressById(13), nullptr);
    for (const QJsonValue &v : Requests())
        EXPECT_NE(v["path"].toString(), "/soap/profileAddress.wsdl");
    // The process session behind Pq7BaseAddress and Pq7LoginToken.
    SetPq7BaseAddress(Url() + "/");
    // The base set with a trailing slash reads back without it.
    EXPECT_EQ(Pq7BaseAddress(), Url());
    SetPq7LoginToken(lSession->LoginToken());
    // Ports created without a session use the process session, which takes its token from
    // SetPq7LoginToken.
    EXPECT_NE(GetProfileAddressPortType()->fetchProfileAddressById(11), nullptr);
    SetPq7LoginToken({});
    // With the token cleared, the next call faults.
    EXPECT_THROW(GetProfileAddressPortType()->fetchProfileAddressById(11), EPq7SoapFault);
    // Resetting the base address leaves the process session empty for later tests.
    SetPq7BaseAddress({});
}

TEST_F(Pq7Soap, TheNamespaceRootComesFromTheWsdl)
{
    // The server is told to use another namespace root. In WSDL mode the SOAPAction follows the
    // root from the WSDL.
    Control("/__config", "{\"root\":\"http://anderer.campus.test/ws/\"}");
    auto lSession = LoggedIn();
    EXPECT_NE(GetProfileAddressPortType(true, {}, lSession)->fetchProfileAddressById(11), nullptr);
    EXPECT_EQ(Posts().last()["soapAction"].toString(), "\"http://anderer.campus.test/ws/profileAddress/fetchProfileAddressById\"");
    // Without the WSDL the built-in root is used, which this service does not know.
    EXPECT_THROW(GetProfileAddressPortType(false, {}, lSession)->fetchProfileAddressById(11), EPq7SoapFault);
}

TEST_F(Pq7Soap, AWsdlPointingElsewhereIsRefused)
{
    // The stand-in names the host it was asked by: "localhost" is another origin than 127.0.0.1.
    auto lSession = LoggedIn();
    QString lForeign = Url();
    lForeign.replace("127.0.0.1", "localhost");
    // The refusal message contains "fremde Adresse".
    try {
        GetCorePortType(true, lForeign + "/soap/core.wsdl", lSession);
        FAIL() << "foreign soap:address accepted";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().contains("fremde Adresse")) << e.what();
    }
    const int lPosts = Posts().size();
    // Only the login post exists, so no call went to the refused address.
    EXPECT_EQ(lPosts, 1);  // only the login: nothing was posted to the foreign address
}

TEST_F(Pq7Soap, HttpsIsRequiredAwayFromLoopback)
{
    // A host away from loopback over plain http is refused before any request, and the message
    // holds the full WSDL URL.
    auto lSession = Session("http://campus.example.org");
    try {
        GetCorePortType(true, {}, lSession);
        FAIL() << "plain http accepted";
    } catch (const kz::EkzException &e) {
        EXPECT_EQ(e.message(), "Der Pq7-Webservice muss über https angesprochen werden: „http://campus.example.org/soap/core.wsdl“.");
    }
    // A scheme other than http or https is refused even on loopback.
    EXPECT_THROW(GetCorePortType(true, "ftp://127.0.0.1/soap/core.wsdl", Session()), kz::EkzException);
}

TEST_F(Pq7Soap, ASelfSignedCertificateIsRefusedWithoutTheTestCa)
{
    // Without a CA file the TLS server's certificate is rejected, and the error names the WSDL.
    // After SetCaFile, the same session fetches the WSDL, logs in and calls.
    auto lSession = Session(FEnv.value("TLS_URL"));
    try {
        GetCorePortType(true, {}, lSession);
        FAIL() << "certificate of an unknown CA accepted";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().contains("core.wsdl")) << e.what();
    }
    lSession->SetCaFile(FEnv.value("CA_FILE"));
    auto lCore = GetCorePortType(true, {}, lSession);
    lSession->SetLoginToken(lCore->login(FEnv.value("USER"), FEnv.value("PASSWORD")));
    EXPECT_FALSE(lSession->LoginToken().isEmpty());
    EXPECT_NE(GetProfileAddressPortType(true, {}, lSession)->fetchProfileAddressById(11), nullptr);
}

TEST_F(Pq7Soap, NoPasswordOrTokenInAnyLogLine)
{
    // With debug on, the log shows the login marker, stream sizes, the operation name, the cookie
    // event with its origin, and the user name.
    SetPq7SoapDebug(true);
    kz::TkzLogCapture lLog;
    auto lSession = Session();
    auto lCore = GetCorePortType(true, {}, lSession);
    const QString lToken = lCore->login(FEnv.value("USER"), FEnv.value("PASSWORD"));
    lSession->SetLoginToken(lToken);
    auto lProfiles = GetProfilePortType(true, {}, lSession);
    auto lProfile = lProfiles->fetchProfileById(1001);
    ASSERT_NE(lProfile, nullptr);
    // The login ticket arrives in the record but must not appear in any log line.
    EXPECT_EQ(lProfile->loginTicket(), "T-4711");
    lProfile->setPassword("Neu!Geheim");
    lProfiles->saveProfile(lProfile.get());
    lProfiles->updateProfilePassword(1001, "Neu!Geheim");
    ASSERT_FALSE(lLog.Lines().isEmpty());
    EXPECT_TRUE(lLog.Contains("*** login"));
    EXPECT_TRUE(lLog.Contains("Sending Stream - Size"));
    EXPECT_TRUE(lLog.Contains("Receiving Stream: fetchProfileById"));
    EXPECT_TRUE(lLog.Contains("addServerCookie"));
    EXPECT_TRUE(lLog.Contains("PHPSESSID für " + Url() + "/")) << lLog.Lines().join('\n').toStdString();
    EXPECT_TRUE(lLog.Contains("zt-soap"));  // the user name is shown
    // Checked on every line: the token, the new password sent by saveProfile and
    // updateProfilePassword, and the ticket.
    for (const QString &lLine : lLog.Lines()) {
        EXPECT_FALSE(lLine.contains(lToken)) << lLine.toStdString();
        EXPECT_FALSE(lLine.contains("Geheim")) << lLine.toStdString();
        EXPECT_FALSE(lLine.contains("T-4711")) << lLine.toStdString();
    }
    SetPq7SoapDebug(false);
    // Once debug is off, a further call writes no lines at all.
    kz::TkzLogCapture lQuiet;
    lProfiles->fetchProfileById(1001);
    EXPECT_TRUE(lQuiet.Lines().isEmpty());
}

// Values XML cannot carry raise before sending. The message names field, position and code and
// says the request is not sent, and the password message must not echo the text.
TEST_F(Pq7Soap, ValuesXmlCannotCarryRaiseNamingTheFieldAndNothingIsPosted)
{
    auto lSession = LoggedIn();
    auto lAddresses = GetProfileAddressPortType(true, {}, lSession);
    auto lProfiles = GetProfilePortType(true, {}, lSession);
    const int lBefore = Posts().size();
    struct Case
    {
        QString Text;
        QString Code;
    } lCases[] = {{QStringLiteral("a\x01" "b"), QStringLiteral("U+0001")},
                  {QStringLiteral("a") + QChar(0xFFFE) + QStringLiteral("b"), QStringLiteral("U+FFFE")},
                  {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), QStringLiteral("einzelnes Ersatzzeichen U+D800")}};
    // Each bad character sits at position 2, which matches the fixed "an Stelle 2" in the expected
    // message.
    for (const Case &k : lCases) {
        ProfileAddress lAddr;
        lAddr.setId(11);
        lAddr.setStreet(k.Text);
        try {
            lAddresses->saveProfileAddress(&lAddr);
            ADD_FAILURE() << k.Code.toStdString() << " sent";
        } catch (const kz::EkzException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Der Wert von „ProfileAddress.street“ enthält an Stelle 2 ein Zeichen, das XML "
                                                  "nicht übertragen kann (%1); die Anfrage wird nicht gesendet.")
                                       .arg(k.Code));
        }
        try {
            lProfiles->updateProfilePassword(1001, k.Text);
            ADD_FAILURE() << k.Code.toStdString() << " sent";
        } catch (const kz::EkzException &e) {
            EXPECT_TRUE(e.message().contains("„updateProfilePassword.password“")) << e.what();
            EXPECT_FALSE(e.message().contains(k.Text)) << e.what();
        }
    }
    // No post was added, and the stored street is unchanged.
    EXPECT_EQ(Posts().size(), lBefore);
    EXPECT_EQ(lAddresses->fetchProfileAddressById(11)->street(), "Hauptstraße 1");
}

TEST_F(Pq7Soap, CarriageReturnsArriveAsCarriageReturns)
{
    auto lSession = LoggedIn();
    auto lAddresses = GetProfileAddressPortType(true, {}, lSession);
    // CR, CRLF and TAB in an attribute must survive the save and a later fetch.
    const QString lStreet = QStringLiteral("Hof 2\r\nHaus 3\rTür\t4");
    auto lAddr = lAddresses->fetchProfileAddressById(11);
    ASSERT_NE(lAddr, nullptr);
    lAddr->setStreet(lStreet);
    EXPECT_EQ(lAddresses->saveProfileAddress(lAddr.get())->street(), lStreet);
    EXPECT_EQ(lAddresses->fetchProfileAddressById(11)->street(), lStreet);
    // On the wire: what an XML parser reads from the posted documents.
    auto lProfiles = GetProfilePortType(true, {}, lSession);
    EXPECT_EQ(lProfiles->updateProfilePassword(1001, QStringLiteral("a\rb")), "Passwort geändert");
    const QJsonArray lPosts = Posts();
    // Counting from the end, the save is third, followed by the fetch and the password update.
    const QString lSave = lPosts[lPosts.size() - 3]["body"].toString();
    EXPECT_TRUE(AttributesOf(lSave, "profileAddress").contains("street=" + lStreet)) << lSave.toStdString();
    // Parsing the body with QXmlStreamReader shows what a receiver reads: the CR must not have
    // become LF.
    QXmlStreamReader lIn(lPosts.last()["body"].toString());
    QString lPassword;
    while (!lIn.atEnd() && lPassword.isEmpty())
        if (lIn.readNext() == QXmlStreamReader::StartElement && lIn.name() == u"password")
            lPassword = lIn.readElementText();
    EXPECT_EQ(lPassword, QStringLiteral("a\rb"));
}

TEST_F(Pq7Soap, TheSessionCookieReachesOnlyItsOwnOrigin)
{
    // The stand-in answers on 127.0.0.1 under the name "localhost" too: another origin, the
    // same server, which records what it received.
    auto lSession = LoggedIn();
    const QString lToken = lSession->LoginToken();
    QString lOtherHost = Url();
    lOtherHost.replace("127.0.0.1", "localhost");
    // The cookie is bound to its origin. A port on another host name gets no cookie and faults for
    // lack of a session, while a port on the session's own origin succeeds.
    auto lForeign = GetProfileAddressPortType(false, lOtherHost + "/soap/profileAddress", lSession);
    EXPECT_THROW(lForeign->fetchProfileAddressById(11), EPq7SoapFault);  // no session there
    auto lOwn = GetProfileAddressPortType(false, Url() + "/soap/profileAddress", lSession);
    EXPECT_NE(lOwn->fetchProfileAddressById(11), nullptr);
    const QJsonArray lPosts = Posts();
    ASSERT_GE(lPosts.size(), 3);
    // The second-to-last post went to localhost without a cookie.
    const QJsonValue lToForeign = lPosts[lPosts.size() - 2];
    EXPECT_TRUE(lToForeign["host"].toString().startsWith("localhost:")) << lToForeign["host"].toString().toStdString();
    EXPECT_TRUE(lToForeign["cookie"].isNull()) << lToForeign["cookie"].toString().toStdString();
    EXPECT_EQ(lPosts.last()["cookie"].toString(), "PHPSESSID=" + lToken);
    // Another port of the same host is another origin as well.
    QString lOtherPort = Url();
    // The URL's trailing port number is replaced by 1, where nothing listens, so the call fails to
    // connect.
    lOtherPort.replace(QRegularExpression(":\\d+$"), ":1");
    auto lClosed = GetProfileAddressPortType(false, lOtherPort + "/soap/profileAddress", lSession);
    EXPECT_THROW(lClosed->fetchProfileAddressById(11), kz::EkzException);
}

TEST_F(Pq7Soap, AnswersAboveTheBodyLimitRaise)
{
    auto lSession = LoggedIn();
    // A body limit of 300 bytes makes the answer too large. The error names the operation and the
    // limit and is not a fault.
    lSession->SetBodyLimit(300);
    auto lPort = GetProfileAddressPortType(false, {}, lSession);
    try {
        lPort->fetchProfileAddressById(11);
        FAIL() << "answer above the limit taken";
    } catch (const EPq7SoapFault &) {
        FAIL() << "no fault";
    } catch (const kz::EkzException &e) {
        EXPECT_TRUE(e.message().contains("fetchProfileAddressById")) << e.what();
        EXPECT_TRUE(e.message().contains("erlaubt sind höchstens 300 Bytes")) << e.what();
    }
    // Restoring DefaultBodyLimit makes a new proxy's call succeed again.
    lSession->SetBodyLimit(kzweb::IkzHttpClient::DefaultBodyLimit);
    EXPECT_NE(GetProfileAddressPortType(false, {}, lSession)->fetchProfileAddressById(11), nullptr);
}
