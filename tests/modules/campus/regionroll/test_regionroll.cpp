// regionroll loaded from moduledir on the campus database, with the address web service on
// profil_adresse, the postal-code and the statistics-office stand-ins: host tables, the list,
// the directory import and the completion run end to end (requests counted, saves visible
// after a reload, stop, a save fault, a save the service does not confirm, Cancel, a missing table).
#include "tests/support/campustestbed.h"


#include "framework/forms/zentrivedialogs.h"

#include "webclients/http/kzhttpclient.h"
#include "webclients/pq7/pq7address.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/grid/kzgridview.h"
#include "Common/ini/kzinifile.h"
#include "Common/json/kzjsonnode.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzopener.h"
#include "Common/system/kzsystem.h"

#include <QAction>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QSqlQuery>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
const QString cModule = QStringLiteral("p7_places_regionroll");

struct TAsked
{
    QString Caption;
    QString Text;
};

class RegionrollTest : public ::testing::Test
{
protected:
    // Builds one fresh setup per test. The order matters: the peer services are looked up first,
    // then XDG_DATA_HOME is pointed at this test's own temporary folder FData before
    // TCampusTestBed is created, then the ini settings are written, and only then are the campus
    // rows reset and dialogs intercepted.
    void SetUp() override
    {
        FSoap = peerEnv(QStringLiteral("regionrollsoap"));
        FHttp = peerEnv(QStringLiteral("httpstandin"));
        // GTEST_FAIL returns from SetUp with a fatal failure, so gtest skips the test body when
        // the database or either peer service is not configured.
        if (campusEnv().isEmpty() || FSoap.isEmpty() || FHttp.isEmpty())
            GTEST_FAIL() << "campus database, address web service or HTTP stand-in missing";
        qputenv("XDG_DATA_HOME", FData.path().toUtf8());
        FBed = std::make_unique<TCampusTestBed>();
        // The module reads its service locations from these ini entries: both the postal-code root
        // and the statistics root point at the HTTP peer, and the SOAP address service gets its
        // URL and credentials from its own peer.
        kz::IkzIniFilePtr lIni = kz::kzIniFile();
        lIni->WriteString(QStringLiteral("Campus"), QStringLiteral("PostalCodeServiceRoot"), FHttp.value("POSTAL_ROOT"));
        lIni->WriteString(QStringLiteral("Campus"), QStringLiteral("StatisticsOfficeRoot"), FHttp.value("STAT_ROOT"));
        lIni->WriteString(QStringLiteral("Pq7SoapSettings"), QStringLiteral("url"), FSoap.value("URL"));
        lIni->WriteString(QStringLiteral("Pq7SoapSettings"), QStringLiteral("Username"), FSoap.value("USER"));
        lIni->WriteString(QStringLiteral("Pq7SoapSettings"), QStringLiteral("Password"), FSoap.value("PASSWORD"));
        FCampus = campusConnection();
        // Puts the seed rows into a known state. 7001-7011 lose both codes, 7005 gets empty
        // strings instead (Codes returns "/" for it), and 7012 keeps a district but has no land
        // code. Every test checks its results against these starting values.
        campusExec(FCampus, "UPDATE profil_adresse SET kreis = NULL, bundesland = NULL WHERE id BETWEEN 7001 AND 7011");
        campusExec(FCampus, "UPDATE profil_adresse SET kreis = '', bundesland = '' WHERE id = 7005");
        campusExec(FCampus, "UPDATE profil_adresse SET kreis = '09184', bundesland = NULL WHERE id = 7012");
        // Clears the postal service's request counters, so PostalTotal and PostalCounts count only
        // the requests made by this test.
        kzweb::kzHttpClient(FHttp.value("POSTAL_ROOT") + "/_reset")->Get();
        // Replaces every interactive dialog. Each request is appended to FAsked in order, and the
        // reply is true unless FAnswers maps that caption to false. This is how a test can decline
        // one particular question, such as the confirmation or the reload.
        zentrive::TzentriveDialogs::SetAnswerer([this](const zentrive::TzentriveDialogRequest &r) {
            FAsked.push_back({r.Caption, r.Text});
            return zentrive::TzentriveDialogReply{FAnswers.value(r.Caption, true), {}, -1};
        });
    }
    // Removes the dialog hook first and then releases the module before the bed that loaded it,
    // the reverse of the order in which they were created.
    void TearDown() override
    {
        zentrive::TzentriveDialogs::SetAnswerer({});
        FModule.reset();
        FBed.reset();
    }

    // Loads the module through the bed and hands it an empty table map, which the module fills
    // with its own host tables (DescriptorTablesCreatedAndCachedOnce expects two). It then builds
    // the config form, runs Init and keeps the form's cxGrid1. By the time Start returns, the grid
    // already shows the list.
    QWidget *Start()
    {
        FModule = FBed->Load(cModule);
        FModule->SetTables(std::make_shared<QMap<QString, zentrive::TzentriveTable>>());
        QWidget *lForm = FModule->ConfigForm();
        FModule->Init();
        FGrid = lForm->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
        return lForm;
    }
    // Finds a form action by its object name. findChild yields nullptr for an unknown name, so a
    // misspelt name crashes the calling line instead of failing it.
    QAction *Action(const char *mName) const
    {
        return FModule->ConfigForm()->findChild<QAction *>(QString::fromLatin1(mName));
    }
    // The pfid of each grid row in display order, read through RowIndex so that sorting or
    // grouping in the grid is taken into account.
    QList<int> Pfids() const
    {
        QList<int> l;
        for (int r = 0; r < FGrid->RowCount(); ++r)
            l << FGrid->Value(FGrid->RowIndex(r), QStringLiteral("pfid")).toInt();
        return l;
    }
    // Clears the selection and then selects exactly the rows whose pfid is listed. Ids that are
    // not in the grid are ignored without any error.
    void Select(const QList<int> &mPfids)
    {
        FGrid->ClearSelection();
        for (int r = 0; r < FGrid->RowCount(); ++r)
            if (mPfids.contains(FGrid->Value(FGrid->RowIndex(r), QStringLiteral("pfid")).toInt()))
                FGrid->SelectRow(r);
    }
    // Returns "kreis/bundesland" with NULL spelled out, so an untouched row ("NULL/NULL") can be
    // told apart from empty strings ("/", as in row 7005). The result is "?" when the query fails
    // or the id does not exist.
    QString Codes(int mPfid)
    {
        QSqlQuery q(FCampus->database());
        q.prepare(QStringLiteral("SELECT CONCAT(IFNULL(kreis, 'NULL'), '/', IFNULL(bundesland, 'NULL')) FROM profil_adresse WHERE id = ?"));
        q.addBindValue(mPfid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("?");
    }
    // The raw JSON of the postal service's counter endpoint. It is used both in failure messages
    // and to look up the count for each code.
    QString PostalCounts()
    {
        auto c = kzweb::kzHttpClient(FHttp.value("POSTAL_ROOT") + "/_count")->Get();
        return c->AsString();
    }
    int PostalTotal()
    {
        auto c = kzweb::kzHttpClient(FHttp.value("POSTAL_ROOT") + "/_count")->Get();
        return int(c->AsSO()->Get(QStringLiteral("total"))->AsInteger());
    }
    // Reads the zipcode table from the zentrive database, not the campus one, and gives each row
    // as "zipcode:city:districtcode:landcode" sorted by zipcode, so the lists compare in a fixed
    // order.
    QStringList Zipcodes()
    {
        QStringList l;
        QSqlQuery q(FBed->Zentrive()->database());
        q.exec(QStringLiteral("SELECT zipcode || ':' || city || ':' || districtcode || ':' || landcode FROM ct_p7_application_zipcodes ORDER BY zipcode"));
        while (q.next())
            l << q.value(0).toString();
        return l;
    }
    // Pins the form's Today to 2024-03-15, which selects archive GV100AD2902.zip. invokeMethod on
    // this same-thread form then runs LoadStatTable synchronously, so the import is finished
    // before Import returns.
    void Import()
    {
        QWidget *lForm = FModule->ConfigForm();
        lForm->setProperty("Today", QDate(2024, 3, 15));
        QMetaObject::invokeMethod(lForm, "LoadStatTable");
    }

    // A control request to the address web service (its /__reset, /__inject ...).
    void SoapControl(const QString &mPath, const QByteArray &mJson = "{}")
    {
        // ASSERT_EQ inside this void helper only returns from the helper, which is why callers
        // wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
        auto c = kzweb::kzHttpClient(FSoap.value("URL") + mPath);
        c->ContentTypeJson()->Data(mJson)->Post();
        ASSERT_EQ(c->ResponseCode(), 200) << mPath.toStdString();
    }

    // FSoap and FHttp hold the peer settings (URL, USER, PASSWORD, POSTAL_ROOT, STAT_ROOT).
    // FAnswers maps a dialog caption to the answer it gets; any caption not in it gets true.
    QMap<QString, QString> FSoap, FHttp;
    QTemporaryDir FData;
    std::unique_ptr<TCampusTestBed> FBed;
    kz::TkzConnectionPtr FCampus;
    IzentriveModulePtr FModule;
    kz::TkzGridView *FGrid = nullptr;
    std::vector<TAsked> FAsked;
    QMap<QString, bool> FAnswers;
};
} // namespace

TEST_F(RegionrollTest, DescriptorTablesCreatedAndCachedOnce)
{
    QWidget *lForm = Start();
    EXPECT_EQ(FModule->Info().ID(), 2012);
    EXPECT_EQ(FModule->Info().CategoryID(), 123);
    EXPECT_EQ(FModule->Info().Caption(), QStringLiteral("P7: Unvollständige Adressen"));
    EXPECT_EQ(FModule->Info().Filename(), cModule);
    EXPECT_EQ(FModule->Info().ActivePresets(), 0);
    // lZip keeps the zipcode table object from the first Init so that the second Init can be shown
    // to reuse that same object rather than create a new one.
    const auto lTables = FModule->Tables();
    ASSERT_TRUE(lTables->contains("ct_p7_application_districts"));
    ASSERT_TRUE(lTables->contains("ct_p7_application_zipcodes"));
    const auto lZip = lTables->value("ct_p7_application_zipcodes");
    FModule->Init();
    EXPECT_EQ(FModule->Tables()->value("ct_p7_application_zipcodes"), lZip);
    EXPECT_EQ(FModule->Tables()->size(), 2);
    // ConfigForm returns the same form on each call; Start and the later checks depend on this.
    EXPECT_EQ(FModule->ConfigForm(), lForm);
    EXPECT_FALSE(Action("bbLoadPLZ")->isVisible());
    EXPECT_TRUE(Action("bbComplete")->isEnabled());
    EXPECT_FALSE(Action("bbStop")->isEnabled());
    EXPECT_EQ(Action("bbComplete")->text(), QStringLiteral("Landkreis/Bundesland suchen und einfügen"));
    EXPECT_EQ(lForm->findChild<QLabel *>("LabelCaption")->text(), QStringLiteral("Adresseinträge mit fehlenden Landkreis/Bundesland"));
    // A second module object on the same database finds the tables and adds them once.
    IzentriveModulePtr lOther = FBed->Load(cModule);
    lOther->SetTables(std::make_shared<QMap<QString, zentrive::TzentriveTable>>());
    lOther->Init();
    EXPECT_EQ(lOther->Tables()->size(), 2);
}

TEST_F(RegionrollTest, ListWithCaptionsAndInactiveRowsGrey)
{
    Start();
    const QList<int> lPfids = Pfids();
    // The list must hold every one of the twelve rows reset in SetUp, including 7009 (drawn in a
    // different colour below) and 7012 (district only). 7000 must not appear.
    for (int lId : {7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011, 7012})
        EXPECT_TRUE(lPfids.contains(lId)) << lId;
    EXPECT_FALSE(lPfids.contains(7000));
    EXPECT_EQ(FGrid->ColumnByFieldName("lastname")->Caption(), QStringLiteral("Nachname"));
    EXPECT_EQ(FGrid->ColumnByFieldName("Kreis")->Caption(), QStringLiteral("Landkreis"));
    EXPECT_FALSE(FGrid->ColumnByFieldName("pfid")->Visible());
    EXPECT_FALSE(FGrid->ColumnByFieldName("apid")->Visible());
    EXPECT_TRUE(FGrid->CheckBoxSelection());
    EXPECT_TRUE(FGrid->RowIndicatorVisible());
    EXPECT_TRUE(FGrid->FooterVisible());
    ASSERT_EQ(FGrid->FooterSummaries().size(), 1u);
    EXPECT_EQ(FGrid->FooterSummaries().front().FieldName, QStringLiteral("lastname"));
    // The single footer summary, on lastname, must show the same count as the grid's row count.
    EXPECT_EQ(FGrid->SummaryText(FGrid->FooterSummaries().front()), QString::number(FGrid->RowCount()));
    for (int r = 0; r < FGrid->RowCount(); ++r) {
        const QModelIndex i = FGrid->RowIndex(r);
        QStyleOptionViewItem lOption;
        // Applies the grid's cell-draw hook to a default option and then reads the text colour the
        // hook set.
        FGrid->CustomDrawCell()(i, lOption);
        const bool lInactive = FGrid->Value(i, "pfid").toInt() == 7009;
        // Masking with 0xFFFFFF drops the alpha channel. Only row 7009 is expected to use the
        // other text colour; every other row must stay 0 in its RGB part.
        EXPECT_EQ(lOption.palette.color(QPalette::Text).rgb() & 0xFFFFFF, lInactive ? 8421504u : 0u)
            << FGrid->Value(i, "pfid").toInt();
    }
}

TEST_F(RegionrollTest, ImportThenCompletionEndToEnd)
{
    Start();
    // After the import the zipcode table holds three entries. 80331 is among them, so row 7001 can
    // be completed without asking the postal service.
    Import();
    EXPECT_EQ(Zipcodes(), (QStringList{"50667:Köln, Stadt:05315:05", "80331:München, Landeshauptstadt:09162:09",
                                       "85774:Unterföhring:09184:09"}));
    const int lRows = FGrid->RowCount();
    FAsked.clear();
    // Nine rows are selected, leaving out 7009, 7011 and 7012. The confirmation text below
    // therefore has to say 9.
    Select({7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7010});
    QMetaObject::invokeMethod(FModule->ConfigForm(), "CompleteAddress");
    QWidget *lForm = FModule->ConfigForm();
    // The first dialog is the confirmation and the last is the reload question. There may be
    // others between them, for example about codes that could not be resolved.
    ASSERT_GE(FAsked.size(), 2u);
    EXPECT_EQ(FAsked.front().Caption, QStringLiteral("Bestätigung"));
    EXPECT_EQ(FAsked.front().Text, QStringLiteral("Sollen in allen 9 ausgewählten Datensätzen die Daten ergänzt werden?"));
    EXPECT_EQ(FAsked.back().Caption, QStringLiteral("Daten aktualisieren"));
    EXPECT_TRUE(FAsked.back().Text.startsWith(QStringLiteral("Wollen Sie die angezeigte Liste aktualisieren?\r\n(Sie können")));
    // Three saves: 7001 from the imported 80331, and 7002 and 7010, which share 20095 and so are
    // both filled from one answer.
    EXPECT_EQ(lForm->property("saved").toInt(), 3);
    // Known 80331: no request; 20095 asked once for two rows; " 01067 " trimmed (partial answer),
    // 99500 (error); "", "12a", "100000", "+123": nothing.
    EXPECT_EQ(lForm->property("requests").toInt(), 3);
    // The service's own total must match the module's request count, so the module does not skip
    // any request it claims to have made, and does not send any it does not count.
    EXPECT_EQ(PostalTotal(), 3) << PostalCounts().toStdString();
    const QString lCounts = PostalCounts();
    for (const char *lCode : {"\"20095\": 1", "\"01067\": 1", "\"99500\": 1"})
        EXPECT_TRUE(lCounts.contains(QLatin1String(lCode))) << lCounts.toStdString();
    EXPECT_EQ(Codes(7001), QStringLiteral("09162/09"));
    EXPECT_EQ(Codes(7002), QStringLiteral("02000/02"));
    EXPECT_EQ(Codes(7010), QStringLiteral("02000/02"));
    for (int lId : {7003, 7004, 7006, 7007, 7008})
        EXPECT_EQ(Codes(lId), QStringLiteral("NULL/NULL")) << lId;
    // 7005 started with empty strings and no lookup filled it, so its empty values are still
    // empty, not turned into NULL.
    EXPECT_EQ(Codes(7005), QStringLiteral("/"));
    // The service's answer is kept for later runs; the partial answer is not.
    EXPECT_TRUE(Zipcodes().contains(QStringLiteral("20095:Hamburg:02000:02")));
    // Exactly one new entry, 20095, is added to the three imported ones. The partial answer for
    // 01067 does not create an entry.
    EXPECT_EQ(Zipcodes().size(), 4);
    // The reload shows the list without the saved addresses.
    EXPECT_EQ(FGrid->RowCount(), lRows - 3);
    EXPECT_FALSE(Pfids().contains(7001));
    EXPECT_FALSE(Pfids().contains(7010));
    EXPECT_TRUE(Action("bbComplete")->isEnabled());
    EXPECT_FALSE(Action("bbStop")->isEnabled());
    // The hourglass count must return to 0, so every busy cursor set during the run was also
    // removed.
    EXPECT_EQ(kz::TkzSystem::HourglassDepth(), 0);

    // A later run on a code the service answered makes no request.
    campusExec(FCampus, "UPDATE profil_adresse SET kreis = NULL, bundesland = NULL WHERE id = 7002");
    // LoadData refreshes the list so that 7002, whose codes were just reset, shows up again and
    // can be selected.
    QMetaObject::invokeMethod(lForm, "LoadData");
    Select({7002});
    QMetaObject::invokeMethod(lForm, "CompleteAddress");
    // requests and saved count only the latest run; 0 here after 3 before shows they are reset
    // each time. 20095 is now answered from the table, so the service total stays at 3.
    EXPECT_EQ(lForm->property("requests").toInt(), 0);
    EXPECT_EQ(lForm->property("saved").toInt(), 1);
    EXPECT_EQ(PostalTotal(), 3);
}

TEST_F(RegionrollTest, CancelChangesNothing)
{
    Start();
    // Declining the confirmation must end the run at once: one dialog only, no postal request, and
    // no change to the row.
    FAnswers.insert(QStringLiteral("Bestätigung"), false);
    Select({7002, 7010});
    FAsked.clear();
    QMetaObject::invokeMethod(FModule->ConfigForm(), "CompleteAddress");
    EXPECT_EQ(FAsked.size(), 1u);
    EXPECT_EQ(PostalTotal(), 0);
    EXPECT_EQ(Codes(7002), QStringLiteral("NULL/NULL"));
}

TEST_F(RegionrollTest, SaveFaultKeepsEarlierSavesAndRestoresTheControls)
{
    Start();
    Import();
    // Row 7001 is saved before the failing 7011, and 7012 comes after it. Declining the reload
    // keeps the list as it is, so 7001's continued presence can be checked at the end.
    Select({7001, 7011, 7012});
    FAnswers.insert(QStringLiteral("Daten aktualisieren"), false);
    FAsked.clear();
    QWidget *lForm = FModule->ConfigForm();
    QMetaObject::invokeMethod(lForm, "CompleteAddress");
    EXPECT_EQ(Codes(7001), QStringLiteral("09162/09"));
    EXPECT_EQ(Codes(7011), QStringLiteral("NULL/NULL"));
    EXPECT_EQ(Codes(7012), QStringLiteral("09184/NULL")); // not reached after the fault
    EXPECT_EQ(lForm->property("saved").toInt(), 1);
    bool lToldSaves = false;
    for (const TAsked &a : FAsked)
        lToldSaves |= a.Caption == QStringLiteral("Fehler") && a.Text.contains(QStringLiteral("7011")) &&
                      a.Text.contains(QStringLiteral("1 Adressen wurden gespeichert"));
    EXPECT_TRUE(lToldSaves);
    // A failed run ends with its message: no reload question after it.
    EXPECT_EQ(FAsked.back().Caption, QStringLiteral("Fehler"));
    for (const TAsked &a : FAsked)
        EXPECT_NE(a.Caption, QStringLiteral("Daten aktualisieren"));
    EXPECT_TRUE(Action("bbComplete")->isEnabled());
    EXPECT_TRUE(Action("bbRefresh")->isEnabled());
    EXPECT_FALSE(Action("bbStop")->isEnabled());
    EXPECT_EQ(kz::TkzSystem::HourglassDepth(), 0);
    EXPECT_TRUE(Pfids().contains(7001)); // no reload asked for
}

TEST_F(RegionrollTest, ASaveTheServiceDoesNotConfirmCountsAsNotSaved)
{
    Start();
    Import();
    QWidget *lForm = FModule->ConfigForm();
    // Declining the reload keeps 7001 in the list, so it can be selected again on each pass of the
    // loop.
    FAnswers.insert(QStringLiteral("Daten aktualisieren"), false);
    // No saved address in the answer (none at all, or an empty one): not saved, and the run says so.
    for (const char *lMode : {"nil", "empty"}) {
        SCOPED_TRACE(lMode);
        // Each pass resets the address service and then injects one faulty saveProfileAddress
        // answer: "nil" has no saved address and "empty" has an empty one. count 1 limits the
        // fault to a single call.
        ASSERT_NO_FATAL_FAILURE(SoapControl("/__reset"));
        ASSERT_NO_FATAL_FAILURE(SoapControl(
            "/__inject", QByteArray("{\"op\":\"saveProfileAddress\",\"mode\":\"") + lMode + "\",\"count\":1}"));
        Select({7001});
        FAsked.clear();
        QMetaObject::invokeMethod(lForm, "CompleteAddress");
        EXPECT_EQ(lForm->property("saved").toInt(), 0);
        EXPECT_EQ(Codes(7001), QStringLiteral("NULL/NULL"));
        bool lTold = false;
        for (const TAsked &a : FAsked)
            lTold |= a.Caption == QStringLiteral("Fehler") && a.Text.contains(QStringLiteral("7001")) &&
                     a.Text.contains(kzweb::pq7::pq7AddressSaveUnconfirmedMessage()) &&
                     a.Text.contains(QStringLiteral("0 Adressen wurden gespeichert"));
        EXPECT_TRUE(lTold);
        EXPECT_TRUE(Action("bbComplete")->isEnabled());
    }
    // The service answers again: the same address is saved and counted.
    Select({7001});
    QMetaObject::invokeMethod(lForm, "CompleteAddress");
    EXPECT_EQ(lForm->property("saved").toInt(), 1);
    EXPECT_EQ(Codes(7001), QStringLiteral("09162/09"));
}

TEST_F(RegionrollTest, StopLeavesTheRowsNotReached)
{
    Start();
    Import();
    QWidget *lForm = FModule->ConfigForm();
    auto *lBar = lForm->findChild<QProgressBar *>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(lBar, nullptr);
    bool lWasRunning = false;
    // When the progress bar first reaches 1, the handler records whether the run looks busy (Stop
    // enabled, Complete and Refresh disabled, hourglass shown) and then presses Stop.
    QObject::connect(lBar, &QProgressBar::valueChanged, lForm, [&](int mValue) {
        if (mValue == 1) {
            lWasRunning = Action("bbStop")->isEnabled() && !Action("bbComplete")->isEnabled() &&
                          !Action("bbRefresh")->isEnabled() && kz::TkzSystem::HourglassDepth() > 0;
            Action("bbStop")->trigger();
        }
    });
    Select({7001, 7002, 7010});
    const int lFirst = FGrid->Value(FGrid->RowIndex(0), "pfid").toInt();
    (void)lFirst;
    FAsked.clear();
    QMetaObject::invokeMethod(lForm, "CompleteAddress");
    EXPECT_TRUE(lWasRunning);
    // Exactly one of the three rows is saved, but the test does not depend on which one comes
    // first, so it counts changed rows instead of checking one id. lFirst is read but not used.
    EXPECT_EQ(lForm->property("saved").toInt(), 1);
    int lChanged = 0;
    for (int lId : {7001, 7002, 7010})
        lChanged += Codes(lId) != QStringLiteral("NULL/NULL");
    EXPECT_EQ(lChanged, 1);
    // A stopped run still ends with the reload question, unlike a failed run.
    EXPECT_EQ(FAsked.back().Caption, QStringLiteral("Daten aktualisieren"));
    EXPECT_FALSE(Action("bbStop")->isEnabled());
    EXPECT_EQ(kz::TkzSystem::HourglassDepth(), 0);
}

TEST_F(RegionrollTest, MissingZipTableEndsWithAMessage)
{
    Start();
    // Removes the zipcode table from the module's map after Start, so the next run finds no such
    // table.
    FModule->Tables()->remove(QStringLiteral("ct_p7_application_zipcodes"));
    Select({7001});
    FAsked.clear();
    QMetaObject::invokeMethod(FModule->ConfigForm(), "CompleteAddress");
    bool lTold = false;
    for (const TAsked &a : FAsked)
        lTold |= a.Text.contains(QStringLiteral("ct_p7_application_zipcodes"));
    EXPECT_TRUE(lTold);
    for (const TAsked &a : FAsked)
        EXPECT_NE(a.Caption, QStringLiteral("Daten aktualisieren"));
    EXPECT_EQ(Codes(7001), QStringLiteral("NULL/NULL"));
    EXPECT_TRUE(Action("bbComplete")->isEnabled());
    EXPECT_EQ(kz::TkzSystem::HourglassDepth(), 0);
}

TEST_F(RegionrollTest, ImportTwiceAddsNothingAndAFailedDownloadSaysSo)
{
    Start();
    Import();
    QWidget *lForm = FModule->ConfigForm();
    // The first import of GV100AD2902 adds three zipcodes and three districts.
    EXPECT_EQ(lForm->property("importedZipcodes").toInt(), 3);
    EXPECT_EQ(lForm->property("importedDistricts").toInt(), 3);
    FAsked.clear();
    // No archive exists for this date, so the module falls back to the text file extracted
    // earlier. Because all its records are already present, it adds 0 zipcodes.
    lForm->setProperty("Today", QDate(2025, 1, 10)); // no such archive: the older file is used
    QMetaObject::invokeMethod(lForm, "LoadStatTable");
    EXPECT_EQ(lForm->property("importedZipcodes").toInt(), 0);
    ASSERT_FALSE(FAsked.empty());
    // The last message names both the archive that could not be had and the older file used in its
    // place.
    EXPECT_TRUE(FAsked.back().Text.contains(QStringLiteral("GV100AD3112.zip"))) << FAsked.back().Text.toStdString();
    EXPECT_TRUE(FAsked.back().Text.contains(QStringLiteral("GV100AD2902.txt"))) << FAsked.back().Text.toStdString();
    EXPECT_EQ(FModule->Tables()->value("ct_p7_application_zipcodes")->RecordCount(), 3);
}

TEST_F(RegionrollTest, ApplicationYearSetting)
{
    // The year is written before Start, so the first list is already built for 2023: only one row,
    // from Osnabrück, and without 7001.
    kz::kzIniFile()->WriteString(QStringLiteral("Campus"), QStringLiteral("ApplicationYear"), QStringLiteral("2023"));
    QWidget *lForm = Start();
    EXPECT_FALSE(Pfids().contains(7001));
    ASSERT_EQ(FGrid->RowCount(), 1); // Schröder in Osnabrück, the seed's one applicant of 2023 without codes
    EXPECT_EQ(FGrid->Value(FGrid->RowIndex(0), "ort").toString(), QStringLiteral("Osnabrück"));
    // Not a whole number: a message instead of a list, nothing pasted into the SQL text.
    kz::kzIniFile()->WriteString(QStringLiteral("Campus"), QStringLiteral("ApplicationYear"), QStringLiteral("2024 OR 1=1"));
    QMetaObject::invokeMethod(lForm, "LoadData");
    EXPECT_EQ(FGrid->RowCount(), 0);
    auto *lMessage = lForm->findChild<QLabel *>(QStringLiteral("MessageLabel"));
    ASSERT_NE(lMessage, nullptr);
    EXPECT_TRUE(lMessage->text().contains(QStringLiteral("ApplicationYear"))) << lMessage->text().toStdString();
    // Switching back to 2024 and reloading brings 7001 back, so the invalid value left nothing
    // behind.
    kz::kzIniFile()->WriteString(QStringLiteral("Campus"), QStringLiteral("ApplicationYear"), QStringLiteral("2024"));
    QMetaObject::invokeMethod(lForm, "LoadData");
    EXPECT_TRUE(Pfids().contains(7001));
}

TEST_F(RegionrollTest, HelpButtonOpensTheDocumentationAndLogsTheModule)
{
    QWidget *lForm = Start();
    auto *lHelp = lForm->findChild<QToolButton *>(QStringLiteral("RzToolButtonMain1"));
    ASSERT_NE(lHelp, nullptr);
    // While lRecorder and lLog exist, opened URLs and log lines are captured instead of passing
    // through, and both are checked after the click.
    kz::TkzOpenerRecorder lRecorder;
    kz::TkzLogCapture lLog;
    lHelp->click();
    ASSERT_EQ(lRecorder.Urls().size(), 1);
    EXPECT_TRUE(lRecorder.Urls().first().toString().endsWith(QStringLiteral("doku.php?id=module:p7:places:regionroll")))
        << lRecorder.Urls().first().toString().toStdString();
    bool lLogged = false;
    for (const QString &lLine : lLog.Lines()) {
        // Each captured log line is parsed as a JSON object. One of them must have the title
        // "data" and the module's file name as its value.
        const QJsonObject o = QJsonDocument::fromJson(lLine.toUtf8()).object();
        lLogged |= o.value(QStringLiteral("title")).toString() == QStringLiteral("data")
                   && o.value(QStringLiteral("value")).toString() == cModule;
    }
    EXPECT_TRUE(lLogged) << lLog.Lines().join(QLatin1Char('\n')).toStdString();
}
