// consentmail on the campus test database: descriptor and frame, both modes with their master
// and detail rows, the "&where" filters, the profile menus, and a missing or empty Pq7.
#include "tests/support/campustestbed.h"

#include "framework/files/zentrivemodulefiles.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlstr.h"
#include "Common/grid/kzgridview.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
// Module filename loaded by each test that uses the test bed and compared with the descriptor's
// Filename.
const QString cModule = QStringLiteral("p7_post_consentmail");
// Base address; profilePage and the approvals URL put it in twice, once before "/home#" and once
// inside the fragment, so the expected strings match what the opener records.
const QString cRoot = QStringLiteral("https://campus.example.org");

// Collects each row's fullname, with " (anzahl)" appended when mWithCount is set, and sorts the
// list so comparisons ignore the grid's row order; e.g. "Weiß, Björn" with anzahl 1 gives "Weiß,
// Björn (1)". The right list is read with mWithCount false.
QStringList rows(kz::TkzGridView *mGrid, bool mWithCount = true)
{
    QStringList lRows;
    for (int r = 0; r < mGrid->RowCount(); ++r) {
        const QModelIndex i = mGrid->RowIndex(r);
        QString lRow = mGrid->Value(i, QStringLiteral("fullname")).toString();
        if (mWithCount)
            lRow += QStringLiteral(" (") + mGrid->Value(i, QStringLiteral("anzahl")).toString() + QLatin1Char(')');
        lRows << lRow;
    }
    lRows.sort();
    return lRows;
}

// Linear search by fullname that returns the first matching row, or -1 when no row matches; the
// tests pass the result straight to SetFocusedRow.
int rowOf(kz::TkzGridView *mGrid, const QString &mName)
{
    for (int r = 0; r < mGrid->RowCount(); ++r)
        if (mGrid->Value(mGrid->RowIndex(r), QStringLiteral("fullname")).toString() == mName)
            return r;
    return -1;
}

// Handles to the module's config form and the widgets the tests inspect; all pointers stay null
// when formOf finds no form.
struct TForm
{
    QWidget *form = nullptr;
    kz::TkzGridView *left = nullptr;
    kz::TkzGridView *right = nullptr;
    QLabel *leftCaption = nullptr;
    QLabel *rightCaption = nullptr;
    // Looks up an action among the form's children by object name and returns null when none
    // exists; it dereferences form, so call it only after formOf found one.
    QAction *action(const QString &mName) const { return form->findChild<QAction *>(mName); }
    // Returns the text only while the label is shown; a missing or hidden MessageLabel yields an
    // empty string, which the tests read as "no message".
    QString message() const
    {
        auto *l = form->findChild<QLabel *>(QStringLiteral("MessageLabel"));
        return l && !l->isHidden() ? l->text() : QString();
    }
};

// Fetches the module's config form, then its grids and captions by object name: cxGrid2 is the
// left (master) list and cxGrid1 the right (detail) one. When the module has no form, only the
// null form is set.
TForm formOf(const IzentriveModulePtr &mModule)
{
    TForm f;
    f.form = mModule->ConfigForm();
    if (!f.form)
        return f;
    f.left = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    f.right = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    f.leftCaption = f.form->findChild<QLabel *>(QStringLiteral("LabelLeft"));
    f.rightCaption = f.form->findChild<QLabel *>(QStringLiteral("LabelRight"));
    return f;
}

// Expected URL of a profile page for id mId, fully encoded so it compares equal to a recorded URL
// rendered the same way; e.g. 103 puts id=103 into the query inside the fragment.
QString profilePage(int mId)
{
    return QUrl(cRoot + "/home#" + cRoot +
                QStringLiteral("/admin/profil.php?group=10&lang=de&id=%1&show=0&backScript=profil_show.php4").arg(mId))
        .toString(QUrl::FullyEncoded);
}

// Fixture for the tests; campusConnection, campusExec and sourceDir come from TCampusDatabaseTest.
class ConsentmailTest : public TCampusDatabaseTest
{
};
} // namespace

// Checks the descriptor fields, the default view settings, the P7 interface and that the module's
// library directory is the test bed's moduledir.
TEST_F(ConsentmailTest, DescriptorAndView)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    EXPECT_EQ(m->Info().ID(), 2001);
    EXPECT_EQ(m->Info().CategoryID(), 110);
    EXPECT_EQ(m->Info().Caption(), QStringLiteral("P7: Email-Freigaben"));
    EXPECT_EQ(m->Info().Filename(), cModule);
    // Filesize must equal the on-disk size of the .so in the test bed folder.
    EXPECT_EQ(m->Info().Filesize(), QFileInfo(lBed.Folder() + "/moduledir/" + cModule + ".so").size());
    EXPECT_EQ(m->Info().MainVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(m->Info().ModuleVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    EXPECT_EQ(m->View().Current(), zentrive::vtGrid);
    EXPECT_FALSE(m->View().ShowDataPane());
    EXPECT_FALSE(m->View().HideTreeList());
    EXPECT_EQ(m->View().PresetPaneWidth(), 200);
    EXPECT_NE(std::dynamic_pointer_cast<zentrive::IzentriveModuleP7>(m), nullptr);
    // Compares canonical paths so that symlinks or relative parts in either path do not matter.
    EXPECT_EQ(QFileInfo(m->ModuleFiles()->DllDirname()).canonicalFilePath(),
              QFileInfo(lBed.Folder() + "/moduledir").canonicalFilePath());
}

TEST_F(ConsentmailTest, ActivatingTwiceCreatesTheFormOnceAndFiresViewChange)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    int lViewChanges = 0, lResultSets = 0;
    // Adds 1 per call from this module and 100 per call from any other sender, so a wrong sender
    // shows up in the total.
    m->Events().FOnViewChange = [&](zentrive::IzentriveModule *s) { lViewChanges += s == m.get() ? 1 : 100; };
    m->Events().FOnResultSetChanged = [&](zentrive::IzentriveModule *) { ++lResultSets; };
    QWidget *lForm = m->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    // Init returns the module itself, and a second ConfigForm call must return the same form.
    EXPECT_EQ(m->Init().get(), m.get());
    EXPECT_EQ(m->ConfigForm(), lForm);
    m->Init();
    // Two Init calls give two view changes: each Init fires the event even though the form is
    // created only once.
    EXPECT_EQ(lViewChanges, 2);
    m->RefreshData();
    EXPECT_EQ(lResultSets, 1);
    // RefreshData fires the result-set event once, yet the module still has no result set.
    EXPECT_EQ(m->ResultSet(), nullptr);
    m->FreeEveryThing();
    // After FreeEveryThing, ConfigForm must still return a form.
    EXPECT_NE(m->ConfigForm(), nullptr); // a fresh form after release of the old one
}

TEST_F(ConsentmailTest, AlleFreigabenWithMasterAndDetail)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.left, nullptr);
    ASSERT_NE(f.right, nullptr);
    // A freshly loaded form starts in the "all releases" mode.
    EXPECT_TRUE(f.action(QStringLiteral("bbAlleFreigaben"))->isChecked());
    EXPECT_EQ(f.leftCaption->text(), QStringLiteral("Alle freigegebenen Profile"));
    EXPECT_EQ(f.rightCaption->text(), QStringLiteral("Berechtigte Personen für diese Profile"));
    // The expected order is the sorted order from rows. "Özdemir" comes last because QString
    // sorting compares code points and Ö lies above W.
    EXPECT_EQ(rows(f.left), (QStringList{"Müller, Jürgen (3)", "O'Neill, Siobhán (2)", "Schröder, Änne (1)",
                                        "Weiß, Björn (1)", "Özdemir, Ayşe (4)"}));
    // The first released profile (Müller) and the persons entitled to it.
    EXPECT_EQ(rows(f.right, false), (QStringList{"Brückner, Maximilian", "Fuchs, Günther", "Lehmann, Sophie"}));
    EXPECT_EQ(f.message(), QString());

    // Focusing another left row must reload the right list for that row.
    f.left->SetFocusedRow(rowOf(f.left, QStringLiteral("O'Neill, Siobhán")));
    EXPECT_EQ(rows(f.right, false), (QStringList{"D'Angelo, Lukas", "Fuchs, Günther"}));
    f.left->SetFocusedRow(rowOf(f.left, QStringLiteral("Özdemir, Ayşe")));
    EXPECT_EQ(rows(f.right, false),
              (QStringList{"Brückner, Maximilian", "D'Angelo, Lukas", "Fuchs, Günther", "Lehmann, Sophie"}));
}

TEST_F(ConsentmailTest, AlleBerechtigteWithMasterAndDetail)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    // Triggering the other mode must uncheck the first, so the two actions act as exclusive
    // choices.
    f.action(QStringLiteral("bbAlleBerechtigte"))->trigger();
    EXPECT_TRUE(f.action(QStringLiteral("bbAlleBerechtigte"))->isChecked());
    EXPECT_FALSE(f.action(QStringLiteral("bbAlleFreigaben"))->isChecked());
    EXPECT_EQ(f.leftCaption->text(), QStringLiteral("Alle berechtigte Personen"));
    EXPECT_EQ(f.rightCaption->text(), QStringLiteral("Freigegebene Profile für diese Personen"));
    EXPECT_EQ(rows(f.left), (QStringList{"Brückner, Maximilian (2)", "D'Angelo, Lukas (2)", "Fuchs, Günther (4)",
                                        "Lehmann, Sophie (3)"}));
    // The first entitled person (Brückner) and the profiles released to him.
    EXPECT_EQ(rows(f.right, false), (QStringList{"Müller, Jürgen", "Özdemir, Ayşe"}));
    f.left->SetFocusedRow(rowOf(f.left, QStringLiteral("Fuchs, Günther")));
    EXPECT_EQ(rows(f.right, false),
              (QStringList{"Müller, Jürgen", "O'Neill, Siobhán", "Schröder, Änne", "Özdemir, Ayşe"}));
    // A mode switch loads the right list once, for the first row only.
    const int lLoads = f.form->property("rightLoads").toInt();
    f.action(QStringLiteral("bbAlleFreigaben"))->trigger();
    EXPECT_EQ(f.form->property("rightLoads").toInt(), lLoads + 1);
    EXPECT_EQ(f.leftCaption->text(), QStringLiteral("Alle freigegebenen Profile"));
    EXPECT_EQ(rows(f.right, false), (QStringList{"Brückner, Maximilian", "Fuchs, Günther", "Lehmann, Sophie"}));
}

TEST_F(ConsentmailTest, WhereFiltersOfTheSqlFiles)
{
    // Runs the SQL files directly against the campus database, without the module, to check how
    // the "&where" parameter filters.
    const kz::TkzConnectionPtr lDB = campusConnection();
    lDB->Connect();
    const QString lData = sourceDir() + "/modules/campus/consentmail/data/";
    // Replaces the "&where" placeholder in the named SQL file with mWhere, runs the query and
    // returns each row as "apid fullname email anzahl".
    const auto names = [&](const QString &mFile, const QString &mWhere) {
        const kz::IkzSqlStrPtr lSql = kz::kzSqlStr(lData + mFile + ".sql");
        lSql->Param(QStringLiteral("&where"), mWhere);
        const kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(lDB, lSql->AsString());
        QStringList lNames;
        for (lDS->First(); !lDS->Eof(); lDS->Next())
            lNames << QStringLiteral("%1 %2 %3 %4")
                          .arg(lDS->AsI("apid"))
                          .arg(lDS->AsS("fullname"), lDS->AsS("email"))
                          .arg(lDS->AsI("anzahl"));
        return lNames;
    };
    // Filtering on profile 103 yields the two persons entitled to that profile, each with count 1.
    EXPECT_EQ(names("p7_post_consentmail_1", "WHERE profile_id = 103"),
              (QStringList{"105 D'Angelo, Lukas lukas.dangelo@example.org 1",
                           "108 Fuchs, Günther guenther.fuchs@example.org 1"}));
    EXPECT_EQ(names("p7_post_consentmail_2", "WHERE approval_id = 108").size(), 4);
    EXPECT_EQ(names("p7_post_consentmail_2", "WHERE approval_id = 108").first(),
              QStringLiteral("101 Müller, Jürgen juergen.mueller@example.org 1"));
    // An unknown approval id yields an empty list, not an error.
    EXPECT_EQ(names("p7_post_consentmail_2", "WHERE approval_id = 999"), QStringList());
    // Only e-mail releases count: 106 released postal data only.
    EXPECT_EQ(names("p7_post_consentmail_2", "WHERE approval_id = 108").filter("Groß").size(), 0);
}

TEST_F(ConsentmailTest, MenusTakeTheIdOfTheListEnteredLast)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.left->SetFocusedRow(rowOf(f.left, QStringLiteral("O'Neill, Siobhán"))); // 103
    const int lRightFirst = 105; // the right list's current row: its first, D'Angelo

    // Menu actions are named per list: suffix 200101 for the left list and 200102 for the right
    // one, each with Profile, Edit, Links, Addresses and EmailApprovals entries.
    QAction *lLeftProfile = f.action(QStringLiteral("bbProfileProfile200101"));
    QAction *lRightProfile = f.action(QStringLiteral("bbProfileProfile200102"));
    ASSERT_NE(lLeftProfile, nullptr);
    ASSERT_NE(lRightProfile, nullptr);
    for (const char *lName : {"bbProfileEdit200101", "bbProfileLinks200101", "bbProfileAddresses200101",
                              "bbProfileEmailApprovals200101", "bbProfileEdit200102", "bbProfileLinks200102",
                              "bbProfileAddresses200102", "bbProfileEmailApprovals200102"})
        EXPECT_NE(f.action(QString::fromLatin1(lName)), nullptr) << lName;

    // The recorder collects the URLs opened while it exists; the four triggers below must produce
    // exactly four URLs, in this order.
    kz::TkzOpenerRecorder lRecorder;
    lRightProfile->trigger(); // before any list was entered: the left one
    // One Enter event object is sent twice; sendEvent delivers it synchronously, so the list
    // counts as entered before the next trigger.
    QEvent lEnter(QEvent::Enter);
    QCoreApplication::sendEvent(f.right, &lEnter);
    lLeftProfile->trigger(); // the right list was entered last, whichever menu
    QCoreApplication::sendEvent(f.left, &lEnter);
    lRightProfile->trigger();
    // The email approvals entry opens the approvals page, whose URL carries no id.
    f.action(QStringLiteral("bbProfileEmailApprovals200102"))->trigger();
    ASSERT_EQ(lRecorder.Urls().size(), 4);
    EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded), profilePage(103));
    EXPECT_EQ(lRecorder.Urls()[1].toString(QUrl::FullyEncoded), profilePage(lRightFirst));
    EXPECT_EQ(lRecorder.Urls()[2].toString(QUrl::FullyEncoded), profilePage(103));
    EXPECT_EQ(lRecorder.Urls()[3].toString(QUrl::FullyEncoded),
              QUrl(cRoot + "/home#" + cRoot + "/communicator/comm_approvals.php?typ=email").toString(QUrl::FullyEncoded));
}

TEST_F(ConsentmailTest, WithoutCampusConnectionAMessageAndAnEmptyForm)
{
    // The bed is built with false, and the test expects the no-connection message and empty lists.
    TCampusTestBed lBed(false);
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank")));
    EXPECT_EQ(f.left->RowCount(), 0);
    EXPECT_EQ(f.right->RowCount(), 0);
    // Init on a form without data must not throw.
    EXPECT_NO_THROW(m->Init());
    f.action(QStringLiteral("bbAlleBerechtigte"))->trigger();
    EXPECT_EQ(f.left->RowCount(), 0);
    kz::TkzOpenerRecorder lRecorder;
    f.action(QStringLiteral("bbProfileProfile200101"))->trigger(); // id 0: nothing opens
    EXPECT_TRUE(lRecorder.Urls().isEmpty());
}

TEST_F(ConsentmailTest, CampusServerDownGivesAMessage)
{
    TCampusTestBed lBed(false);
    kz::TkzConnectionPtr lDown = campusConnection();
    // Port 1 with a 2-second timeout makes the connection attempt fail quickly instead of waiting
    // long.
    lDown->Port = 1;
    lDown->ConnectTimeoutSeconds = 2;
    // Registers the unreachable connection under its own key so the module meets it while loading.
    lBed.AddP7(QStringLiteral("db:mysql:p7:weg"), lDown);
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Die Pq7-Datenbank ist nicht erreichbar"))) << f.message().toStdString();
    // The shown message must not contain the connection password.
    EXPECT_FALSE(f.message().contains(lDown->Password));
    EXPECT_EQ(f.left->RowCount(), 0);
}

TEST_F(ConsentmailTest, EmptyLeftListClearsTheRightList)
{
    // The database name includes the process id so parallel runs don't collide; it is dropped
    // before it is created in case an earlier run left it behind.
    const QString lEmptyDb = QStringLiteral("pq7_leer_%1").arg(QCoreApplication::applicationPid());
    const kz::TkzConnectionPtr lServer = campusConnection();
    campusExec(lServer, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(lEmptyDb));
    campusExec(lServer, QStringLiteral("CREATE DATABASE `%1`").arg(lEmptyDb));
    const kz::TkzConnectionPtr lEmpty = campusConnection(lEmptyDb);
    // Empty tables with the columns the module's queries read: profiles and approvals.
    campusExec(lEmpty, QStringLiteral("CREATE TABLE profil (id INT PRIMARY KEY, name VARCHAR(100), vorname VARCHAR(100), email VARCHAR(255))"));
    campusExec(lEmpty, QStringLiteral("CREATE TABLE comm_approvals (id INT PRIMARY KEY, typ VARCHAR(20), profile_id INT, approval_id INT)"));

    {
        // The inner scope ends the test bed and module before the database is dropped below.
        TCampusTestBed lBed;
        const IzentriveModulePtr m = lBed.Load(cModule);
        const TForm f = formOf(m);
        ASSERT_EQ(f.right->RowCount(), 3);
        // The campus row now points to a database without releases.
        lBed.Registry()->Remove(QStringLiteral("db:mysql:p7:test"));
        // Re-adding under the same key makes the next mode switch query the empty database.
        lBed.Registry()->Add(QStringLiteral("db:mysql:p7:test"), campusHolder(QStringLiteral("db:mysql:p7:test"), lEmpty));
        // The mode switch reloads the left list; with no rows, the right list must be emptied
        // instead of keeping the previous detail rows, and no message is shown.
        f.action(QStringLiteral("bbAlleBerechtigte"))->trigger();
        EXPECT_EQ(f.left->RowCount(), 0);
        EXPECT_EQ(f.right->RowCount(), 0);
        EXPECT_EQ(f.message(), QString());
    }
    // Removes the scratch database created above.
    campusExec(lServer, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(lEmptyDb));
}

TEST_F(ConsentmailTest, TheLeftListShowsTheRowTheRightListBelongsTo)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.left, nullptr);
    // Right after loading and after each mode switch the focused row of the left list is the
    // one whose detail rows the right list shows.
    const struct
    {
        const char *mode;
        const char *first;
    } lCases[] = {{"bbAlleFreigaben", "Müller, Jürgen"},
                  {"bbAlleBerechtigte", "Brückner, Maximilian"},
                  {"bbAlleFreigaben", "Müller, Jürgen"}};
    // The cases run in order, so the last entry switches back and checks the first mode again
    // after a round trip.
    for (const auto &c : lCases) {
        f.action(QString::fromLatin1(c.mode))->trigger();
        const QModelIndex lFocused = f.left->FocusedIndex();
        ASSERT_TRUE(lFocused.isValid()) << c.mode;
        EXPECT_EQ(f.left->Value(lFocused, QStringLiteral("fullname")).toString(), QString::fromUtf8(c.first)) << c.mode;
        // Focus alone is not enough: the focused row must also be selected in the tree's selection
        // model.
        EXPECT_TRUE(f.left->Tree()->selectionModel()->isRowSelected(lFocused.row(), lFocused.parent())) << c.mode;
    }
}
