// TCommon's grid helpers: footer count, column rebuild, layout and filter texts, export dialog,
// look-and-feel, property setter.
#include "Common/grid/kzgrid.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentriveprogramfolder.h"
#include "tests/Common/grid/gridfixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kz;
using zentrive::TCommon;

// AddFooterCountForGrid turns the footer on and puts a Count summary on the given field. With no
// summaries it adds one; otherwise it replaces the first and keeps the rest.
TEST(TCommonGrid, FooterCountTakesOrAddsFirstItem)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    TCommon::AddFooterCountForGrid(g.View, "name");
    EXPECT_TRUE(g.View->FooterVisible());
    ASSERT_EQ(g.View->FooterSummaries().size(), 1u);
    EXPECT_EQ(g.View->FooterSummaries()[0].FieldName, "name");
    // The table from makePeople is expected to give the count "5".
    EXPECT_EQ(g.View->SummaryText(g.View->FooterSummaries()[0]), "5");

    // Index 0 becomes a Sum on age and a Max on score is appended. After the call index 0 is a
    // Count on id, score stays at index 1, and the size stays 2.
    g.View->FooterSummaries()[0] = {"age", TkzSummaryKind::Sum, "%1"};
    g.View->FooterSummaries().push_back({"score", TkzSummaryKind::Max, "%1"});
    TCommon::AddFooterCountForGrid(g.View, "id");
    ASSERT_EQ(g.View->FooterSummaries().size(), 2u);
    EXPECT_EQ(g.View->FooterSummaries()[0].FieldName, "id");
    EXPECT_EQ(g.View->FooterSummaries()[0].Kind, TkzSummaryKind::Count);
    EXPECT_EQ(g.View->FooterSummaries()[1].FieldName, "score");
}

TEST(TCommonGrid, ClearAndCreateHidesUnderscoreFields)
{
    // The column lookups below show that this spec yields the fields id, _intern and name.
    auto t = zt::test::makeTable("i_id;s20__intern;s20_name", {{1, "x", "Anna"}});
    zt::test::BoundGrid g(t.get());
    g.View->ClearColumns();
    // One column is rebuilt per field, three in all, and only the field that starts with an
    // underscore is hidden.
    TCommon::GridClearAndCreateAllItems(g.View);
    ASSERT_EQ(g.View->ColumnCount(), 3);
    EXPECT_TRUE(g.View->ColumnByFieldName("id")->Visible());
    EXPECT_FALSE(g.View->ColumnByFieldName("_intern")->Visible());
    EXPECT_TRUE(g.View->ColumnByFieldName("name")->Visible());
}

TEST(TCommonGrid, LayoutStrRestoresWidthAndVisibility)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    // An entry may carry only some keys, as city does, and an entry for a field the grid lacks,
    // nix, must not break the call.
    TCommon::GridRestoreColumnLayoutFromStr(
        g.View, R"({"name":{"caption":"name","visible":true,"width":155,"index":1},"city":{"visible":false},"nix":{}})");
    EXPECT_EQ(g.View->ColumnByFieldName("name")->Width(), 155);
    EXPECT_FALSE(g.View->ColumnByFieldName("city")->Visible());
}

TEST(TCommonGrid, FilterStrRoundTripBlankAndGarbage)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    TkzGridFilter f;
    // The filter city = Bonn leaves two rows, and the restored grid must show the same two.
    f.SetCondition({"city", "=", "Bonn"});
    g.View->SetFilter(f);
    const QString lStr = TCommon::GridSaveFilterToStr(g.View);
    EXPECT_FALSE(lStr.trimmed().isEmpty());
    EXPECT_FALSE(lStr.contains('{')); // Base64, not the JSON itself

    // A second grid on the same table starts unfiltered, so its two rows can only come from the
    // saved string.
    zt::test::BoundGrid h(t.get());
    TCommon::GridRestoreFilterFromStr(h.View, lStr);
    EXPECT_EQ(h.View->RowCount(), 2);
    // Blanks change nothing; unreadable texts are ignored.
    for (const QString &s : {QString("   \t "), QString("not base64 at all!"), QString("e30="), QString("AAECAw==")}) {
        TCommon::GridRestoreFilterFromStr(h.View, s);
        EXPECT_EQ(h.View->RowCount(), 2) << qPrintable(s);
    }
}

TEST(TCommonGrid, ExportDialogStartsInProgramFolderAndCancelWritesNothing)
{
    auto t = zt::test::makePeople();
    zt::test::BoundGrid g(t.get());
    QTemporaryDir d;
    // The export dialog is expected to open in this program folder.
    zentrive::zentriveSetProgramFolderForTests(d.path());
    QString lStartDir;
    // Answers the dialog once it is up (polling, so a slow start does not leave it open).
    auto answer = [&](bool mAccept, const QString &mFile) {
        auto *lTimer = new QTimer;
        lTimer->setInterval(20);
        // lTimer is captured by value because the local pointer is gone once answer returns, while
        // lStartDir lives in the test.
        QObject::connect(lTimer, &QTimer::timeout, [&, lTimer, mAccept, mFile] {
            QFileDialog *dlg = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<QFileDialog *>(w); f && f->isVisible())
                    dlg = f;
            if (!dlg)
                return;
            lTimer->stop();
            // The timer stops and deletes itself once it finds the dialog, so each answer serves
            // exactly one dialog.
            lTimer->deleteLater();
            lStartDir = dlg->directory().absolutePath();
            if (!mAccept) {
                dlg->reject();
                return;
            }
            // The name field keeps its text while it has the focus: type into it.
            if (auto *e = dlg->findChild<QLineEdit *>("fileNameEdit"))
                e->setText(mFile);
            QMetaObject::invokeMethod(dlg, "accept");
        });
        lTimer->start();
    };
    answer(false, QString());
    TCommon::ExportGridToExcel(g.View);
    // Canonical paths are compared because the temporary path and the dialog's path may differ by
    // symlinks.
    EXPECT_EQ(QDir(lStartDir).canonicalPath(), QDir(d.path()).canonicalPath());
    // Cancelling must leave the folder without any file.
    EXPECT_TRUE(QDir(d.path()).entryList(QDir::Files).isEmpty());

    answer(true, d.filePath("export.xlsx"));
    TCommon::ExportGridToExcel(g.View);
    EXPECT_TRUE(QFile::exists(d.filePath("export.xlsx")));
    zentrive::zentriveSetProgramFolderForTests(QString());
}

TEST(TCommonGrid, LookAndFeelAndPropertySetter)
{
    QWidget lOwner;
    // The look-and-feel for a module's main window has both root offsets at 0.
    const auto l = TCommon::LookAndFeelForModuleMain(&lOwner);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->FRootOffsetHorz, 0);
    EXPECT_EQ(l->FRootOffsetVert, 0);

    TkzGridView v;
    TCommon::SetPropertyValue(&v, "EmptyText", QString("Keine Daten vorhanden"));
    EXPECT_EQ(v.EmptyText(), "Keine Daten vorhanden");
    TCommon::SetPropertyValue(&v, "FooterVisible", true);
    EXPECT_TRUE(v.FooterVisible());
    // An unknown name must not create a dynamic property on the object.
    TCommon::SetPropertyValue(&v, "NoSuchProperty", 5);
    EXPECT_FALSE(v.property("NoSuchProperty").isValid());
    EXPECT_TRUE(v.dynamicPropertyNames().isEmpty());
}
