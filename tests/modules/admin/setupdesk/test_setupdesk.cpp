// setupdesk in the host: the tree, the editors and the actions on `settings` rows.
#include "tests/modules/admin/setupdesk/setupdeskbed.h"

#include "framework/connection/zentriveconnection.h"

#include "Common/data/kzdbfield.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/grid/kztreelistview.h"
#include "host/formmain.h"
#include "host/modulemanager.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace zt::test;

// Readable JSON objects in test failures.
inline void PrintTo(const QJsonObject &mValue, std::ostream *mOut)
{
    *mOut << QJsonDocument(mValue).toJson(QJsonDocument::Compact).toStdString();
}
// Wraps the value in a one-element array, because a JSON document holds only an object or an
// array.
inline void PrintTo(const QJsonValue &mValue, std::ostream *mOut)
{
    *mOut << QJsonDocument(QJsonArray{mValue}).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// Twelve keys, with %1 for the alias and %2 for the caption. A new database row saved by the
// editor has the same twelve keys.
const QString cDBJson = QStringLiteral(R"({"alias":"%1","caption":"%2","desc":"","database":"campus","host":"db.example",)"
                                       R"("username":"u","password":"pw","port":"3306","usessh":false,"provider":"MySQL",)"
                                       R"("dbtype":"1","sshshort":""})");
// The SSH template has eight keys, all of which the SSH editor's fields cover.
const QString cSSHJson = QStringLiteral(R"({"alias":"%1","caption":"%2","desc":"","host":"ssh.example","username":"u",)"
                                        R"("password":"","port":"22","privatekeyfile":"zt"})");

// The two-argument arg fills %1 and %2 in one pass, so a % in the alias is not treated as a
// placeholder.
QString dbJson(const QString &mAlias, const QString &mCaption) { return cDBJson.arg(mAlias, mCaption); }
QString sshJson(const QString &mAlias, const QString &mCaption) { return cSSHJson.arg(mAlias, mCaption); }

// The default condition counts every row in settings.
int count(TSetupdeskBed &mBed, const QString &mWhere = QStringLiteral("1 = 1"))
{
    return mBed.Value(QStringLiteral("SELECT COUNT(*) FROM settings WHERE ") + mWhere).toInt();
}

// Keys no editor field shows: a CA file, and what other tools write (a dotted name, a number,
// an object).
const QJsonObject cForeignKeys{{"cafile", "keys/campus-ca.pem"},
                               {"tls.mode", "verify"},
                               {"readtimeout", 45},
                               {"extra", QJsonObject{{"list", QJsonArray{1, "zwei"}}}}};

// The members of a row's data that neither editor has a field for.
QJsonObject unknownKeysOf(const QJsonObject &mData)
{
    // Every key that one of the two editors shows. unknownKeysOf returns the rest, for example
    // exactly the four entries of cForeignKeys for a template row extended by them.
    static const QSet<QString> lFields{"alias",    "caption",  "desc",     "database", "host",
                                       "username", "password", "port",     "usessh",   "provider",
                                       "dbtype",   "sshshort", "privatekeyfile"};
    QJsonObject lOut;
    for (auto it = mData.begin(); it != mData.end(); ++it)
        if (!lFields.contains(it.key()))
            lOut.insert(it.key(), it.value());
    return lOut;
}

// Chooses an item of a combo as the user does.
void choose(QComboBox *mCombo, int mIndex)
{
    mCombo->setCurrentIndex(mIndex);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // signal is emitted by hand to reach the module's handler.
    emit mCombo->activated(mIndex);
}


} // namespace

TEST(SetupdeskTree, EmptyTableShowsTheTwoRoots)
{
    TSetupdeskBed lBed;
    lBed.Activate();
    EXPECT_EQ(lBed.Module->Info().Filename(), QStringLiteral("mgmt_hub_setupdesk"));
    EXPECT_EQ(lBed.Module->Info().ID(), 1002);
    EXPECT_EQ(lBed.Module->Info().CategoryID(), 10);
    EXPECT_GT(lBed.Module->Info().Filesize(), 0);
    // The host shows no data pane for this module, and the form sits inside the main window.
    EXPECT_FALSE(lBed.Module->View().ShowDataPane());
    EXPECT_EQ(lBed.Captions(), (QStringList{"Datenbanken", "SSH-Verbindungen"}));
    EXPECT_EQ(lBed.Page(), 0);
    EXPECT_EQ(lBed.Child<QLabel>(QStringLiteral("lblNothing"))->text(), QStringLiteral("nichts ausgewählt"));
    // With no rows, the focused tree record is the one with id 1.
    EXPECT_EQ(lBed.Current("id").toInt(), 1);
    EXPECT_EQ(lBed.Form->window(), lBed.Main);
}

TEST(SetupdeskTree, UnreadableTableShowsItsErrorAndTheRootsRefreshReadsAgain)
{
    TSetupdeskBed lBed;
    lBed.AddSetting(5, "db:mysql:p7:fuenf", "Fünf", "db", dbJson("db:mysql:p7:fuenf", "Fünf"));
    // The main window is built while settings still exists; the table is renamed afterwards, so
    // activating the module is what meets the missing table.
    lBed.Fixture.Main();
    lBed.Fixture.Exec(QStringLiteral("ALTER TABLE settings RENAME TO settings_weg"));
    // The single queued reply answers the error message shown during activation.
    lBed.Reply(true);
    lBed.Activate();
    ASSERT_EQ(lBed.Asked.size(), 1);
    EXPECT_TRUE(lBed.Asked[0].Text.startsWith(QStringLiteral("Die Einstellungen können nicht gelesen werden: ")))
        << lBed.Asked[0].Text.toStdString();
    EXPECT_TRUE(lBed.Asked[0].Text.contains(QStringLiteral("settings"))) << lBed.Asked[0].Text.toStdString();
    EXPECT_EQ(lBed.Captions(), (QStringList{"Datenbanken", "SSH-Verbindungen"}));
    EXPECT_EQ(lBed.Page(), 0);
    // The activation went through: the module is active and its refresh reads the table again.
    EXPECT_EQ(lBed.Main->Modules().State(1002), zentrive::host::TModuleState::Active);
    lBed.Fixture.Exec(QStringLiteral("ALTER TABLE settings_weg RENAME TO settings"));
    // After the table gets its name back, the refresh action reads it again without another
    // dialog.
    lBed.Action("bbRefresh")->trigger();
    EXPECT_EQ(lBed.Captions(), (QStringList{"Datenbanken", "  Fünf", "SSH-Verbindungen"}));
    EXPECT_EQ(lBed.Asked.size(), 1);
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskTree, RowsUnderTheirRootsBoldWhenActiveRootsNotFocusable)
{
    TSetupdeskBed lBed;
    lBed.AddSetting(5, "db:mysql:p7:fuenf", "Fünf", "db", dbJson("db:mysql:p7:fuenf", "Fünf"), 1);
    lBed.AddSetting(105, "db:mysql:p7:hundert", "Hundertfünf", "db", dbJson("db:mysql:p7:hundert", "Hundertfünf"));
    lBed.AddSetting(205, "ssh:aws:p7:zwei", "Zweihundertfünf", "ssh", sshJson("ssh:aws:p7:zwei", "Zweihundertfünf"));
    // The type "DB" is written in capitals, yet the test expects the row under the database root;
    // the "email" and "modules" rows are expected in neither root.
    lBed.AddSetting(7, "db:mysql:p7:gross", "Großbuchstaben", "DB", dbJson("db:mysql:p7:gross", "Großbuchstaben"));
    lBed.AddSetting(8, "mail:x", "Post", "email", "{}", 1);
    lBed.AddSetting(9, "mod:x", "Module", "modules", "{}", 1);
    lBed.AddSetting(6, "ssh:aws:p7:leer", "O'Brien Tunnel", "ssh", sshJson("ssh:aws:p7:leer", "O'Brien Tunnel"));
    lBed.Activate();

    // Rows are sorted by caption within each root. Only active rows are bold: Fünf (active 1) is
    // bold, Hundertfünf (active 0) and the roots are not.
    EXPECT_EQ(lBed.Captions(), (QStringList{"Datenbanken", "  Fünf", "  Großbuchstaben", "  Hundertfünf",
                                            "SSH-Verbindungen", "  O'Brien Tunnel", "  Zweihundertfünf"}));
    EXPECT_TRUE(lBed.IsBold("Fünf"));
    EXPECT_FALSE(lBed.IsBold("Hundertfünf"));
    EXPECT_FALSE(lBed.IsBold("Datenbanken"));

    // Every node id is its own.
    kz::TkzDataSet *lTree = lBed.Table("tTree");
    QSet<int> lIDs;
    for (int r = 0; r < lTree->RecordCount(); ++r)
        lIDs.insert(lTree->RowValue(r, lTree->FieldIndex("id")).toInt());
    // The node ids of all rows in the tree data set are distinct, even though the ids 5, 105 and
    // 205 are close to each other.
    EXPECT_EQ(lIDs.size(), lTree->RecordCount());

    // A root is never focused by a click; the page stays.
    ASSERT_TRUE(lBed.ClickNode("SSH-Verbindungen"));
    // Clicking a root leaves the focus on record id 1 and page 0, and the row actions stay
    // disabled.
    EXPECT_EQ(lBed.Current("id").toInt(), 1);
    EXPECT_EQ(lBed.Page(), 0);
    EXPECT_FALSE(lBed.Action("Einstellungen löschen")->isEnabled());
    EXPECT_FALSE(lBed.Action("Einstellungen klonen")->isEnabled());
    EXPECT_FALSE(lBed.Action("Einstellung aktivieren / deaktivieren")->isEnabled());

    // The keyboard skips the roots too.
    ASSERT_TRUE(lBed.ClickNode("Fünf"));
    // Up from the first database row stays on it (recordid 5), because the root above cannot take
    // focus.
    QTest::keyClick(lBed.Tree(), Qt::Key_Up);
    EXPECT_EQ(lBed.Current("recordid").toInt(), 5);
    ASSERT_TRUE(lBed.ClickNode("Hundertfünf"));
    // Down from the last database row skips the SSH root and lands on recordid 6, the first SSH
    // row.
    QTest::keyClick(lBed.Tree(), Qt::Key_Down);
    EXPECT_EQ(lBed.Current("recordid").toInt(), 6) << "over the root to the first SSH row";
    ASSERT_TRUE(lBed.ClickNode("Fünf"));

    // Rows with ids 5, 105 and 205 each show and save their own row.
    struct TCase
    {
        const char *Caption;
        int ID;
        int Page;
        const char *AliasEdit;
    };
    // For each row: clicking shows its own record on the page for its type, typing a description
    // enables Save, and saving disables Save again and writes the description into that row's data
    // only.
    for (const TCase &c : {TCase{"Hundertfünf", 105, 1, "ed_alias"}, TCase{"Zweihundertfünf", 205, 2, "edssh_alias"},
                           TCase{"Fünf", 5, 1, "ed_alias"}}) {
        SCOPED_TRACE(c.Caption);
        ASSERT_TRUE(lBed.ClickNode(c.Caption));
        EXPECT_EQ(lBed.Current("recordid").toInt(), c.ID);
        EXPECT_EQ(lBed.Page(), c.Page);
        EXPECT_EQ(lBed.Edit(c.Page == 1 ? "ed_caption" : "edssh_caption")->text(), QString::fromUtf8(c.Caption));
        lBed.Type(c.Page == 1 ? "ed_desc" : "edssh_desc", QStringLiteral("Änderung an %1").arg(c.ID));
        QAction *lSave = lBed.Action(c.Page == 1 ? "bbDBSave" : "bbSSHSave");
        EXPECT_TRUE(lSave->isEnabled());
        lSave->trigger();
        EXPECT_FALSE(lSave->isEnabled());
        EXPECT_EQ(DataOf(lBed, c.ID).value("desc").toString(), QStringLiteral("Änderung an %1").arg(c.ID));
        EXPECT_TRUE(lBed.Action("Einstellungen löschen")->isEnabled());
    }
    // Stored escaped, read back as written.
    EXPECT_EQ(count(lBed, "data LIKE '%\\u00c4nderung%'"), 3);
    EXPECT_EQ(DataOf(lBed, 7).value("desc").toString(), QString());
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskActions, NewDatabaseRowFromNothingSavedSwitchedOnAndOff)
{
    TSetupdeskBed lBed;
    // An empty file is created first so the SQLite row has an existing database path.
    const QString lFile = lBed.Fixture.File("extra.db");
    {
        QFile lDb(lFile);
        ASSERT_TRUE(lDb.open(QIODevice::WriteOnly));
    }
    lBed.Activate();

    // Nothing chosen in the kind dialog, or the prompt cancelled: no row.
    lBed.Reply(true, {}, -1);
    lBed.Action("bbNew")->trigger();
    lBed.Reply(true, {}, 0);
    lBed.Reply(false);
    lBed.Action("bbNew")->trigger();
    EXPECT_EQ(lBed.Captions().size(), 2);

    lBed.Reply(true, {}, 0);
    lBed.Reply(true, "db:sqlite:demo");
    lBed.Action("bbNew")->trigger();
    // The five requests are: one kind dialog, then a kind dialog and a prompt, then this attempt's
    // kind dialog (index 3) and its prompt (index 4), which proposes "db:mysql:p7:".
    ASSERT_EQ(lBed.Asked.size(), 5);
    EXPECT_EQ(lBed.Asked[3].Caption, QStringLiteral("Neue Einstellungen erstellen"));
    EXPECT_EQ(lBed.Asked[3].Text, QStringLiteral("Typ für neue Einstellungen auswählen"));
    EXPECT_EQ(lBed.Asked[4].Caption, QStringLiteral("Kürzel für die neue Einstellung"));
    EXPECT_EQ(lBed.Asked[4].Value, QStringLiteral("db:mysql:p7:"));
    EXPECT_EQ(lBed.Page(), 1);
    // An unsaved row has recordid 0, and switching it on or off is not possible until it is
    // stored.
    EXPECT_EQ(lBed.Current("recordid").toInt(), 0);
    EXPECT_EQ(lBed.Current("short").toString(), QStringLiteral("db:sqlite:demo"));
    EXPECT_EQ(lBed.Tree()->Value(lBed.Tree()->FocusedNode(), "short").toString(), QStringLiteral("db:sqlite:demo"));
    // The short typed is the alias a save stores.
    EXPECT_EQ(lBed.Edit("ed_alias")->text(), QStringLiteral("db:sqlite:demo"));
    EXPECT_TRUE(lBed.Action("bbDBSave")->isEnabled());
    EXPECT_FALSE(lBed.Action("bbToggleActiveSetting")->isEnabled());

    // A program database readable by others becomes the owner's only with the first row written.
    QFile::setPermissions(lBed.Fixture.File("zentrive.db"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    lBed.Type("ed_caption", "Demo – Prüfung");
    // Choosing combo index 2 gives provider "SQLite" and dbtype "2" in the stored data.
    choose(lBed.Child<QComboBox>("cbDBType"), 2);
    lBed.Type("ed_database", lFile);
    lBed.Action("bbDBSave")->trigger();
    const int lID = lBed.Value("SELECT id FROM settings WHERE short = 'db:sqlite:demo'").toInt();
    ASSERT_GT(lID, 0);
    EXPECT_FALSE(QFile::permissions(lBed.Fixture.File("zentrive.db")) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT settingstype FROM settings WHERE id = %1").arg(lID)), "db");
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT caption FROM settings WHERE id = %1").arg(lID)), "Demo – Prüfung");
    const QJsonObject lData = DataOf(lBed, lID);
    EXPECT_EQ(lData.value("alias").toString(), "db:sqlite:demo");
    EXPECT_EQ(lData.value("provider").toString(), "SQLite");
    EXPECT_EQ(lData.value("dbtype").toString(), "2");
    EXPECT_EQ(lData.value("usessh"), QJsonValue(false));
    EXPECT_EQ(lData.value("sshshort"), QJsonValue(QString()));
    EXPECT_EQ(lData.value("port"), QJsonValue(QString()));
    EXPECT_FALSE(lData.contains("recid"));
    // The stored object has exactly the twelve keys of the database template, with no "recid".
    EXPECT_EQ(lData.keys().size(), 12);
    EXPECT_EQ(lBed.Current("recordid").toInt(), lID);
    // The saved row hangs under the node with id 1, the database root.
    EXPECT_EQ(lBed.Current("parentid").toInt(), 1);
    // The view still shows the stored row as focused.
    EXPECT_EQ(lBed.Tree()->Value(lBed.Tree()->FocusedNode(), "recordid").toInt(), lID);
    EXPECT_FALSE(lBed.Action("bbDBSave")->isEnabled());

    // Each switch sends one event; the host's registry follows.
    lBed.Action("bbToggleActiveSetting")->trigger();
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT active FROM settings WHERE id = %1").arg(lID)), "1");
    ASSERT_EQ(lBed.Events.size(), 1);
    EXPECT_EQ(lBed.Events[0].Short, "db:sqlite:demo");
    EXPECT_EQ(lBed.Events[0].Active, 1);
    EXPECT_TRUE(lBed.Fixture.Registry()->ContainsKey("db:sqlite:demo")) << lBed.Fixture.Errors().join("; ").toStdString();
    EXPECT_TRUE(lBed.IsBold("Demo – Prüfung"));
    lBed.Action("bbToggleActiveSetting")->trigger();
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT active FROM settings WHERE id = %1").arg(lID)), "0");
    ASSERT_EQ(lBed.Events.size(), 2);
    EXPECT_EQ(lBed.Events[1].Active, 0);
    EXPECT_FALSE(lBed.Fixture.Registry()->ContainsKey("db:sqlite:demo"));
    EXPECT_FALSE(lBed.IsBold("Demo – Prüfung"));
    EXPECT_EQ(lBed.Unexpected, 0);

    // After a reload the row is still there, not focused.
    lBed.Action("bbRefresh")->trigger();
    // After a reload the row is still listed under the database root, and nothing is focused, so
    // the page is 0.
    EXPECT_EQ(lBed.Captions(), (QStringList{"Datenbanken", "  Demo – Prüfung", "SSH-Verbindungen"}));
    EXPECT_EQ(lBed.Page(), 0);
}

TEST(SetupdeskActions, AliasChangesShortOfDatabaseRowsOnlyAndActiveRowsFollowInTheHost)
{
    TSetupdeskBed lBed;
    const QString lFile = lBed.Fixture.File("alias.db");
    {
        QFile lDb(lFile);
        ASSERT_TRUE(lDb.open(QIODevice::WriteOnly));
    }
    // An SQLite row on an existing file, active and already in the host's registry before
    // activation, so renaming it can be followed in the registry.
    QJsonObject lDB = QJsonDocument::fromJson(dbJson("db:sqlite:alt", "Aktiv").toUtf8()).object();
    lDB["provider"] = "SQLite";
    lDB["dbtype"] = "2";
    lDB["database"] = lFile;
    lDB["port"] = "";
    const int lDBID = lBed.AddSetting(0, "db:sqlite:alt", "Aktiv", "db", QJsonDocument(lDB).toJson(), 1);
    const int lSSHID = lBed.AddSetting(0, "ssh:aws:p7:alt", "Tunnel", "ssh", sshJson("ssh:aws:p7:alt", "Tunnel"));
    lBed.Fixture.Registry()->Add("db:sqlite:alt", zentrive::zentriveConnection()->Caption("db:sqlite:alt"));
    lBed.Activate();

    ASSERT_TRUE(lBed.ClickNode("Aktiv"));
    lBed.Type("ed_alias", "db:sqlite:neu");
    // Saving a new alias on a database row rewrites the short column and sends two events: the old
    // short off, then the new short on.
    lBed.Action("bbDBSave")->trigger();
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT short FROM settings WHERE id = %1").arg(lDBID)), "db:sqlite:neu");
    ASSERT_EQ(lBed.Events.size(), 2);
    EXPECT_EQ(lBed.Events[0].Short, "db:sqlite:alt");
    EXPECT_EQ(lBed.Events[0].Active, 0);
    EXPECT_EQ(lBed.Events[1].Short, "db:sqlite:neu");
    EXPECT_EQ(lBed.Events[1].Active, 1);
    EXPECT_FALSE(lBed.Fixture.Registry()->ContainsKey("db:sqlite:alt"));
    EXPECT_TRUE(lBed.Fixture.Registry()->ContainsKey("db:sqlite:neu")) << lBed.Fixture.Errors().join("; ").toStdString();

    ASSERT_TRUE(lBed.ClickNode("Tunnel"));
    lBed.Type("edssh_alias", "ssh:aws:p7:neu");
    lBed.Action("bbSSHSave")->trigger();
    // For an SSH row only the alias inside the data changes. The short column stays as it was and
    // no event is sent.
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT short FROM settings WHERE id = %1").arg(lSSHID)), "ssh:aws:p7:alt");
    EXPECT_EQ(DataOf(lBed, lSSHID).value("alias").toString(), "ssh:aws:p7:neu");
    EXPECT_EQ(lBed.Events.size(), 2);
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskActions, LeavingAnEditedRowStoresItCancelDropsTheEdits)
{
    TSetupdeskBed lBed;
    const int lA = lBed.AddSetting(0, "db:mysql:p7:a", "A-Datenbank", "db", dbJson("db:mysql:p7:a", "A-Datenbank"));
    const int lB = lBed.AddSetting(0, "db:mysql:p7:b", "B-Datenbank", "db", dbJson("db:mysql:p7:b", "B-Datenbank"));
    const int lS = lBed.AddSetting(0, "ssh:aws:p7:s", "S-Tunnel", "ssh", sshJson("ssh:aws:p7:s", "S-Tunnel"));
    const int lT = lBed.AddSetting(0, "ssh:aws:p7:t", "T-Tunnel", "ssh", sshJson("ssh:aws:p7:t", "T-Tunnel"));
    lBed.Activate();

    struct TCase
    {
        const char *From, *To, *Edit;
        int ID;
        const char *Key;
    };
    // Clicking another node stores the edits of the row being left, including when the target is
    // on the other editor's page, as in the third case, which goes from an SSH row to a database
    // row.
    for (const TCase &c : {TCase{"A-Datenbank", "B-Datenbank", "ed_host", lA, "host"},
                           TCase{"S-Tunnel", "T-Tunnel", "edssh_host", lS, "host"},
                           TCase{"T-Tunnel", "A-Datenbank", "edssh_username", lT, "username"}}) {
        SCOPED_TRACE(c.From);
        ASSERT_TRUE(lBed.ClickNode(c.From));
        lBed.Type(c.Edit, "geändert.example");
        ASSERT_TRUE(lBed.ClickNode(c.To));
        EXPECT_EQ(DataOf(lBed, c.ID).value(c.Key).toString(), "geändert.example");
    }

    // "Abbrechen" of either editor reloads the row as stored.
    for (const auto &[lNode, lEdit, lCancel, lID] :
         {std::tuple{"B-Datenbank", "ed_host", "bbDBCancel", lB}, std::tuple{"S-Tunnel", "edssh_host", "bbSSHCancel", lS}}) {
        SCOPED_TRACE(lNode);
        ASSERT_TRUE(lBed.ClickNode(lNode));
        const QString lBefore = lBed.Edit(lEdit)->text();
        lBed.Type(lEdit, "verworfen.example");
        EXPECT_TRUE(lBed.Action(lCancel)->isEnabled());
        // Cancel reloads the stored value and disables itself. Leaving the row afterwards stores
        // nothing, so the data keeps the old host.
        lBed.Action(lCancel)->trigger();
        EXPECT_EQ(lBed.Edit(lEdit)->text(), lBefore);
        EXPECT_FALSE(lBed.Action(lCancel)->isEnabled());
        ASSERT_TRUE(lBed.ClickNode("A-Datenbank"));
        EXPECT_EQ(DataOf(lBed, lID).value("host").toString(), lBefore);
    }
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskActions, ASavedRowKeepsTheKeysItHasNoEditorFor)
{
    TSetupdeskBed lBed;
    QJsonObject lWithKeys = QJsonDocument::fromJson(dbJson("db:mysql:p7:a", "A-Datenbank").toUtf8()).object();
    for (auto it = cForeignKeys.begin(); it != cForeignKeys.end(); ++it)
        lWithKeys.insert(it.key(), it.value());
    // Row A carries the four foreign keys, row B carries none, and the SSH row carries one numeric
    // extra key.
    const int lA = lBed.AddSetting(0, "db:mysql:p7:a", "A-Datenbank", "db", QJsonDocument(lWithKeys).toJson());
    const int lB = lBed.AddSetting(0, "db:mysql:p7:b", "B-Datenbank", "db", dbJson("db:mysql:p7:b", "B-Datenbank"));
    QJsonObject lSSHKeys = QJsonDocument::fromJson(sshJson("ssh:aws:p7:s", "S-Tunnel").toUtf8()).object();
    lSSHKeys.insert("keepalive", 30);
    const int lS = lBed.AddSetting(0, "ssh:aws:p7:s", "S-Tunnel", "ssh", QJsonDocument(lSSHKeys).toJson());
    lBed.Activate();

    for (const auto &[lFrom, lEdit, lTo, lID] : {std::tuple{"A-Datenbank", "ed_host", "B-Datenbank", lA},
                                                 std::tuple{"B-Datenbank", "ed_host", "A-Datenbank", lB},
                                                 std::tuple{"S-Tunnel", "edssh_host", "A-Datenbank", lS}}) {
        SCOPED_TRACE(lFrom);
        ASSERT_TRUE(lBed.ClickNode(lFrom));
        lBed.Type(lEdit, "geändert.example");
        ASSERT_TRUE(lBed.ClickNode(lTo));
        const QJsonObject lData = DataOf(lBed, lID);
        EXPECT_EQ(lData.value("host").toString(), "geändert.example");
        // Only a row that had keys no field shows has them after the save, as they were.
        const QJsonObject lBefore = lID == lA ? lWithKeys : lID == lS ? lSSHKeys : QJsonObject();
        EXPECT_EQ(unknownKeysOf(lData), unknownKeysOf(lBefore));
        EXPECT_EQ(lData.contains("cafile"), lID == lA);
    }
    EXPECT_EQ(unknownKeysOf(DataOf(lBed, lS)).value("keepalive"), QJsonValue(30));
    EXPECT_EQ(lBed.Unexpected, 0);
}

// A clone is stored with every key of its original that no field shows: the host and
// "Verbindung testen" open it with the original's CA file.
TEST(SetupdeskActions, AClonedRowKeepsTheKeysItHasNoEditorFor)
{
    TSetupdeskBed lBed;
    QJsonObject lDB = QJsonDocument::fromJson(dbJson("db:mysql:p7:tls", "TLS-Datenbank").toUtf8()).object();
    for (auto it = cForeignKeys.begin(); it != cForeignKeys.end(); ++it)
        lDB.insert(it.key(), it.value());
    const int lDBID = lBed.AddSetting(0, "db:mysql:p7:tls", "TLS-Datenbank", "db", QJsonDocument(lDB).toJson());
    QJsonObject lSSH = QJsonDocument::fromJson(sshJson("ssh:aws:p7:t", "T-Tunnel").toUtf8()).object();
    lSSH.insert("keepalive", 30);
    const int lSSHID = lBed.AddSetting(0, "ssh:aws:p7:t", "T-Tunnel", "ssh", QJsonDocument(lSSH).toJson());
    lBed.Activate();

    struct TCase
    {
        const char *Original, *Copy, *Short, *Save;
        int ID;
    };
    for (const TCase &c : {TCase{"TLS-Datenbank", "TLS-Kopie", "db:mysql:p7:tls2", "bbDBSave", lDBID},
                           TCase{"T-Tunnel", "T-Kopie", "ssh:aws:p7:t2", "bbSSHSave", lSSHID}}) {
        SCOPED_TRACE(c.Copy);
        ASSERT_TRUE(lBed.ClickNode(c.Original));
        // The single reply names the copy in the caption prompt; the copy appears unsaved with
        // recordid 0.
        lBed.Reply(true, c.Copy);
        lBed.Action("bbCloneSetting")->trigger();
        ASSERT_EQ(lBed.Current("recordid").toInt(), 0);
        // The save asks for a short name because the copy still has the original's alias; this
        // reply gives a free one.
        lBed.Reply(true, c.Short); // the alias is the original's
        lBed.Action(c.Save)->trigger();
        const int lCopy = lBed.Value(QStringLiteral("SELECT id FROM settings WHERE short = '%1'").arg(c.Short)).toInt();
        // The copy is inserted after the original, so its id is larger.
        ASSERT_GT(lCopy, c.ID);
        const QJsonObject lOriginal = DataOf(lBed, c.ID);
        const QJsonObject lStored = DataOf(lBed, lCopy);
        EXPECT_FALSE(unknownKeysOf(lOriginal).isEmpty());
        EXPECT_EQ(unknownKeysOf(lStored), unknownKeysOf(lOriginal));
        EXPECT_EQ(lStored.value("caption").toString(), c.Copy);
        // The tree row holds what was stored, so a clone of the copy keeps them too.
        EXPECT_EQ(QJsonDocument::fromJson(lBed.Current("data").toString().toUtf8()).object(), lStored);
        // A later save of the copy is an update and keeps them as well.
        lBed.Type(c.ID == lDBID ? "ed_desc" : "edssh_desc", "zweite Speicherung");
        lBed.Action(c.Save)->trigger();
        EXPECT_EQ(unknownKeysOf(DataOf(lBed, lCopy)), unknownKeysOf(lOriginal));
        EXPECT_EQ(DataOf(lBed, lCopy).value("desc").toString(), "zweite Speicherung");
    }

    // The connections the host (and the test) build from original and copy check the same CA file.
    const int lCopy = lBed.Value("SELECT id FROM settings WHERE short = 'db:mysql:p7:tls2'").toInt();
    // An empty tunnel pointer is passed, since these rows do not use SSH.
    zentrive::TzentriveSSHForwardPtr lNoTunnel;
    const kz::TkzConnectionPtr lFromOriginal = zentrive::zentriveDatabaseConnection(DataOf(lBed, lDBID), nullptr, lNoTunnel);
    const kz::TkzConnectionPtr lFromCopy = zentrive::zentriveDatabaseConnection(DataOf(lBed, lCopy), nullptr, lNoTunnel);
    // The relative CA path from the data is resolved against the program folder, the same way for
    // the original and the copy.
    EXPECT_EQ(lFromOriginal->CAFile, QDir(lBed.Fixture.Folder()).absoluteFilePath("keys/campus-ca.pem"));
    EXPECT_EQ(lFromCopy->CAFile, lFromOriginal->CAFile);
    EXPECT_EQ(kz::TkzConnection::MySQLAuthPlugins(lFromCopy->Server, lFromCopy->CAFile),
              kz::TkzConnection::MySQLAuthPlugins(lFromOriginal->Server, lFromOriginal->CAFile));

    // A new row brings none of them, whichever row was shown before.
    ASSERT_TRUE(lBed.ClickNode("TLS-Datenbank"));
    // A new row created while a row with foreign keys is shown starts without them.
    lBed.Reply(true, {}, 0);
    lBed.Reply(true, "db:mysql:p7:neu");
    lBed.Action("bbNew")->trigger();
    lBed.Type("ed_caption", "Neu");
    lBed.Action("bbDBSave")->trigger();
    const int lNew = lBed.Value("SELECT id FROM settings WHERE short = 'db:mysql:p7:neu'").toInt();
    ASSERT_GT(lNew, 0);
    EXPECT_TRUE(unknownKeysOf(DataOf(lBed, lNew)).isEmpty()) << QJsonDocument(DataOf(lBed, lNew)).toJson().toStdString();
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskActions, CloneAsksForAFreeShortBeforeItIsStored)
{
    TSetupdeskBed lBed;
    const int lID = lBed.AddSetting(0, "db:mysql:p7:main", "Hauptdatenbank", "db", dbJson("db:mysql:p7:main", "Hauptdatenbank"), 1);
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Hauptdatenbank"));

    // Cancelled caption prompt: nothing.
    lBed.Reply(false);
    lBed.Action("bbCloneSetting")->trigger();
    EXPECT_EQ(lBed.Captions().size(), 3);

    lBed.Reply(true, "Kopie der Hauptdatenbank");
    lBed.Action("bbCloneSetting")->trigger();
    EXPECT_EQ(lBed.Asked.last().Caption, QStringLiteral("Kopie der aktuellen Einstellungen"));
    // The caption prompt proposes the original's caption.
    EXPECT_EQ(lBed.Asked.last().Value, QStringLiteral("Hauptdatenbank"));
    EXPECT_EQ(lBed.Current("recordid").toInt(), 0);
    EXPECT_EQ(lBed.Edit("ed_caption")->text(), "Kopie der Hauptdatenbank");
    EXPECT_FALSE(lBed.IsBold("Kopie der Hauptdatenbank"));
    EXPECT_TRUE(lBed.Action("bbDBSave")->isEnabled());

    // The alias is taken: the save asks; a cancel stores nothing, a taken answer asks again.
    lBed.Reply(false);
    lBed.Action("bbDBSave")->trigger();
    EXPECT_EQ(count(lBed), 1);
    EXPECT_TRUE(lBed.Asked.last().Text.contains("db:mysql:p7:main"));
    lBed.Reply(true, "db:mysql:p7:main");
    lBed.Reply(true, "db:mysql:p7:kopie");
    lBed.Action("bbDBSave")->trigger();
    EXPECT_EQ(count(lBed), 2);
    const int lCopy = lBed.Value("SELECT id FROM settings WHERE short = 'db:mysql:p7:kopie'").toInt();
    ASSERT_GT(lCopy, lID);
    EXPECT_EQ(DataOf(lBed, lCopy).value("alias").toString(), "db:mysql:p7:kopie");
    EXPECT_EQ(DataOf(lBed, lCopy).value("host").toString(), "db.example");
    // COALESCE counts a NULL as 0: the copy is stored inactive, while the original is active.
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT COALESCE(active, 0) FROM settings WHERE id = %1").arg(lCopy)), "0");
    EXPECT_EQ(lBed.Value(QStringLiteral("SELECT short FROM settings WHERE id = %1").arg(lID)), "db:mysql:p7:main");
    EXPECT_EQ(lBed.Current("recordid").toInt(), lCopy);
    // After the save, both the data set and the view have the stored copy focused.
    EXPECT_EQ(lBed.Tree()->Value(lBed.Tree()->FocusedNode(), "recordid").toInt(), lCopy);
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskActions, DeleteAsksAndTellsTheHostAboutAnActiveRow)
{
    TSetupdeskBed lBed;
    const QString lFile = lBed.Fixture.File("weg.db");
    {
        QFile lDb(lFile);
        ASSERT_TRUE(lDb.open(QIODevice::WriteOnly));
    }
    QJsonObject lDB = QJsonDocument::fromJson(dbJson("db:sqlite:weg", "Weg").toUtf8()).object();
    lDB["provider"] = "SQLite";
    lDB["database"] = lFile;
    const int lID = lBed.AddSetting(0, "db:sqlite:weg", "Weg", "db", QJsonDocument(lDB).toJson(), 1);
    lBed.AddSetting(0, "db:mysql:p7:bleibt", "Bleibt", "db", dbJson("db:mysql:p7:bleibt", "Bleibt"));
    lBed.Fixture.Registry()->Add("db:sqlite:weg", zentrive::zentriveConnection()->Caption("db:sqlite:weg"));
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Weg"));

    // Refusing the confirmation changes nothing and sends no event.
    lBed.Reply(false);
    lBed.Action("bbDeleteSetting")->trigger();
    EXPECT_EQ(lBed.Asked.last().Caption, QStringLiteral("Rückfrage"));
    EXPECT_EQ(lBed.Asked.last().Text, QStringLiteral("Sollen die Einstellung wirklich ganz gelöscht werden?"));
    EXPECT_EQ(count(lBed), 2);
    EXPECT_EQ(lBed.Captions().size(), 4);
    EXPECT_TRUE(lBed.Events.isEmpty());

    // Deleting an active row sends an event switching its short off, and the host's registry drops
    // it.
    lBed.Reply(true);
    lBed.Action("bbDeleteSetting")->trigger();
    EXPECT_EQ(count(lBed, QStringLiteral("id = %1").arg(lID)), 0);
    EXPECT_EQ(lBed.Captions(), (QStringList{"Datenbanken", "  Bleibt", "SSH-Verbindungen"}));
    ASSERT_EQ(lBed.Events.size(), 1);
    EXPECT_EQ(lBed.Events[0].Short, "db:sqlite:weg");
    EXPECT_EQ(lBed.Events[0].Active, 0);
    EXPECT_FALSE(lBed.Fixture.Registry()->ContainsKey("db:sqlite:weg"));

    // A row not yet stored goes from the tree only.
    lBed.Reply(true, {}, 1);
    lBed.Reply(true, "ssh:aws:p7:neu");
    lBed.Action("bbNew")->trigger();
    EXPECT_EQ(lBed.Page(), 2);
    lBed.Reply(true);
    lBed.Action("bbDeleteSetting")->trigger();
    EXPECT_EQ(count(lBed), 1);
    EXPECT_EQ(lBed.Captions().size(), 3);
    EXPECT_EQ(lBed.Events.size(), 1);
    EXPECT_EQ(lBed.Unexpected, 0);
}

TEST(SetupdeskActions, ExportAndImportRoundTrip)
{
    TSetupdeskBed lBed;
    const int lSSH = lBed.AddSetting(0, "ssh:aws:p7:t", "Tunnel T", "ssh", sshJson("ssh:aws:p7:t", "Tunnel T"));
    lBed.AddSetting(0, "ssh:aws:p7:u", "Tunnel U", "ssh", sshJson("ssh:aws:p7:u", "Tunnel U"));
    QJsonObject lDB = QJsonDocument::fromJson(dbJson("db:mysql:p7:quelle", "Quelle").toUtf8()).object();
    lDB["usessh"] = true;
    lDB["sshshort"] = "ssh:aws:p7:t";
    lDB["password"] = "geh'eim";
    QJsonObject lForeign = cForeignKeys;
    // Goes into the export only when the password goes too.
    lForeign.insert("apisecret", "geheim-2"); // goes only with the password
    for (auto it = lForeign.begin(); it != lForeign.end(); ++it)
        lDB.insert(it.key(), it.value());
    lBed.AddSetting(0, "db:mysql:p7:quelle", "Quelle", "db", QJsonDocument(lDB).toJson());
    const int lTarget = lBed.AddSetting(0, "db:mysql:p7:ziel", "Ziel", "db", dbJson("db:mysql:p7:ziel", "Ziel"));
    lBed.Activate();
    ASSERT_TRUE(lBed.ClickNode("Quelle"));
    EXPECT_TRUE(lBed.Child<QComboBox>("cxComboBox1")->isVisible());
    EXPECT_EQ(lBed.Child<QComboBox>("cxComboBox1")->currentText(), "Tunnel T");

    const QString lWithout = lBed.Fixture.File("ohne.dbsetting");
    const QString lWith = lBed.Fixture.File("mit.dbsetting");
    // Two exports, each answered with a file name and then the password question. Both files must
    // be readable by their owner only.
    for (const auto &[lFile, lPassword] : {std::pair{lWithout, false}, std::pair{lWith, true}}) {
        lBed.Reply(true, lFile);
        lBed.Reply(lPassword);
        lBed.Action("bbDBExport")->trigger();
        ASSERT_TRUE(QFileInfo::exists(lFile));
        const QFileDevice::Permissions lOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                 | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_FALSE(QFile::permissions(lFile) & lOthers) << "export readable by others";
        EXPECT_TRUE(QFile::permissions(lFile) & QFileDevice::ReadOwner);
        QFile lIn(lFile);
        ASSERT_TRUE(lIn.open(QIODevice::ReadOnly));
        const QJsonObject lJson = QJsonDocument::fromJson(lIn.readAll()).object();
        EXPECT_EQ(lJson.value("sshshort").toString(), "ssh:aws:p7:t");
        EXPECT_EQ(lJson.value("alias").toString(), "db:mysql:p7:quelle");
        EXPECT_FALSE(lJson.contains("recid"));
        // The keys no field shows go with the settings.
        EXPECT_EQ(unknownKeysOf(lJson), lPassword ? lForeign : cForeignKeys);
        EXPECT_EQ(lJson.contains("password"), lPassword);
        if (lPassword) {
            EXPECT_EQ(lJson.value("password").toString(), "geh'eim");
        }
    }
    // The second request from the end is the second export's save dialog, since the password
    // question came last; it proposes the caption as the file name.
    const auto lSaveRequest = lBed.Asked[lBed.Asked.size() - 2];
    EXPECT_EQ(lSaveRequest.Value, "Quelle");
    EXPECT_TRUE(lSaveRequest.Folder.endsWith("/temp")) << lSaveRequest.Folder.toStdString();
    EXPECT_TRUE(lSaveRequest.Filter.contains("*.dbsetting"));

    // Into another row: every field of the file, the tunnel chosen by its short, stored on save.
    ASSERT_TRUE(lBed.ClickNode("Ziel"));
    // The tunnel combo is hidden for a row that does not use SSH.
    EXPECT_FALSE(lBed.Child<QComboBox>("cxComboBox1")->isVisible());
    // An import cancelled leaves none of the file's keys for the next save.
    lBed.Reply(true, lWith);
    lBed.Action("bbDBImport")->trigger();
    lBed.Action("bbDBCancel")->trigger();
    EXPECT_EQ(lBed.Edit("ed_alias")->text(), "db:mysql:p7:ziel");
    lBed.Type("ed_desc", "ohne Import");
    lBed.Action("bbDBSave")->trigger();
    EXPECT_TRUE(unknownKeysOf(DataOf(lBed, lTarget)).isEmpty());
    lBed.Reply(true, lWith);
    // The import fills every field, checks the SSH box, picks the tunnel by its short name in the
    // file, and shows the password masked.
    lBed.Action("bbDBImport")->trigger();
    EXPECT_EQ(lBed.Edit("ed_alias")->text(), "db:mysql:p7:quelle");
    EXPECT_TRUE(lBed.Child<QCheckBox>("cxDBCheckBox1")->isChecked());
    EXPECT_TRUE(lBed.Child<QComboBox>("cxComboBox1")->isVisible());
    EXPECT_EQ(lBed.Child<QComboBox>("cxComboBox1")->currentText(), "Tunnel T");
    EXPECT_EQ(lBed.Edit("ed_password")->text(), "geh'eim");
    EXPECT_EQ(lBed.Edit("ed_password")->echoMode(), QLineEdit::Password);
    lBed.Type("ed_alias", "db:mysql:p7:importiert");
    lBed.Action("bbDBSave")->trigger();
    EXPECT_EQ(DataOf(lBed, lTarget).value("sshshort").toString(), "ssh:aws:p7:t");
    EXPECT_EQ(DataOf(lBed, lTarget).value("usessh"), QJsonValue(true));
    EXPECT_EQ(DataOf(lBed, lTarget).value("password").toString(), "geh'eim");
    // Saving after the import stores the file's foreign keys, including "apisecret".
    EXPECT_EQ(unknownKeysOf(DataOf(lBed, lTarget)), lForeign);

    // A file that is not JSON fills nothing and says so.
    const QString lBroken = lBed.Fixture.File("kaputt.dbsetting");
    {
        QFile lOut(lBroken);
        ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
        lOut.write("{ kein json");
    }
    lBed.Reply(true, lBroken);
    // The second reply answers the message that reports the broken file. The fields are unchanged
    // and Save stays disabled.
    lBed.Reply(true);
    lBed.Action("bbDBImport")->trigger();
    EXPECT_EQ(lBed.Asked.last().Kind, zentrive::TzentriveDialogKind::Message);
    EXPECT_EQ(lBed.Edit("ed_alias")->text(), "db:mysql:p7:importiert");
    EXPECT_FALSE(lBed.Action("bbDBSave")->isEnabled());

    // An SSH row without caption proposes its kind as file name.
    ASSERT_TRUE(lBed.ClickNode("Tunnel T"));
    lBed.Type("edssh_caption", "");
    // With an empty caption the export proposes "ssh" as the file name. The save dialog is
    // cancelled, and exporting alone does not store the emptied caption.
    lBed.Reply(false);
    lBed.Action("bbSSHExport")->trigger();
    EXPECT_EQ(lBed.Asked.last().Value, "ssh");
    EXPECT_TRUE(lBed.Asked.last().Filter.contains("*.sshsetting"));
    EXPECT_EQ(DataOf(lBed, lSSH).value("caption").toString(), "Tunnel T");
    EXPECT_EQ(lBed.Unexpected, 0);
}
