// hallclash on the campus test database: descriptor and frame, the conflict list of a date
// range, the events of a clicked conflict (a room name with apostrophes), the spreadsheet
// export read back with openpyxl, the Pq7 page, and a placeholder the SQL file leaves open.
#include "tests/Common/base/kzqtprint.h"
#include "tests/support/campustestbed.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzgridview.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
const QString cModule = QStringLiteral("p7_plan_hallclash");
const QString cRoot = QStringLiteral("https://campus.example.org");

// Non-owning handles to the widgets of one module's config form, filled by formOf through object
// names; any of them stays null if the form has no such child.
struct TForm
{
    QWidget *form = nullptr;
    kz::TkzGridView *conflicts = nullptr;
    kz::TkzGridView *events = nullptr;
    QDateEdit *from = nullptr;
    QDateEdit *to = nullptr;
    QAction *action(const QString &mName) const { return form->findChild<QAction *>(mName); }
    // Dereferences the found label without a check, so it may only be called with names the form
    // is known to have.
    QString label(const QString &mName) const { return form->findChild<QLabel *>(mName)->text(); }
    QString message() const
    {
        // A missing label and a hidden one both give an empty string, so tests comparing with
        // QString() cannot tell the two apart.
        auto *l = form->findChild<QLabel *>(QStringLiteral("MessageLabel"));
        return l && !l->isHidden() ? l->text() : QString();
    }
    // The conflict list of a range, as "prüfen" loads it.
    void check(const QDate &mFrom, const QDate &mTo) const
    {
        // Both dates are set before the action fires, because the grid reloads only on bbCheck and
        // reads the range then.
        from->setDate(mFrom);
        to->setDate(mTo);
        action(QStringLiteral("bbCheck"))->trigger();
    }
};

// Builds a TForm for the module's config form; when ConfigForm returns null, only that null form
// pointer is set and every widget pointer stays null.
TForm formOf(const IzentriveModulePtr &mModule)
{
    TForm f;
    f.form = mModule->ConfigForm();
    if (!f.form)
        return f;
    // Sizing and showing the form gives the grid rows real visual rectangles, which clickRow needs
    // to aim its mouse click.
    f.form->resize(1400, 700);
    f.form->show();
    f.conflicts = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    f.events = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    f.from = f.form->findChild<QDateEdit *>(QStringLiteral("deDateFrom"));
    f.to = f.form->findChild<QDateEdit *>(QStringLiteral("deDateTo"));
    return f;
}

// Serialises each grid row as the display texts of the given fields, in that order, joined by '|',
// e.g. "04.03.2024|O'Brien's Hall|3|09:00|12:00". Reading through the model gives the formatted
// text, not the raw value. ColumnByFieldName is dereferenced, so every field must exist.
QStringList rows(kz::TkzGridView *mGrid, const QStringList &mFields)
{
    QStringList lRows;
    for (int r = 0; r < mGrid->RowCount(); ++r) {
        QStringList lCells;
        for (const QString &lField : mFields)
            lCells << mGrid->Tree()->model()->data(mGrid->RowIndex(r).siblingAtColumn(
                          mGrid->ColumnByFieldName(lField)->ModelIndex())).toString();
        lRows << lCells.join(QLatin1Char('|'));
    }
    return lRows;
}

// Index of the first row whose raw value in mField, converted to text, equals mValue; -1 when no
// row matches.
int rowOf(kz::TkzGridView *mGrid, const QString &mField, const QString &mValue)
{
    for (int r = 0; r < mGrid->RowCount(); ++r)
        if (mGrid->Value(mGrid->RowIndex(r), mField).toString() == mValue)
            return r;
    return -1;
}

// A real mouse click on a cell of the row.
void clickRow(kz::TkzGridView *mGrid, int mRow, int mColumn = 1)
{
    QTreeView *t = mGrid->Tree();
    // The default column 1 clicks the room cell; one test also clicks column 0 to show that a
    // click on any cell selects the row.
    const QModelIndex i = mGrid->RowIndex(mRow).siblingAtColumn(mColumn);
    // Scrolling first keeps the target inside the viewport, so the rectangle's center is a point
    // that can actually be clicked.
    t->scrollTo(i);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(i).center());
}

QStringList visibleCaptions(kz::TkzGridView *mGrid)
{
    QStringList r;
    for (kz::TkzGridColumn *c : mGrid->ColumnsInViewOrder())
        if (c->Visible())
            r << c->Caption();
    return r;
}

// Answers the save dialog with mFile once it is up.
void answerSaveDialog(const QString &mFile)
{
    // Polls every 20 ms because the export blocks in the modal dialog, so this must be armed
    // before the action is triggered. The timer has no parent and is stopped and deleted only once
    // a visible file dialog turns up.
    auto *lTimer = new QTimer;
    lTimer->setInterval(20);
    QObject::connect(lTimer, &QTimer::timeout, [lTimer, mFile] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
                lTimer->stop();
                lTimer->deleteLater();
                // If no line edit of that name is found, the dialog is still accepted, just
                // without the requested file name.
                if (auto *e = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    e->setText(mFile);
                // Runs inside the dialog's own event loop, so accepting it lets the blocked export
                // call return.
                QMetaObject::invokeMethod(d, "accept");
                return;
            }
    });
    lTimer->start();
}

// Empty fixture: all database setup comes from TCampusDatabaseTest.
class HallclashTest : public TCampusDatabaseTest
{
};
} // namespace

TEST_F(HallclashTest, DescriptorViewAndFrame)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    EXPECT_EQ(m->Info().ID(), 2007);
    EXPECT_EQ(m->Info().CategoryID(), 114);
    EXPECT_EQ(m->Info().Caption(), QStringLiteral("P7: Raumkonflikte"));
    EXPECT_EQ(m->Info().Filename(), cModule);
    // The reported size must match the module library that the bed placed in its moduledir.
    EXPECT_EQ(m->Info().Filesize(), QFileInfo(lBed.Folder() + "/moduledir/" + cModule + ".so").size());
    EXPECT_EQ(m->Info().MainVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    EXPECT_EQ(m->View().Current(), zentrive::vtGrid);
    EXPECT_FALSE(m->View().ShowDataPane());
    EXPECT_EQ(m->View().PresetPaneWidth(), 200);

    int lViewChanges = 0, lResultSets = 0;
    // A foreign sender would add 100, so a final count of 2 shows that each Init call fired
    // exactly once, with this module as sender.
    m->Events().FOnViewChange = [&](zentrive::IzentriveModule *s) { lViewChanges += s == m.get() ? 1 : 100; };
    m->Events().FOnResultSetChanged = [&](zentrive::IzentriveModule *) { ++lResultSets; };
    QWidget *lForm = m->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    m->Init();
    m->Init();
    // A second Init keeps the same form but still fires a view change.
    EXPECT_EQ(m->ConfigForm(), lForm);
    EXPECT_EQ(lViewChanges, 2);
    EXPECT_EQ(lResultSets, 0);

    // The form starts on today up to a month ahead, where the seed plans conflicts.
    const TForm f = formOf(m);
    EXPECT_EQ(f.from->date(), QDate::currentDate());
    EXPECT_EQ(f.to->date(), QDate::currentDate().addMonths(1));
    // The seed places its conflicts relative to today, so the default range always yields four
    // rows.
    EXPECT_EQ(f.conflicts->RowCount(), 4);
    EXPECT_EQ(f.message(), QString());
    for (const char *lName : {"bbCheck", "bbExcel", "bbConflictList"})
        ASSERT_NE(f.action(QString::fromLatin1(lName)), nullptr) << lName;
    EXPECT_EQ(f.action(QStringLiteral("bbCheck"))->text(), QStringLiteral("prüfen"));
    EXPECT_EQ(f.action(QStringLiteral("bbExcel"))->text(), QStringLiteral("Als Excel-Datei speichern"));
    EXPECT_EQ(f.action(QStringLiteral("bbConflictList"))->text(), QStringLiteral("Terminliste in P7 öffnen"));

    // RefreshData: the same list as the module's result set.
    m->RefreshData();
    // RefreshData fires FOnResultSetChanged once and exposes the same four records as the grid.
    EXPECT_EQ(lResultSets, 1);
    ASSERT_NE(m->ResultSet(), nullptr);
    EXPECT_EQ(m->ResultSet()->RecordCount(), 4);
    m->FreeEveryThing();
}

TEST_F(HallclashTest, ConflictListOfARangeWithColumnsFromTheQuery)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.check(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(f.label(QStringLiteral("LabelConflicts")), QStringLiteral("Konflikte: Tag/Raum"));
    // One column per field, "_" fields hidden.
    EXPECT_EQ(visibleCaptions(f.conflicts),
              (QStringList{"Datum", "Raum", "Gebäude", "Termine", "Erster Beginn", "Letztes Ende"}));
    // A field whose name starts with "_" still gets a column, only hidden.
    ASSERT_NE(f.conflicts->ColumnByFieldName(QStringLiteral("_raum_id")), nullptr);
    EXPECT_FALSE(f.conflicts->ColumnByFieldName(QStringLiteral("_raum_id"))->Visible());
    // March 2024 holds three of the seeded conflicts, ordered by date.
    EXPECT_EQ(rows(f.conflicts, {"Datum", "Raum", "Termine", "Erster Beginn", "Letztes Ende"}),
              (QStringList{"04.03.2024|O'Brien's Hall|3|09:00|12:00", "05.03.2024|Seminarraum 2.14|2|12:00|14:30",
                           "12.03.2024|Labor Ä-104|2|08:00|16:00"}));
    // Back-to-back bookings (Hörsaal 1 on the 4th) are no conflict; the range ends on its last day.
    f.check(QDate(2024, 3, 5), QDate(2024, 3, 5));
    EXPECT_EQ(rows(f.conflicts, {"Raum"}), QStringList{"Seminarraum 2.14"});
    f.check(QDate(2024, 3, 13), QDate(2024, 4, 1));
    EXPECT_EQ(f.conflicts->RowCount(), 0);
    // An empty range is not an error: no rows and no message.
    EXPECT_EQ(f.message(), QString());
}

TEST_F(HallclashTest, EventsOfAClickedConflictWithAnApostropheRoom)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.check(QDate(2024, 3, 1), QDate(2024, 3, 31));
    EXPECT_EQ(f.label(QStringLiteral("LabelEvents")), QStringLiteral("Veranstaltungen"));
    clickRow(f.conflicts, rowOf(f.conflicts, QStringLiteral("Raum"), QStringLiteral("O'Brien's Hall")));
    EXPECT_EQ(f.label(QStringLiteral("LabelEvents")), QStringLiteral("Veranstaltungen im Raum \"O'Brien's Hall\""));
    EXPECT_EQ(visibleCaptions(f.events), (QStringList{"Datum", "Start", "Ende", "Titel", "Studiengang"}));
    // Four events against three counted in the conflict row (09:00 to 12:00): the grid lists every
    // booking of that room and day, including the 14:00 Kolloquium, which overlaps nothing. An
    // empty program shows as an empty cell.
    EXPECT_EQ(rows(f.events, {"date", "start_time", "end_time", "title", "program"}),
              (QStringList{"04.03.2024|09:00|10:30|Einführung in die Soziologie|Soziologie B.A.",
                           "04.03.2024|10:00|11:30|Übung Statistik I|Psychologie B.Sc.",
                           "04.03.2024|11:00|12:00|Sprechstunde Prüfungsamt|",
                           "04.03.2024|14:00|15:00|Kolloquium|Soziologie M.A."}));
    EXPECT_EQ(f.message(), QString());

    clickRow(f.conflicts, rowOf(f.conflicts, QStringLiteral("Raum"), QStringLiteral("Seminarraum 2.14")), 0);
    EXPECT_EQ(f.label(QStringLiteral("LabelEvents")), QStringLiteral("Veranstaltungen im Raum \"Seminarraum 2.14\""));
    // A title with embedded double quotes comes through unchanged.
    EXPECT_EQ(rows(f.events, {"title"}),
              (QStringList{"Deutsch als Fremdsprache \"Mittelstufe\"", "Französisch A2"}));

    // A new range replaces the conflicts; the events stay until the next click.
    f.check(QDate(2024, 4, 1), QDate(2024, 4, 30));
    EXPECT_EQ(rows(f.conflicts, {"Raum"}), QStringList{"Aula"});
    // The events grid still shows the two Seminarraum events from the March click.
    EXPECT_EQ(f.events->RowCount(), 2);
    EXPECT_EQ(f.label(QStringLiteral("LabelEvents")), QStringLiteral("Veranstaltungen im Raum \"Seminarraum 2.14\""));
    clickRow(f.conflicts, 0);
    EXPECT_EQ(rows(f.events, {"title"}), (QStringList{"Semestereröffnung", "Empfang der Erstsemester"}));

    // A click while the list is empty loads the events of an empty day and room.
    f.check(QDate(2030, 1, 1), QDate(2030, 1, 2));
    ASSERT_EQ(f.conflicts->RowCount(), 0);
    // No row can be clicked, so the slot is invoked by name; it then runs with an empty room,
    // which shows up as "" in the label.
    QMetaObject::invokeMethod(f.form, "cxGrid1CellClick");
    EXPECT_EQ(f.events->RowCount(), 0);
    EXPECT_EQ(f.label(QStringLiteral("LabelEvents")), QStringLiteral("Veranstaltungen im Raum \"\""));
    EXPECT_EQ(f.message(), QString());
}

TEST_F(HallclashTest, SpreadsheetExportReadBack)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.check(QDate(2024, 3, 1), QDate(2024, 3, 31));
    QTemporaryDir d;
    const QString lFile = d.filePath(QStringLiteral("konflikte.xlsx"));
    // Armed before the trigger, because the trigger does not return until the dialog is answered.
    answerSaveDialog(lFile);
    f.action(QStringLiteral("bbExcel"))->trigger();
    ASSERT_TRUE(QFile::exists(lFile));

    // Reads the first sheet and prints all rows as one JSON array; date and time cells become ISO
    // strings, and ensure_ascii=False keeps the umlauts intact.
    static const char *lScript = R"(
import json, sys, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
rows = []
for row in ws.iter_rows(values_only=True):
    rows.append([v.isoformat() if isinstance(v, (datetime.datetime, datetime.date, datetime.time)) else v for v in row])
print(json.dumps(rows, ensure_ascii=False))
)";
    int lExit = -1;
    const QString lOut = runProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), lScript, lFile}, &lExit);
    ASSERT_EQ(lExit, 0) << lOut.toStdString();
    const QJsonArray lRows = QJsonDocument::fromJson(lOut.toUtf8()).array();
    // One header row plus the three March conflicts.
    ASSERT_EQ(lRows.size(), 4) << lOut.toStdString();
    EXPECT_EQ(lRows[0].toArray().toVariantList(),
              (QVariantList{"Datum", "Raum", "Gebäude", "Termine", "Erster Beginn", "Letztes Ende"}));
    const QVariantList lFirst = lRows[1].toArray().toVariantList();
    ASSERT_EQ(lFirst.size(), 6);
    // Only the prefix is checked, since a date cell may come back as a datetime with a time part.
    EXPECT_TRUE(lFirst[0].toString().startsWith(QStringLiteral("2024-03-04"))) << lOut.toStdString();
    EXPECT_EQ(lFirst[1].toString(), QStringLiteral("O'Brien's Hall"));
    EXPECT_EQ(lFirst[2].toString(), QStringLiteral("Gästehaus"));
    EXPECT_EQ(lFirst[3].toInt(), 3);
    // Start times are stored as text, because a time cell would read back as "09:00:00".
    EXPECT_EQ(lFirst[4].toString(), QStringLiteral("09:00"));
    EXPECT_EQ(lRows[3].toArray().at(1).toString(), QStringLiteral("Labor Ä-104"));
}

TEST_F(HallclashTest, ConflictListPageInPq7)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    // Records the opened addresses instead of opening them.
    kz::TkzOpenerRecorder lRecorder;
    f.action(QStringLiteral("bbConflictList"))->trigger();
    // The event list's popup menu: one button, the same page whatever row is current.
    QAction *lMenuButton = f.action(QStringLiteral("bbCourseCourseConflictsList200701"));
    ASSERT_NE(lMenuButton, nullptr);
    EXPECT_EQ(lMenuButton->text(), QStringLiteral("Terminliste in P7 anzeigen"));
    auto *lPopup = f.form->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    ASSERT_NE(lPopup, nullptr);
    EXPECT_TRUE(lPopup->actions().contains(lMenuButton));
    lMenuButton->trigger();
    // Two addresses: one from bbConflictList and one from the popup-menu button, both pointing at
    // the same page.
    ASSERT_EQ(lRecorder.Urls().size(), 2);
    // Compared fully encoded, since the fragment after '#' holds a whole second address.
    const QString lPage = QUrl(cRoot + "/home#" + cRoot + "/event-planer/conflict-list").toString(QUrl::FullyEncoded);
    EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded), lPage);
    EXPECT_EQ(lRecorder.Urls()[1].toString(QUrl::FullyEncoded), lPage);
}

TEST_F(HallclashTest, APlaceholderLeftInTheSqlFileIsRefused)
{
    TCampusTestBed lBed;
    // An installation whose event query wants one more value than the module gives.
    const QString lFile = lBed.Folder() + "/data/p7_plan_hallclash/p7_courseplan_roomconflicts_2.sql";
    QFile lSql(lFile);
    ASSERT_TRUE(lSql.open(QIODevice::ReadOnly));
    QByteArray lText = lSql.readAll();
    lSql.close();
    // Adds a #Building# condition before every "ORDER BY", a placeholder the module never fills.
    lText.replace("ORDER BY", "AND r.gebaeude = #Building#\nORDER BY");
    // Removes the installed file, then writes the changed text under the same name.
    ASSERT_TRUE(QFile::remove(lFile));
    ASSERT_TRUE(lSql.open(QIODevice::WriteOnly));
    lSql.write(lText);
    lSql.close();

    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    f.check(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Only the event query was changed, so the conflict list still loads its three March rows.
    ASSERT_EQ(f.conflicts->RowCount(), 3);
    clickRow(f.conflicts, 0);
    EXPECT_EQ(f.events->RowCount(), 0);
    EXPECT_TRUE(f.message().contains(QStringLiteral("Platzhalter #Building# nicht ersetzt"))) << f.message().toStdString();
}

TEST_F(HallclashTest, WithoutCampusConnectionAMessage)
{
    TCampusTestBed lBed(false);
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank")));
    EXPECT_EQ(f.conflicts->RowCount(), 0);
    // Without a connection, Init, the check, a cell click and RefreshData must all leave empty
    // results, with no exception and a null result set.
    EXPECT_NO_THROW(m->Init());
    f.action(QStringLiteral("bbCheck"))->trigger();
    QMetaObject::invokeMethod(f.form, "cxGrid1CellClick");
    EXPECT_EQ(f.events->RowCount(), 0);
    m->RefreshData();
    EXPECT_EQ(m->ResultSet(), nullptr);
}
