// feedglance on the campus test database: the list of data sources, the host-table row a
// first visit adds, counts taken in the background, the description kept across focus changes
// and closing, and data sources whose table is missing, absent or named to break out of SQL.
#include "tests/Common/base/kzqtprint.h"
#include "tests/support/campustestbed.h"

#include "Common/data/kzdataset.h"
#include "Common/data/kzsqlquery.h"
#include "Common/lists/kzslist.h"
#include "Common/grid/kztreelistview.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
const QString cModule = QStringLiteral("p7_feeds_feedglance");
// Base of the P7 site; the expected properties address is built from it twice, once as the home
// page and once after its fragment mark.
const QString cRoot = QStringLiteral("https://campus.example.org");

// Handle on one module's configuration form: lookups by object name for the widgets the tests
// read, plus helpers that move focus in the data-source list and wait for the background counts.
// Copies hold the same widget pointers, so passing it by const value is enough.
struct TForm
{
    QWidget *form = nullptr;
    kz::TkzTreeListView *list = nullptr;
    // The findChild result is used directly, so the named QLineEdit must exist on the form.
    QString text(const QString &mName) const { return form->findChild<QLineEdit *>(mName)->text(); }
    QPlainTextEdit *desc() const { return form->findChild<QPlainTextEdit *>(QStringLiteral("mmDesc")); }
    QString caption() const { return form->findChild<QLabel *>(QStringLiteral("LabelCaption"))->text(); }
    // Returns an empty string both when the label is missing and when it is hidden, so comparing
    // with QString() means no message is shown.
    QString message() const
    {
        auto *l = form->findChild<QLabel *>(QStringLiteral("MessageLabel"));
        return l && !l->isHidden() ? l->text() : QString();
    }
    // Waits until no record count runs any more.
    bool settle() const
    {
        // Polls the form's countsRunning property every 10 ms for at most 15 s; qWait keeps the
        // event loop running so that finished background counts can deliver their results.
        QElapsedTimer t;
        t.start();
        while (form->property("countsRunning").toInt() > 0 && t.elapsed() < 15000)
            QTest::qWait(10);
        // Flushes events queued after the counter reached zero, before the caller reads any
        // widget.
        QApplication::processEvents();
        // True only if the counter reached zero; after the 15 s limit it is false, which callers
        // can guard with ASSERT_TRUE.
        return form->property("countsRunning").toInt() == 0;
    }
    // Walks only the top-level nodes, in display order, so comparing the result with a sorted copy
    // checks the list's order.
    QStringList names() const
    {
        QStringList r;
        for (QModelIndex n = list->TopNode(); n.isValid(); n = list->NextSibling(n))
            r << list->Value(n, QStringLiteral("name")).toString();
        return r;
    }
    // Focuses the first top-level node with that name and waits for its count; an unknown name
    // records a non-fatal failure and leaves focus where it was.
    void focus(const QString &mName) const
    {
        for (QModelIndex n = list->TopNode(); n.isValid(); n = list->NextSibling(n))
            if (list->Value(n, QStringLiteral("name")).toString() == mName) {
                list->SetFocusedNode(n);
                settle();
                return;
            }
        ADD_FAILURE() << "no data source " << mName.toStdString();
    }
};

// When the module has no config form, form and list stay null, so callers must check form before
// use. Otherwise it waits for the counts started by opening the form, which is why the first
// node's count is already there afterwards.
TForm formOf(const IzentriveModulePtr &mModule)
{
    TForm f;
    f.form = mModule->ConfigForm();
    if (!f.form)
        return f;
    f.list = f.form->findChild<kz::TkzTreeListView *>(QStringLiteral("cxDBTreeList1"));
    f.settle();
    return f;
}

// The host-table row of a data source: "tablename|rec_count|desc", "-" without a row.
QString hostRow(TCampusTestBed &mBed, int mDsID)
{
    // Read through the host connection, where the overview table lives, not through the P7
    // connection.
    const kz::IkzDatasetPtr ds = kz::kzDSFromSQL(
        mBed.Zentrive(), QStringLiteral("SELECT * FROM ct_p7_datasources_overview WHERE dsid = %1").arg(mDsID));
    // No row gives "-", which differs from a row with an empty table name, e.g. "|null|".
    if (ds->RecordCount() == 0)
        return QStringLiteral("-");
    // A null count prints as "null", so a row added before its count arrives ("praktika|null|")
    // differs from a count of zero ("leer|0|").
    return QStringLiteral("%1|%2|%3")
        .arg(ds->AsS("tablename"), ds->IsNull("rec_count") ? QStringLiteral("null") : ds->AsS("rec_count"),
             ds->AsS("desc"));
}

// Empty subclass that gives these tests their own suite name; each test builds its own
// TCampusTestBed.
class FeedglanceTest : public TCampusDatabaseTest
{
};
} // namespace

TEST_F(FeedglanceTest, DescriptorAndEvents)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    EXPECT_EQ(m->Info().ID(), 2016);
    EXPECT_EQ(m->Info().CategoryID(), 121);
    EXPECT_EQ(m->Info().Caption(), QStringLiteral("P7: Datenquellen-Überblick"));
    EXPECT_EQ(m->Info().Filename(), cModule);
    EXPECT_EQ(m->Info().Filesize(), 0);
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    EXPECT_EQ(m->View().PresetPaneWidth(), 200);
    EXPECT_TRUE(m->ModuleCheckOk());
    int lResultSets = 0;
    // A call with any other sender adds 100, so any total but 1 shows either a wrong sender or a
    // repeated call.
    m->Events().FOnResultSetChanged = [&](zentrive::IzentriveModule *s) { lResultSets += s == m.get() ? 1 : 100; };
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    m->Init();
    EXPECT_EQ(lResultSets, 1);
    EXPECT_EQ(m->ResultSet(), nullptr);
    EXPECT_EQ(m->ConfigForm(), f.form);

    // A bed built with false gives the no-connection message checked below, and Init then fires no
    // event.
    TCampusTestBed lNoP7(false);
    const IzentriveModulePtr n = lNoP7.Load(cModule);
    int lNone = 0;
    n->Events().FOnResultSetChanged = [&](zentrive::IzentriveModule *) { ++lNone; };
    const TForm g = formOf(n);
    ASSERT_NE(g.form, nullptr);
    EXPECT_TRUE(g.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank")));
    EXPECT_EQ(g.names(), QStringList());
    n->Init();
    EXPECT_EQ(lNone, 0);
}

TEST_F(FeedglanceTest, FirstVisitAddsTheHostRowWithTheCount)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.list, nullptr);
    // The host table is created with its four columns.
    const kz::IkzDatasetPtr lCols = kz::kzDSFromSQL(lBed.Zentrive(), "PRAGMA table_info(ct_p7_datasources_overview)");
    EXPECT_EQ(lCols->ExportSField("name")->AsArray(), (QStringList{"dsid", "tablename", "rec_count", "desc"}));

    // Sorted by name (other data sources of the test database may stand between ours).
    const QStringList lNames = f.names();
    QStringList lSorted = lNames;
    std::sort(lSorted.begin(), lSorted.end(), [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(lNames, lSorted);
    // Only the six data sources seeded for these tests are kept, in list order, so their relative
    // order is checked while other sources are ignored.
    QStringList lOurs;
    for (const QString &n : lNames)
        if (QStringList{"Alumni-Netzwerk", "Förderverein (ohne Tabelle)", "Leere Liste", "Praktikumsbörse",
                        "Veranstaltungsarchiv (Tabelle fehlt)", "Zugangsdaten & Co."}
                .contains(n))
            lOurs << n;
    EXPECT_EQ(lOurs, (QStringList{"Alumni-Netzwerk", "Förderverein (ohne Tabelle)", "Leere Liste", "Praktikumsbörse",
                                  "Veranstaltungsarchiv (Tabelle fehlt)", "Zugangsdaten & Co."}));
    // The footer counts every listed node, other sources included.
    EXPECT_EQ(f.form->findChild<QLabel *>(QStringLiteral("FooterLabel"))->text(),
              QStringLiteral("Anzahl: %1").arg(lNames.size()));
    // The first node is focused at once, with its row and its count.
    ASSERT_EQ(lNames.first(), QStringLiteral("Alumni-Netzwerk"));
    // dsid 1 got its row and count while formOf waited; dsid 3 has no row until it is visited.
    EXPECT_EQ(hostRow(lBed, 1), QStringLiteral("alumni|2|"));
    EXPECT_EQ(f.text("edRecCount"), QStringLiteral("2"));
    EXPECT_EQ(hostRow(lBed, 3), QStringLiteral("-"));

    // The count arrives later: the row and the form are there at once.
    for (QModelIndex n = f.list->TopNode(); n.isValid(); n = f.list->NextSibling(n))
        if (f.list->Value(n, QStringLiteral("name")).toString() == QStringLiteral("Praktikumsbörse"))
            f.list->SetFocusedNode(n);
    // Right after the focus change exactly one count is running, the field is empty, and the row
    // already exists with a null count.
    EXPECT_EQ(f.form->property("countsRunning").toInt(), 1);
    EXPECT_EQ(f.text("edRecCount"), QString());
    EXPECT_EQ(hostRow(lBed, 3), QStringLiteral("praktika|null|"));
    ASSERT_TRUE(f.settle());
    EXPECT_EQ(f.caption(), QStringLiteral("Praktikumsbörse (praktika)"));
    EXPECT_EQ(f.text("edName"), QStringLiteral("Praktikumsbörse"));
    EXPECT_EQ(f.text("edID"), QStringLiteral("3"));
    EXPECT_EQ(f.text("edTable"), QStringLiteral("praktika"));
    EXPECT_EQ(f.text("edRecCount"), QStringLiteral("4"));
    EXPECT_EQ(hostRow(lBed, 3), QStringLiteral("praktika|4|"));
    EXPECT_EQ(f.message(), QString());
    f.focus(QStringLiteral("Leere Liste"));
    // dsid 4 has an empty data table, so 0 is written, not null.
    EXPECT_EQ(hostRow(lBed, 4), QStringLiteral("leer|0|"));

    // Every visit counts again.
    const kz::TkzConnectionPtr lP7 = campusConnection();
    // One more row in the P7 data table makes the next visit count 5, so the count is taken again
    // on each visit. The row is deleted afterwards to restore the seeded 4.
    campusExec(lP7, "INSERT INTO cms_data_praktika (dsid, firma) VALUES (3, 'Neue Firma')");
    f.focus(QStringLiteral("Praktikumsbörse"));
    EXPECT_EQ(f.text("edRecCount"), QStringLiteral("5"));
    EXPECT_EQ(hostRow(lBed, 3), QStringLiteral("praktika|5|"));
    campusExec(lP7, "DELETE FROM cms_data_praktika WHERE firma = 'Neue Firma'");

    // The shown fields are read-only.
    for (const char *lName : {"edName", "edID", "edTable", "edRecCount"})
        EXPECT_TRUE(f.form->findChild<QLineEdit *>(QString::fromLatin1(lName))->isReadOnly()) << lName;
}

TEST_F(FeedglanceTest, AVisitToAnExistingRowWritesOnlyTheCount)
{
    TCampusTestBed lBed;
    // A row kept from an earlier visit, when the data source had another table.
    kz::TkzSqlQuery::ExecSQL(lBed.Zentrive(),
                             "CREATE TABLE ct_p7_datasources_overview (dsid integer primary key, tablename text, "
                             "rec_count integer, \"desc\" text)");
    // Seeded row with an older table name, a count of 9 and a description.
    kz::TkzSqlQuery::ExecSQL(lBed.Zentrive(), "INSERT INTO ct_p7_datasources_overview (dsid, tablename, rec_count, "
                                              "\"desc\") VALUES (3, 'praktika_alt', 9, 'Firmen')");
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.focus(QStringLiteral("Praktikumsbörse"));
    EXPECT_EQ(f.text("edTable"), QStringLiteral("praktika"));
    EXPECT_EQ(f.text("edRecCount"), QStringLiteral("4"));
    EXPECT_EQ(f.desc()->toPlainText(), QStringLiteral("Firmen"));
    // The form shows the current table, a fresh count and the stored description; the row gets the
    // new count but keeps its old table name and description.
    EXPECT_EQ(hostRow(lBed, 3), QStringLiteral("praktika_alt|4|Firmen"));
    f.focus(QStringLiteral("Alumni-Netzwerk"));
    // Leaving the node without edits changes nothing in its row.
    EXPECT_EQ(hostRow(lBed, 3), QStringLiteral("praktika_alt|4|Firmen"));
    EXPECT_EQ(hostRow(lBed, 1), QStringLiteral("alumni|2|"));
}

TEST_F(FeedglanceTest, DescriptionSurvivesFocusChangeHideAndClose)
{
    TCampusTestBed lBed;
    {
        const IzentriveModulePtr m = lBed.Load(cModule);
        const TForm f = formOf(m);
        f.focus(QStringLiteral("Alumni-Netzwerk"));
        EXPECT_EQ(f.text("edRecCount"), QStringLiteral("2"));
        // Quotes, an apostrophe and a semicolon check that the text is stored verbatim; the focus
        // change below saves it.
        f.desc()->setPlainText(QStringLiteral("Ehemalige; gepflegt von der \"Alumni\"-Stelle, O'Neill"));
        f.focus(QStringLiteral("Praktikumsbörse"));
        EXPECT_EQ(hostRow(lBed, 1), QStringLiteral("alumni|2|Ehemalige; gepflegt von der \"Alumni\"-Stelle, O'Neill"));
        // The newly focused node shows its own, empty, description.
        EXPECT_EQ(f.desc()->toPlainText(), QString());
        f.focus(QStringLiteral("Alumni-Netzwerk"));
        EXPECT_EQ(f.desc()->toPlainText(), QStringLiteral("Ehemalige; gepflegt von der \"Alumni\"-Stelle, O'Neill"));

        // Hidden (another module comes up): kept.
        f.form->show();
        // The form must be shown for keyClicks to reach the editor; hiding it afterwards is what
        // saves the text.
        f.desc()->moveCursor(QTextCursor::End);
        QTest::keyClicks(f.desc(), QStringLiteral(" - ergaenzt"));
        f.form->hide();
        EXPECT_EQ(hostRow(lBed, 1), QStringLiteral("alumni|2|Ehemalige; gepflegt von der \"Alumni\"-Stelle, O'Neill - ergaenzt"));

        // Closing the module right after typing: kept as well.
        f.focus(QStringLiteral("Leere Liste"));
        f.desc()->setPlainText(QStringLiteral("Noch leer.\nZweite Zeile."));
        // FreeEveryThing follows setPlainText with no focus change, and the edit must still be
        // saved.
        m->FreeEveryThing();
        EXPECT_EQ(hostRow(lBed, 4), QStringLiteral("leer|0|Noch leer.\nZweite Zeile."));
    }
    // A fresh module shows it again.
    const IzentriveModulePtr m = lBed.Load(cModule);
    // A new module instance on the same bed reads the descriptions back from the host table.
    const TForm f = formOf(m);
    f.focus(QStringLiteral("Leere Liste"));
    EXPECT_EQ(f.desc()->toPlainText(), QStringLiteral("Noch leer.\nZweite Zeile."));
    EXPECT_EQ(hostRow(lBed, 1), QStringLiteral("alumni|2|Ehemalige; gepflegt von der \"Alumni\"-Stelle, O'Neill - ergaenzt"));
}

TEST_F(FeedglanceTest, TablesMissingAbsentOrHostile)
{
    TCampusTestBed lBed;
    kz::TkzSqlQuery::ExecSQL(lBed.Zentrive(),
                             "CREATE TABLE ct_p7_datasources_overview (dsid integer primary key, tablename text, "
                             "rec_count integer, \"desc\" text)");
    // Row 5 holds an older count of 17 and row 6 holds table name x with count 3; both show that a
    // failed count leaves stored data as it was.
    kz::TkzSqlQuery::ExecSQL(lBed.Zentrive(),
                             "INSERT INTO ct_p7_datasources_overview VALUES (5, 'veranstaltungen_alt', 17, 'alt'), "
                             "(6, 'x', 3, '')");
    // The number of P7 data sources before the visits, compared at the end to show the module
    // writes nothing to P7.
    const qint64 lSources = kz::kzDSFromSQL(campusConnection(), "SELECT COUNT(*) AS n FROM cms_datasrc")->AsI("n");
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);

    // A data table that does not exist: the database's error, the previous count stays.
    f.focus(QStringLiteral("Veranstaltungsarchiv (Tabelle fehlt)"));
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Die Datensätze können nicht gezählt werden:"))) << f.message().toStdString();
    // The message has the fixed prefix followed by the database's error, which names the cms_data_
    // table.
    EXPECT_TRUE(f.message().contains(QStringLiteral("cms_data_veranstaltungen_alt"))) << f.message().toStdString();
    EXPECT_EQ(hostRow(lBed, 5), QStringLiteral("veranstaltungen_alt|17|alt"));
    // After the failed count, 17 stays both in the row and in the field.
    EXPECT_EQ(f.text("edRecCount"), QStringLiteral("17"));

    // A data source without a table: a message, no count.
    f.focus(QStringLiteral("Förderverein (ohne Tabelle)"));
    EXPECT_EQ(f.message(), QStringLiteral("Die Datenquelle \"Förderverein (ohne Tabelle)\" hat keine Datentabelle: es "
                                          "gibt keine Datensätze zu zählen."));
    // Even with no table, dsid 2 gets a row, with an empty table name and a null count.
    EXPECT_EQ(hostRow(lBed, 2), QStringLiteral("|null|"));

    // A name with a backtick and blanks stays one (missing) table: pasted, or quoted without
    // doubling the backtick, it would have counted 42.
    f.focus(QStringLiteral("Zugangsdaten & Co."));
    // The caption shows the raw table name in parentheses; the error names it with the cms_data_
    // prefix as a single table.
    EXPECT_EQ(f.caption(), QStringLiteral("Zugangsdaten & Co. (alumni` UNION SELECT 42 -- x)"));
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Die Datensätze können nicht gezählt werden:"))) << f.message().toStdString();
    EXPECT_TRUE(f.message().contains(QStringLiteral("cms_data_alumni` UNION SELECT 42 -- x"))) << f.message().toStdString();
    EXPECT_EQ(hostRow(lBed, 6), QStringLiteral("x|3|")); // the stored row keeps its table name
    // 42 could only appear if the SQL text inside the name had been executed.
    EXPECT_NE(f.text("edRecCount"), QStringLiteral("42"));

    // Back on a good one the message goes.
    f.focus(QStringLiteral("Alumni-Netzwerk"));
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(hostRow(lBed, 1), QStringLiteral("alumni|2|"));
    // Nothing was written to Pq7.
    const kz::IkzDatasetPtr lSrc = kz::kzDSFromSQL(campusConnection(), "SELECT COUNT(*) AS n FROM cms_datasrc");
    EXPECT_EQ(lSrc->AsI("n"), lSources);
}

TEST_F(FeedglanceTest, DataSourceMenuOpensThePropertiesOfTheCurrentOne)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.focus(QStringLiteral("Praktikumsbörse"));
    auto *lPopup = f.form->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(lPopup, nullptr);
    QAction *lProperties = nullptr;
    // Matched by object name prefix.
    for (QAction *a : lPopup->actions())
        if (a->objectName().startsWith(QStringLiteral("bbDataSourceProperties")))
            lProperties = a;
    ASSERT_NE(lProperties, nullptr);
    EXPECT_EQ(lProperties->text(), QStringLiteral("Eigenschaften der Datenquelle in P7 bearbeiten"));
    // The recorder captures the URLs the opener is asked to open; exactly one is expected, for
    // data source 3.
    kz::TkzOpenerRecorder lRecorder;
    lProperties->trigger();
    ASSERT_EQ(lRecorder.Urls().size(), 1);
    // Both sides are fully encoded, so the inner URL after the fragment mark is compared in the
    // same form.
    EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded),
              QUrl(cRoot + "/home#" + cRoot + "/cms/datasrc_properties.php4?domain=0&datasrc=3").toString(QUrl::FullyEncoded));
}

TEST_F(FeedglanceTest, HostTableThatCannotBeMadeGivesAMessage)
{
    TCampusTestBed lBed;
    // A view of that name: neither created nor written.
    kz::TkzSqlQuery::ExecSQL(lBed.Zentrive(), "CREATE VIEW ct_p7_datasources_overview AS SELECT 1 AS dsid");
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Fehler in der Tabelle ct_p7_datasources_overview"))) << f.message().toStdString();
    EXPECT_FALSE(f.desc()->isEnabled());
}
