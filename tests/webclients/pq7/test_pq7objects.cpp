// The campus objects against the campus SOAP stand-in (with the data of peer/seed_pq7.json):
// connection and facade logins, cached ports, objects that outlive the facade, profiles and
// photos, access groups, statistics, addresses and data-source rows, and the requests that
// reach the service.
#include "webclients/pq7/pq7main.h"
#include "webclients/soap/pq7envelope.h"
#include "webclients/soap/pq7session.h"
#include "webclients/soap/pq7transport.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "tests/webclients/soapstandintest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace kzweb::pq7;

namespace {

// Fixture that gives each test a private program directory holding the settings file that the pq7
// objects read. It also offers helpers that read back which SOAP operations were posted and which
// attributes they carried.
class Pq7Objects : public zt::test::TSoapStandinTest
{
protected:
    // Passes the peer name and the text used when that peer is not running on to the base fixture.
    Pq7Objects() : TSoapStandinTest("pq7soap", "campus SOAP stand-in (pq7 data) not running") {}
    void SetUp() override
    {
        // The base setup runs first. If it fails fatally, this setup stops here, before the ini is
        // written from Url() and FEnv.
        ASSERT_NO_FATAL_FAILURE(TSoapStandinTest::SetUp());
        ASSERT_TRUE(FDir.isValid());
        // Pointing the program directory at the temporary directory makes the ini written below
        // the settings file that argument-less Connect() calls read.
        kz::TkzPath::SetProgramDirForTests(FDir.path());
        // The default settings use the right password and owner-only permissions, so no test
        // starts with the readability warning.
        WriteIni(FEnv.value("PASSWORD"));
    }
    // Resets the program directory, so that no later test reads from this fixture's temporary
    // directory once QTemporaryDir has removed it.
    void TearDown() override { kz::TkzPath::SetProgramDirForTests(QString()); }

    QString IniFile() const { return FDir.filePath("Zentrive.ini"); }
    // Rewrites the whole settings file each time, since it opens with Truncate. Tests call it
    // again to swap the password or the mode; the default mode is owner read and write only.
    void WriteIni(const QString &mPassword, QFileDevice::Permissions mMode = QFileDevice::ReadOwner |
                                                                             QFileDevice::WriteOwner)
    {
        QFile f(IniFile());
        // ASSERT in a void helper returns from the helper only; the calling test goes on and fails
        // at its own checks.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The multi-argument arg() fills %1 to %3 in one pass, so a percent sign inside the
        // password is not substituted again.
        f.write(QStringLiteral("[Pq7SoapSettings]\nurl=%1\nUsername=%2\nPassword=%3\n")
                    .arg(Url(), FEnv.value("USER"), mPassword)
                    .toUtf8());
        f.close();
        // Permissions are set after close, so the mode under test is the file's final state when
        // Connect reads it.
        f.setPermissions(mMode);
    }

    // Operation names of the posts since the last reset.
    QStringList Ops()
    {
        // Collects the operation of each recorded post, in order, so repeated operations show up
        // as repeated entries.
        QStringList lOps;
        for (const QJsonValue &v : Posts())
            lOps << v["operation"].toString();
        return lOps;
    }
    // Counts occurrences of one operation since the last reset. Tests take a count before and
    // after a step to prove that the step made no call.
    int Count(const QString &mOp) { return int(Ops().count(mOp)); }
    // Counts GET requests for one WSDL; "profile" matches "/soap/profile.wsdl". The bool
    // comparison adds 0 or 1 per request.
    int WsdlGets(const QString &mStem)
    {
        int n = 0;
        for (const QJsonValue &v : Requests())
            n += v["method"].toString() == "GET" && v["path"].toString() == "/soap/" + mStem + ".wsdl";
        return n;
    }
    // The attributes ("name=value", sorted) of element mElement in the last post of mOp.
    QStringList LastAttributes(const QString &mOp, const QString &mElement)
    {
        // Each matching post overwrites lBody, so the last post of that operation wins. If none
        // matched, an empty body goes to AttributesOf.
        QString lBody;
        for (const QJsonValue &v : Posts())
            if (v["operation"].toString() == mOp)
                lBody = v["body"].toString();
        return AttributesOf(lBody, mElement);
    }
    // Logs in with the environment's credentials, debug off. EXPECT rather than ASSERT lets the
    // caller go on with a connection that may not be connected.
    Ipq7ConnectionPtr LoggedIn()
    {
        Ipq7ConnectionPtr c = pq7Connection(false);
        c->Connect(Url(), FEnv.value("USER"), FEnv.value("PASSWORD"), false);
        EXPECT_TRUE(c->Connected());
        return c;
    }
    // Keeps the order in which the list holds its rows, so tests can check both sort order and
    // duplicates.
    static QList<int> Ids(const Ipq7ProfileAddressListPtr &mList)
    {
        QList<int> lIds;
        for (const auto &r : mList->List())
            lIds << r->id();
        return lIds;
    }
    // Writes each field of the current record as "key=value", so an empty value shows as "key=".
    static QStringList Keys(const Tpq7DataSource &mDS)
    {
        QStringList k;
        for (const auto &p : mDS.CurRec())
            k << p->key() + "=" + p->value();
        return k;
    }

    // Created with the fixture and removed with it; SetUp checks isValid before using its path.
    QTemporaryDir FDir;
};

// Runs any callable and returns the text of a std::exception it throws, decoded as UTF-8, or an
// empty string if nothing was thrown. Other exception types propagate.
template <class F>
QString ErrorOf(F mCall)
{
    try {
        mCall();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// ---------------------------------------------------------------- connection and facade

TEST_F(Pq7Objects, TwoConnectsLogInOnceAndKeepTheFirstValues)
{
    // Built directly rather than through pq7Connection, so the concrete Session() and Token() are
    // reachable.
    auto c = std::make_shared<Tpq7Connection>(false);
    c->Connect(Url(), FEnv.value("USER"), FEnv.value("PASSWORD"), true);
    // A second Connect on a connected object changes nothing. Count, Url, Username and Debug below
    // all still reflect the first call's values.
    c->Connect("http://127.0.0.1:1", "jemand", "anders", false);
    EXPECT_TRUE(c->Connected());
    // A successful login yields a token of 32 characters.
    EXPECT_EQ(c->Token().size(), 32);
    EXPECT_EQ(Count("login"), 1);
    EXPECT_EQ(c->Url(), Url());
    EXPECT_EQ(c->Username(), FEnv.value("USER"));
    EXPECT_TRUE(c->Debug());
    // The session carries the token to every proxy of this connection only.
    EXPECT_EQ(c->Session()->LoginToken(), c->Token());
    // The process-wide Pq7LoginToken() differs from this connection's token, so the token belongs
    // to the connection only.
    EXPECT_NE(Pq7LoginToken(), c->Token());
}

TEST_F(Pq7Objects, AnEmptyTokenIsRetriedOnTheNextConnect)
{
    auto c = pq7Connection(false);
    // A wrong password leaves the token empty and the object disconnected, which is what makes the
    // next Connect try again: two logins.
    c->Connect(Url(), FEnv.value("USER"), "falsch", false);
    EXPECT_FALSE(c->Connected());
    EXPECT_TRUE(c->Token().isEmpty());
    c->Connect(Url(), FEnv.value("USER"), FEnv.value("PASSWORD"), false);
    EXPECT_TRUE(c->Connected());
    EXPECT_EQ(Count("login"), 2);
}

TEST_F(Pq7Objects, ConnectFromTheSettingsFileWarnsWhenOthersMayReadIt)
{
    // Adds group and other read bits, mode 0644, to trigger the readability warning.
    WriteIni(FEnv.value("PASSWORD"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ReadOther);
    kz::TkzLogCapture lLog;
    auto c = pq7Connection(false);
    c->Connect();
    EXPECT_TRUE(c->Connected());
    // The warning text contains "lesbar"; the joined log is printed on failure.
    EXPECT_TRUE(lLog.Contains("lesbar")) << lLog.Lines().join("\n").toStdString();
    // No log line may carry the password or the session token, the warning included.
    for (const QString &l : lLog.Lines()) {
        EXPECT_FALSE(l.contains(FEnv.value("PASSWORD"))) << l.toStdString();
        EXPECT_FALSE(l.contains(c->Token())) << l.toStdString();
    }
    // 0600: no warning.
    WriteIni(FEnv.value("PASSWORD"));
    // A fresh capture, so the earlier warning cannot satisfy the check after the file is back to
    // owner-only.
    kz::TkzLogCapture lQuiet;
    pq7Connection(false)->Connect();
    EXPECT_FALSE(lQuiet.Contains("lesbar"));
}

TEST_F(Pq7Objects, MissingSettingsLogInWithEmptyTexts)
{
    // Without a settings file, Connect() logs in with empty url, user and password.
    QFile::remove(IniFile());
    auto c = pq7Connection(false);
    // No url: the proxy cannot read a WSDL, and the error comes out of Connect.
    EXPECT_THROW(c->Connect(), kz::EkzException);
    EXPECT_FALSE(c->Connected());
}

TEST_F(Pq7Objects, PortGettersAreCached)
{
    auto c = LoggedIn();
    // Each getter returns the same object on repeated calls. The WSDL counts below show that each
    // of the three stems was fetched once despite two calls per getter.
    EXPECT_EQ(c->ProfilePort(), c->ProfilePort());
    EXPECT_EQ(c->CorePort(), c->CorePort());
    EXPECT_EQ(c->ProfileAddressPort(), c->ProfileAddressPort());
    EXPECT_EQ(c->StudentServicePort(), c->StudentServicePort());
    EXPECT_EQ(WsdlGets("profile"), 1);
    EXPECT_EQ(WsdlGets("core"), 1);
    EXPECT_EQ(WsdlGets("profileSemester"), 1);
    // DoThreaded calls directly, also with the flag on.
    int lCalls = 0;
    // Threaded returns the connection for chaining. With the flag on, DoThreaded still runs the
    // callable before returning, so lCalls is 1 right after.
    c->Threaded(true)->DoThreaded([&] { ++lCalls; });
    EXPECT_TRUE(c->IsThreaded());
    EXPECT_EQ(lCalls, 1);
}

TEST_F(Pq7Objects, FacadeLogsInOnceAndItsObjectsOutliveIt)
{
    kz::TkzLogCapture lLog;
    Ipq7MainIntfPtr lMain = pq7MainIntf(false);
    // The first Connect returns the facade and logs in; the second reuses the login, as
    // Count("login") staying 1 shows.
    Tpq7MainPtr lFacade = lMain->Connect();
    lMain->Connect();
    EXPECT_TRUE(lMain->Connected());
    EXPECT_EQ(Count("login"), 1);
    Ipq7ProfileAddressPtr lAddr = lFacade->GetProfileAddress(11);
    Ipq7ProfilePtr lProf = lMain->GetProfile(1001);
    Ipq7ProfileAddressListPtr lList = lMain->GetProfileAddressList(1001);
    // Releasing both the facade and the interface destroys the facade, as the "Destroy" log line
    // shows. The objects taken from it must still work alone.
    lFacade.reset();
    lMain.reset();
    EXPECT_TRUE(lLog.Contains("Tpq7Main Create"));
    EXPECT_TRUE(lLog.Contains("Tpq7Main Destroy"));
    ASSERT_NE(lAddr->Data(), nullptr);
    lAddr->Data()->setStatisticDistrictSignature("09162");
    // Saving after the facade is gone still reaches the service through the connection the object
    // holds, and no new login happens (checked at the end).
    lAddr->Save();
    EXPECT_EQ(lAddr->Data()->statisticDistrictSignature(), "09162");
    lList->LoadPostal(false);
    EXPECT_EQ(Ids(lList), QList<int>{11});
    EXPECT_EQ(lProf->Data()->firstname(), "Jörg");
    EXPECT_EQ(Count("login"), 1);
}

TEST_F(Pq7Objects, AFailedLoginRaisesFromGetAndIsTriedOncePerAccess)
{
    // Wrong password in the settings, so every login attempt fails quietly, without a SOAP fault.
    WriteIni("falsch");
    Ipq7MainIntfPtr lMain = pq7MainIntf(false);
    Tpq7MainPtr lFacade;
    EXPECT_NO_THROW(lFacade = lMain->Connect());
    EXPECT_EQ(Count("login"), 1) << "Connect tries once, not twice";
    EXPECT_FALSE(lMain->Connected());
    // Connected() itself tries another login, which brings the count to 2.
    EXPECT_EQ(Count("login"), 2);
    // Each access after a failed login tries once more and then raises the same message. Three
    // calls here and GetDataSource below make four more logins, 2 + 4 = 6.
    EXPECT_EQ(ErrorOf([&] { lMain->GetProfile(1001); }), "Anmeldung am Pq7-Webservice fehlgeschlagen.");
    EXPECT_EQ(ErrorOf([&] { lFacade->GetProfileAddress(11); }), "Anmeldung am Pq7-Webservice fehlgeschlagen.");
    EXPECT_EQ(ErrorOf([&] { lFacade->GetUniversityStatistic(1001); }), "Anmeldung am Pq7-Webservice fehlgeschlagen.");
    Ipq7DataSourcePtr lDS;
    // The out-parameter form raises too and leaves lDS null instead of handing out an object.
    EXPECT_THROW(lMain->GetDataSource(3, 7, lDS), kz::EkzException);
    EXPECT_EQ(lDS, nullptr);
    EXPECT_EQ(Count("login"), 6);
    // No profile fetch is sent while no login has succeeded.
    EXPECT_EQ(Count("fetchProfileById"), 0);
    // The password is mended: the next access logs in.
    WriteIni(FEnv.value("PASSWORD"));
    // Once the password in the file is right, the very next access logs in (the seventh login) and
    // fetches.
    EXPECT_NE(lMain->GetProfile(1001)->Data(), nullptr);
    EXPECT_EQ(Count("login"), 7);
    // A login fault raises as it comes.
    Control("/__config", "{\"badLogin\":\"fault\"}");
    WriteIni("falsch");
    EXPECT_THROW(pq7MainIntf(false)->Connect(), EPq7SoapFault);
}

TEST_F(Pq7Objects, TestUserLogsTheProfileWithoutSecrets)
{
    auto c = LoggedIn();
    kz::TkzLogCapture lLog;
    // The profile's name is logged, while the two secret values of the profile data never appear
    // in the log.
    c->TestUser(1001);
    EXPECT_TRUE(lLog.Contains("TestUser - apid: 1001"));
    EXPECT_TRUE(lLog.Contains("Jörg"));
    EXPECT_FALSE(lLog.Contains("T-4711-geheim"));
    EXPECT_FALSE(lLog.Contains("altes-Kennwort"));
    const int lBefore = Count("fetchProfileById");
    // An id of 0 is logged but sends no profile fetch.
    c->TestUser(0);
    EXPECT_TRUE(lLog.Contains("TestUser - apid: 0"));
    EXPECT_EQ(Count("fetchProfileById"), lBefore);
}

// ---------------------------------------------------------------- profiles and statistics

TEST_F(Pq7Objects, ProfileLoadSaveAndNoCallForIdZero)
{
    auto lMain = pq7MainIntf(false);
    Ipq7ProfilePtr lEmpty;
    // Id 0 succeeds with an object that holds no record, and no fetch is made.
    EXPECT_TRUE(lMain->GetProfile(0, lEmpty));
    ASSERT_NE(lEmpty, nullptr);
    EXPECT_EQ(lEmpty->Data(), nullptr);
    EXPECT_EQ(Count("fetchProfileById"), 0);
    // Saving without a record raises before any request, so saveProfile stays at 0.
    EXPECT_EQ(ErrorOf([&] { lEmpty->Save(); }), "Kein Datensatz zum Speichern vorhanden.");
    EXPECT_EQ(Count("saveProfile"), 0);
    // GetImage works without a record and gives the same result on repeated calls.
    EXPECT_EQ(lEmpty->GetImage(), lEmpty->GetImage());

    Ipq7ProfilePtr lProf = lMain->GetProfile(1002);
    ASSERT_NE(lProf->Data(), nullptr);
    lProf->Data()->setEmail("anna.weiss@example.org");
    lProf->Save();
    // A fresh GetProfile fetches again, so the changed e-mail proves the save reached the service.
    EXPECT_EQ(lMain->GetProfile(1002)->Data()->email(), "anna.weiss@example.org");
    // The saveProfile request carries the record's attributes, compared sorted by name, with the
    // new e-mail among them.
    EXPECT_EQ(LastAttributes("saveProfile", "profile"),
              (QStringList{"active=false", "email=anna.weiss@example.org", "firstname=Anna", "id=1002",
                           "lastname=Weiß"}));
    // An unknown person: no record, no error.
    EXPECT_EQ(lMain->GetProfile(4242)->Data(), nullptr);
}

TEST_F(Pq7Objects, PhotoDownloadDecodesThePngAndSurvivesCorruptBytes)
{
    auto lMain = pq7MainIntf(false);
    // A profile object with id 0 serves only as a handle for photo downloads by person id.
    Ipq7ProfilePtr lProf = lMain->GetProfile(0);
    kz::TkzLogCapture lLog;
    kzweb::IkzImagePtr lPhoto = lProf->PhotoDownload(1001);
    ASSERT_NE(lPhoto, nullptr);
    // The picture for 1001 decodes to a 3×2 image whose pixel at (2,1) is pure red. The download
    // also logs a line containing "lBytes".
    EXPECT_EQ(lPhoto->IEBitmap().size(), QSize(3, 2));
    EXPECT_EQ(lPhoto->IEBitmap().pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_TRUE(lLog.Contains("lBytes"));

    // Undecodable bytes still give an image object, with a null bitmap and a logged load error,
    // instead of raising.
    kzweb::IkzImagePtr lBroken = lProf->PhotoDownload(1002);
    ASSERT_NE(lBroken, nullptr);
    EXPECT_TRUE(lBroken->IEBitmap().isNull());
    EXPECT_TRUE(lLog.Contains("Fehler beim Laden aus TStream"));

    const int lCalls = Count("fetchProfilePicture");
    // Id 0 gives an empty image without calling the service.
    EXPECT_TRUE(lProf->PhotoDownload(0)->IEBitmap().isNull());
    EXPECT_EQ(Count("fetchProfilePicture"), lCalls);
    EXPECT_TRUE(lProf->PhotoDownload(1003)->IEBitmap().isNull());
}

TEST_F(Pq7Objects, AccessGroupsAndPassword)
{
    auto lMain = pq7MainIntf(false);
    Ipq7ProfilePtr lProf = lMain->GetProfile(0);
    // GroupAdd and GroupRemove return the profile for chaining. A zero or negative user or group
    // id makes the call a no-op, as both counts staying 0 show.
    lProf->GroupAdd(5, 0)->GroupAdd(0, 5)->GroupRemove(-1, 5);
    EXPECT_EQ(Count("saveAccessGroupUser"), 0);
    EXPECT_EQ(Count("deleteAccessGroupUser"), 0);
    lProf->GroupAdd(1001, 7);
    // The request carries just the user id and the group id.
    EXPECT_EQ(LastAttributes("saveAccessGroupUser", "saveAccessGroupUserRequest"),
              (QStringList{"groupId=7", "userId=1001"}));
    lProf->GroupRemove(1001, 7);
    // Removing a membership that no longer exists comes back as a SOAP fault and is raised.
    EXPECT_THROW(lProf->GroupRemove(1001, 7), EPq7SoapFault) << "already removed";

    kz::TkzLogCapture lLog;
    // The new password contains a quote and an umlaut. The service's reply is returned and logged,
    // while the password itself is never logged.
    EXPECT_EQ(lProf->UpdatePassword(1001, "neu'Kennwört"), "Passwort geändert") << "the service's answer reaches the caller";
    EXPECT_TRUE(lLog.Contains("Result von UpdateProfilePassword"));
    EXPECT_TRUE(lLog.Contains("Passwort geändert"));
    EXPECT_FALSE(lLog.Contains("neu'Kennwört"));
    // An unknown profile makes the service fault, and the fault is raised.
    EXPECT_THROW(lProf->UpdatePassword(4242, "x"), EPq7SoapFault);
}

TEST_F(Pq7Objects, StatisticFindSaveAndRefusal)
{
    auto lFacade = pq7MainIntf(false)->Connect();
    // Id 0 gives an object with no record and sends no fetch.
    EXPECT_EQ(lFacade->GetUniversityStatistic(0)->Data(), nullptr);
    EXPECT_EQ(Count("fetchProfileUniversityStatistic"), 0);

    Ipq7UniversityStatisticPtr lStat = lFacade->GetUniversityStatistic(1001);
    ASSERT_NE(lStat->Data(), nullptr);
    EXPECT_EQ(lStat->Data()->universityEntranceExamYear(), 2019);
    lStat->Data()->setUniversityEntranceExamYear(2020);
    lStat->Save();
    // A fresh lookup returns the saved year, so Save really wrote to the service.
    EXPECT_EQ(lFacade->GetUniversityStatistic(1001)->Data()->universityEntranceExamYear(), 2020);

    Ipq7UniversityStatisticPtr lNone = lFacade->GetUniversityStatistic(1002);
    // Person 1002 has no statistic, so FindByID returns false and the record stays empty; Save
    // then raises before any call.
    EXPECT_FALSE(lNone->FindByID(1002));
    EXPECT_EQ(ErrorOf([&] { lNone->Save(); }), "Kein Datensatz zum Speichern vorhanden.");
    // The service answers false: that is no success.
    lStat->Data()->setProfileId(9999);
    EXPECT_EQ(ErrorOf([&] { lStat->Save(); }), "Der Pq7-Webservice hat das Speichern abgelehnt.");
}

// ---------------------------------------------------------------- addresses

TEST_F(Pq7Objects, AddressListLoadsClearOrAppend)
{
    auto lMain = pq7MainIntf(false);
    Ipq7ProfileAddressListPtr lList = lMain->GetProfileAddressList(1001);
    // LoadPhoneMobile(false) returns 12, 15, 14 in this order, and the true form narrows it to 15
    // and 14. Each Load call replaces the list.
    EXPECT_EQ(Ids(lList->LoadPhoneMobile(false)), (QList<int>{12, 15, 14})) << "mobile numbers first";
    EXPECT_EQ(Ids(lList->LoadPhoneMobile(true)), (QList<int>{15, 14}));
    // LoadAllOfType keeps the current rows and appends, so 11 lands after 15 and 14.
    lList->LoadAllOfType(atPostal, false);
    EXPECT_EQ(Ids(lList), (QList<int>{15, 14, 11})) << "LoadAllOfType appends";
    // LoadPostal clears first, so calling it twice still leaves a single 11, and ResultUnique
    // holds for that one row.
    EXPECT_EQ(Ids(lList->LoadPostal(false)->LoadPostal(false)), QList<int>{11});
    EXPECT_TRUE(lList->ResultUnique());
    // Two appending calls after LoadPostal give three copies of 11: duplicates are not merged.
    lList->LoadAllOfType(atPostal, false)->LoadAllOfType(atPostal, false);
    EXPECT_EQ(Ids(lList), (QList<int>{11, 11, 11}));
    EXPECT_EQ(Ids(lList->LoadAllOfGroup(agHome)), QList<int>{14});
    EXPECT_EQ(Ids(lList->LoadAllOfTypeGroup(atMobile, agAny)), (QList<int>{12, 15}));
    // No e-mail rows for this person gives an empty list, and ResultEmpty becomes true.
    EXPECT_EQ(Ids(lList->LoadEmail(false)), QList<int>{});
    EXPECT_TRUE(lList->ResultEmpty());
    // FilterCorrespondence narrows the loaded rows in place and returns the list.
    EXPECT_EQ(Ids(lList->LoadMobile(false)->FilterCorrespondence()), QList<int>{15});
    // FindByPID loads another person's rows into this list, but Apid stays 1001.
    EXPECT_EQ(Ids(lList->FindByPID(1003)), (QList<int>{16, 17, 18, 19}));
    EXPECT_EQ(std::dynamic_pointer_cast<Tpq7ProfileAddressList>(lList)->Apid(), 1001);
    EXPECT_EQ(Ids(lMain->GetProfileAddressList(1002)->LoadPostal(false)->FilterCorrespondence()), QList<int>{});

    // An example without a positive person id asks for the list's person; with one, for that one.
    ProfileAddress lExample;
    lExample.setType_(atPostal);
    // A profile id of 0 is replaced by the list's person (1003), and the example itself is
    // changed, as the check below shows.
    lExample.setProfileId(0);
    EXPECT_EQ(Ids(lMain->GetProfileAddressList(1003)->LoadAllOfExample(&lExample)), (QList<int>{18, 19}));
    EXPECT_EQ(lExample.profileId(), 1003);
    lExample.setProfileId(1002);
    // A positive profile id in the example wins over the list's person, so address 13 of 1002
    // comes back.
    EXPECT_EQ(Ids(lMain->GetProfileAddressList(1003)->LoadAllOfExample(&lExample)), QList<int>{13});
}

TEST_F(Pq7Objects, ExamplesCarryExactlyTheFieldsThatWereSet)
{
    auto lMain = pq7MainIntf(false);
    Ipq7ProfileAddressListPtr lList = lMain->GetProfileAddressList(1001);
    lList->LoadMobile(false);
    // Only the fields the loader set travel in the example: here profileId and type 4, with
    // nothing else present.
    EXPECT_EQ(LastAttributes("fetchProfileAddressByExample", "example"), (QStringList{"profileId=1001", "type=4"}));
    lList->LoadPostal(true);
    EXPECT_EQ(LastAttributes("fetchProfileAddressByExample", "example"),
              (QStringList{"correspondence=true", "profileId=1001", "type=0"}));
    lList->LoadAllOfGroup(agAny);
    // Even group 0 is sent, because it was set explicitly; an unset field is left out altogether.
    EXPECT_EQ(LastAttributes("fetchProfileAddressByExample", "example"), (QStringList{"groupId=0", "profileId=1001"}));

    auto lConn = lMain->Connection();
    // Id 0 creates an object without fetching, ready for a new address.
    Ipq7ProfileAddressPtr lNew = pq7ProfileAddress(lConn, 0);
    // MobileMainNew fills in the active, correspondence and group fields itself and saves at once.
    lNew->MobileMainNew(1002, "+49 170 1234567");
    EXPECT_EQ(LastAttributes("saveProfileAddress", "profileAddress"),
              (QStringList{"active=true", "correspondence=true", "groupId=0", "mobile=+49 170 1234567",
                           "profileId=1002", "type=4"}));
    ASSERT_NE(lNew->Data(), nullptr);
    // After the save the object holds the service's answer, which has an id above 19, the highest
    // id these tests read from the seed.
    EXPECT_GT(lNew->Data()->id(), 19) << "the service's version with its new id";
    // The arguments are person, city, zip, street, additional line and country id. The quote in
    // the additional line arrives intact.
    lNew->PostalMainNew(1002, "Köln", "50667", "Domkloster 4", "c/o O'Hara", 1);
    EXPECT_EQ(LastAttributes("saveProfileAddress", "profileAddress"),
              (QStringList{"active=true", "additionalLine1=c/o O'Hara", "city=Köln", "correspondence=true",
                           "countryId=1", "groupId=0", "profileId=1002", "street=Domkloster 4", "type=0",
                           "zip=50667"}));
    EXPECT_EQ(lNew->Data()->city(), "Köln");
}

TEST_F(Pq7Objects, FindMobileMainNeedsExactlyOneMatch)
{
    auto lMain = pq7MainIntf(false);
    // Returns null when the person has no mobile or has more than one; only a single match returns
    // an address.
    EXPECT_EQ(lMain->GetProfileAddressList(1002)->FindMobileMain(), nullptr) << "no mobile";
    Ipq7ProfileAddressPtr lOne = lMain->GetProfileAddressList(1001)->FindMobileMain();
    ASSERT_NE(lOne, nullptr);
    ASSERT_NE(lOne->Data(), nullptr);
    EXPECT_EQ(lOne->Data()->id(), 15);
    EXPECT_EQ(lOne->Data()->mobile(), "+49 151 0000015");
    EXPECT_EQ(lMain->GetProfileAddressList(1003)->FindMobileMain(), nullptr) << "two mobiles";
}

TEST_F(Pq7Objects, AWrappedRecordIsUntouchedBySave)
{
    auto lFacade = pq7MainIntf(false)->Connect();
    EXPECT_EQ(lFacade->GetProfileAddress(0)->Data(), nullptr);
    EXPECT_EQ(Count("fetchProfileAddressById"), 0);
    // An id the service does not know gives an object with no record, not an error.
    EXPECT_EQ(lFacade->GetProfileAddress(4242)->Data(), nullptr) << "unknown id: no record";

    ProfileAddress lMine;
    lMine.setId(13);
    lMine.setStatisticDistrictSignature("14511");
    {
        // Wrapping the caller's record uses it in place without taking ownership, so OwnsData is
        // false until the save.
        auto lAddr = std::dynamic_pointer_cast<Tpq7ProfileAddress>(lFacade->GetProfileAddress(&lMine));
        ASSERT_NE(lAddr, nullptr);
        EXPECT_EQ(lAddr->Data(), &lMine);
        EXPECT_FALSE(lAddr->OwnsData());
        // Save swaps in an owned record built from the service's answer, which is complete (it has
        // a city). The caller's record is left alone.
        lAddr->Save();
        EXPECT_NE(lAddr->Data(), &lMine);
        EXPECT_TRUE(lAddr->OwnsData());
        EXPECT_EQ(lAddr->Data()->city(), "Chemnitz");
    }
    // The object is gone; the caller's record is whole and as it was.
    EXPECT_EQ(lMine.SpecifiedCount(), 2);
    EXPECT_EQ(lMine.id(), 13);
    EXPECT_FALSE(lMine.isCitySpecified());
    // The request sent only those two fields, id and statisticDistrictSignature.
    EXPECT_EQ(LastAttributes("saveProfileAddress", "profileAddress"),
              (QStringList{"id=13", "statisticDistrictSignature=14511"}));
    // Save with no record makes no call.
    const int lSaves = Count("saveProfileAddress");
    EXPECT_EQ(ErrorOf([&] { lFacade->GetProfileAddress(0)->Save(); }), "Kein Datensatz zum Speichern vorhanden.");
    EXPECT_EQ(Count("saveProfileAddress"), lSaves);
}

TEST_F(Pq7Objects, AnAddressSaveCountsOnlyWhenTheServiceAnswersWithTheAddress)
{
    auto lFacade = pq7MainIntf(false)->Connect();
    for (const char *lMode : {"nil", "empty"}) {
        SCOPED_TRACE(lMode);
        Ipq7ProfileAddressPtr lAddr = lFacade->GetProfileAddress(11);
        ASSERT_NE(lAddr->Data(), nullptr);
        ProfileAddress *lHeld = lAddr->Data();
        lHeld->setStatisticDistrictSignature("05315");
        // The injected answer, nil or empty, holds no address, so Save raises the unconfirmed
        // message. The injection covers one call, as the plain Save after it succeeds.
        Inject("saveProfileAddress", lMode);
        EXPECT_EQ(ErrorOf([&] { lAddr->Save(); }), pq7AddressSaveUnconfirmedMessage());
        // The object keeps its own record, edit included.
        ASSERT_EQ(lAddr->Data(), lHeld);
        EXPECT_EQ(lAddr->Data()->statisticDistrictSignature(), "05315");
        EXPECT_EQ(lAddr->Data()->id(), 11);
        // The answer of a real save confirms it.
        lAddr->Save();
        EXPECT_EQ(lAddr->Data()->id(), 11);
        EXPECT_EQ(lFacade->GetProfileAddress(11)->Data()->statisticDistrictSignature(), "05315");

        // A new address without a confirmed id is no saved address either.
        Inject("saveProfileAddress", lMode);
        // A new address whose save is answered without an address raises the same message from
        // MobileMainNew.
        EXPECT_EQ(ErrorOf([&] { pq7ProfileAddress(lFacade->Connection(), 0)->MobileMainNew(1002, "+49 170 7654321"); }),
                  pq7AddressSaveUnconfirmedMessage());
    }
}

TEST_F(Pq7Objects, AnAddressSaveAnsweredWithAnotherRecordsIdIsRefused)
{
    auto lFacade = pq7MainIntf(false)->Connect();
    Ipq7ProfileAddressPtr lAddr = lFacade->GetProfileAddress(11);
    ASSERT_NE(lAddr->Data(), nullptr);
    ProfileAddress *lHeld = lAddr->Data();
    lHeld->setCity("Bonn");
    // The answer is the sent record under the id of address 12.
    Inject("saveProfileAddress", "otherid", ",\"id\":12");
    EXPECT_EQ(ErrorOf([&] { lAddr->Save(); }), pq7AddressSaveUnconfirmedMessage());
    ASSERT_EQ(lAddr->Data(), lHeld);
    EXPECT_EQ(lAddr->Data()->id(), 11);
    EXPECT_EQ(lAddr->Data()->city(), "Bonn");
    // The next save is answered with its own id and confirmed.
    lAddr->Save();
    EXPECT_EQ(lAddr->Data()->id(), 11);
    EXPECT_EQ(lFacade->GetProfileAddress(11)->Data()->city(), "Bonn");
}

TEST_F(Pq7Objects, DeleteByIdReportsAndLogsFailures)
{
    auto lMain = pq7MainIntf(false);
    Ipq7ProfileAddressListPtr lList = lMain->GetProfileAddressList(1003);
    // Loads the four addresses of 1003 before deleting.
    lList->FindByPID(1003);
    kz::TkzLogCapture lLog;
    // The delete request carries the address id and the list's person.
    EXPECT_TRUE(lList->DeleteByID(19));
    EXPECT_EQ(LastAttributes("deleteProfileAddress", "profileAddress"), (QStringList{"id=19", "profileId=1003"}));
    // Deleting through the service leaves the loaded rows as they were.
    EXPECT_EQ(lList->Count(), 4) << "the list itself is not changed";
    // A second delete of the same id returns false instead of raising and writes a log line naming
    // the id.
    EXPECT_FALSE(lList->DeleteByID(19));
    EXPECT_TRUE(lLog.Contains("DeleteByID 19"));
    Inject("deleteProfileAddress", "http503");
    // An HTTP 503 also gives false; address 13 of 1002 stays on the service.
    EXPECT_FALSE(lList->DeleteByID(1002, 13));
    EXPECT_EQ(Ids(lMain->GetProfileAddressList(1002)->LoadPostal(false)), QList<int>{13});
}

TEST_F(Pq7Objects, ServiceErrorsRaiseAndKeepTheList)
{
    auto lMain = pq7MainIntf(false);
    Ipq7ProfileAddressListPtr lList = lMain->GetProfileAddressList(1001);
    lList->LoadAllOfType(atPostal, false);
    // A fault on the reload raises, and the rows loaded before stay in place, so the list is not
    // cleared ahead of a failed fetch.
    Inject("fetchProfileAddressByExample", "fault");
    EXPECT_THROW(lList->LoadAllOfType(atMobile, false), EPq7SoapFault);
    EXPECT_EQ(Ids(lList), QList<int>{11});
    Inject("fetchProfileAddressById", "http503");
    // An HTTP error on fetch-by-id raises kz::EkzException out of GetProfileAddress.
    EXPECT_THROW(lMain->Connect()->GetProfileAddress(11), kz::EkzException);
}

// ---------------------------------------------------------------- data-source rows

TEST_F(Pq7Objects, DataSourceValuesAndNewRows)
{
    auto lMain = pq7MainIntf(false);
    auto lDS = std::dynamic_pointer_cast<Tpq7DataSource>(lMain->GetDataSource(3, 7));
    ASSERT_NE(lDS, nullptr);
    EXPECT_EQ(lDS->DataSourceID(), 3);
    EXPECT_EQ(lDS->ID(), 7);
    // Keys match without regard to case: "ID" changes the existing "id" field, and the record
    // keeps five fields.
    lDS->SetValues("ID", "9");
    EXPECT_EQ(lDS->CurRec().size(), 5u) << "the existing id changed, none added";
    EXPECT_EQ(lDS->GetValues("id"), "9");
    // An unknown key reads as an empty string.
    EXPECT_EQ(lDS->GetValues("gibt-es-nicht"), "");
    EXPECT_EQ(lDS->GetValues("TITEL"), "Über Brücken");
    // AsJson keeps the record's field order, indents by two spaces and writes every value as a
    // string.
    EXPECT_EQ(lDS->AsJson(),
              "{\n  \"id\": \"9\",\n  \"c_domain\": \"0\",\n  \"c_aktiv\": \"1\",\n  \"titel\": \"Über Brücken\",\n"
              "  \"note\": \"1,3\"\n}");
    lDS->SetValues("zahl", "x1");
    // With a non-numeric id, ID() raises instead of returning a number.
    lDS->SetValues("id", "x1");
    EXPECT_THROW(lDS->ID(), kz::EkzException);

    const int lBefore = Posts().size();
    // CreateNewEntity with an id and false builds a local record of id, c_domain 0 and c_aktiv 1
    // without a call.
    lDS->CreateNewEntity(7, false);
    EXPECT_EQ(Keys(*lDS), (QStringList{"id=7", "c_domain=0", "c_aktiv=1"}));
    EXPECT_EQ(Posts().size(), lBefore) << "no call";
    // ActivateEntity(false, …) writes "0" into c_aktiv.
    lDS->ActivateEntity(false, 123);
    EXPECT_EQ(lDS->GetValues("c_aktiv"), "0");

    // The argument-less form asks the service, and the answer becomes the current record: id 9,
    // domain 0, active 1.
    lDS->CreateNewEntity();
    EXPECT_EQ(lDS->GetValues("id"), "9");
    EXPECT_EQ(lDS->GetValues("c_domain"), "0");
    EXPECT_EQ(lDS->GetValues("c_aktiv"), "1");
    EXPECT_EQ(Count("createEntityByDataSource"), 1);
    // The stand-in knows no row 9: it refuses to save it.
    EXPECT_EQ(ErrorOf([&] { lDS->SaveCurRec(); }), "Der Pq7-Webservice hat das Speichern abgelehnt.");
    // After EmptyCurRec, SaveCurRec raises before any request.
    lDS->EmptyCurRec();
    const int lSaves = Count("saveEntityByDataSource");
    EXPECT_EQ(ErrorOf([&] { lDS->SaveCurRec(); }), "Kein Datensatz zum Speichern vorhanden.");
    EXPECT_EQ(Count("saveEntityByDataSource"), lSaves);
}

TEST_F(Pq7Objects, DataSourceSaveAndFindSwallowingFaults)
{
    auto lMain = pq7MainIntf(false);
    Ipq7DataSourcePtr lDS;
    // An unknown row returns false but still hands out the data-source object through lDS.
    EXPECT_FALSE(lMain->GetDataSource(3, 99, lDS));
    ASSERT_NE(lDS, nullptr) << "the object is handed out all the same";
    EXPECT_TRUE(lMain->GetDataSource(3, 8, lDS));
    // SaveValue sets the field and saves it; a fresh lookup shows the quote and umlaut stored
    // intact.
    lDS->SaveValue("titel", "O'Briens neue Gärten");
    EXPECT_TRUE(lMain->GetDataSource(3, 8, lDS));
    EXPECT_EQ(lDS->GetValues("titel"), "O'Briens neue Gärten");

    // A row the service does not know: False, and nothing logged as a failure.
    kz::TkzLogCapture lLog;
    // An unknown row is a plain false with nothing logged; a failed fetch below is logged.
    EXPECT_FALSE(lDS->FindEntityByID(99));
    EXPECT_FALSE(lLog.Contains("FindEntityByID"));
    // A failed fetch: False too, logged as the failure it is.
    for (const char *lMode : {"fault", "http503"}) {
        SCOPED_TRACE(lMode);
        // Each round first reloads row 7, so an emptied record afterwards comes from the injected
        // failure alone.
        EXPECT_TRUE(lDS->FindEntityByID(7));
        Inject("fetchDataSourceRowById", lMode);
        EXPECT_FALSE(lDS->FindEntityByID(7));
        // A failed fetch also empties the current record.
        EXPECT_EQ(lDS->GetValues("id"), "");
        EXPECT_TRUE(lLog.Contains("FindEntityByID 3/7: Abruf fehlgeschlagen"));
    }
    Inject("saveEntityByDataSource", "http503");
    EXPECT_TRUE(lDS->FindEntityByID(7));
    // SaveValue raises when the save call fails over HTTP.
    EXPECT_THROW(lDS->SaveValue("note", "1,0"), kz::EkzException);
    // Unknown data source: the service faults, the lookup says False.
    EXPECT_FALSE(lMain->GetDataSource(77, 7, lDS));
}

TEST_F(Pq7Objects, SetDomainOnTheCurrentRowAnotherRowAnUnknownRowAndAFailedFetch)
{
    auto lMain = pq7MainIntf(false);
    Ipq7DataSourcePtr lDS = lMain->GetDataSource(3, 7);
    // 1. id 0 or the current id: only the current record changes.
    lDS->SetDomain(3, 0);
    EXPECT_EQ(lDS->GetValues("c_domain"), "3");
    lDS->SetDomain(4, 7);
    EXPECT_EQ(lDS->GetValues("c_domain"), "4");
    EXPECT_EQ(Count("saveEntityByDataSource"), 0);
    // 2. another row: fetched, its c_domain set and saved.
    lDS->SetDomain(3, 8);
    EXPECT_EQ(lDS->GetValues("id"), "8");
    EXPECT_EQ(Count("saveEntityByDataSource"), 1);
    EXPECT_EQ(lMain->GetDataSource(3, 8)->GetValues("c_domain"), "3");
    // Row 7's local domain change was dropped when row 8 was loaded, so the service still has "0".
    EXPECT_EQ(lMain->GetDataSource(3, 7)->GetValues("c_domain"), "0") << "row 7 was never saved";
    // 3. a row the service does not know: nothing saved, unsaved edits kept.
    Ipq7DataSourcePtr lEdit = lMain->GetDataSource(3, 7);
    lEdit->SetValues("titel", "ungespeichert");
    // An unknown row neither raises nor saves, and the current record with its edit stays.
    EXPECT_NO_THROW(lEdit->SetDomain(5, 99));
    // 4. a fetch that fails raises: the domain was not set; nothing saved, unsaved edits kept.
    Inject("fetchDataSourceRowById", "fault");
    // A fetch fault raises out of ResetDomain before anything is set or saved.
    EXPECT_THROW(lEdit->ResetDomain(8), EPq7SoapFault);
    Inject("fetchDataSourceRowById", "http503");
    EXPECT_THROW(lEdit->SetDomain(6, 8), kz::EkzException);
    // After both failures the object still holds row 7 with its unsaved title.
    EXPECT_EQ(lEdit->GetValues("id"), "7");
    EXPECT_EQ(lEdit->GetValues("titel"), "ungespeichert");
    EXPECT_EQ(Count("saveEntityByDataSource"), 1);
    EXPECT_EQ(lMain->GetDataSource(3, 8)->GetValues("c_domain"), "3");
    // ResetDomain on another row writes "0".
    lEdit->ResetDomain(8);
    EXPECT_EQ(lMain->GetDataSource(3, 8)->GetValues("c_domain"), "0");
}

TEST_F(Pq7Objects, CallsThroughOneConnectionNeverOverlap)
{
    auto c = LoggedIn();
    // The threaded flag is what makes DoThreaded hold calls back from overlapping.
    c->Threaded(true);
    std::atomic<int> lInside{0}, lMost{0};
    auto lWork = [&] {
        for (int i = 0; i < 5; ++i)
            c->DoThreaded([&] {
                // lInside counts the callables running at once, and lMost keeps the highest value
                // seen.
                const int n = ++lInside;
                lMost = std::max(lMost.load(), n);
                c->ProfileAddressPort()->fetchProfileAddressById(11);
                --lInside;
            });
    };
    // Two threads, five calls each.
    std::thread a(lWork), b(lWork);
    a.join();
    b.join();
    // A peak of 1 means no two callables ran together on this connection, while all ten fetches
    // still reached the service.
    EXPECT_EQ(lMost.load(), 1);
    EXPECT_EQ(Count("fetchProfileAddressById"), 10);
}
