// paperforge on the campus test database: the areas with their counts, the active documents
// grouped by type with every group expanded, an area click that filters, the type names, the
// Pq7 page of an area, and no campus connection.
#include "tests/Common/base/kzqtprint.h"
#include "tests/support/campustestbed.h"

#include "Common/grid/kzgridview.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace zt::test;
using zentrive::IzentriveModulePtr;

namespace {
// Stem under which the bed loads the module and against which Filename() and the .so size are
// checked.
const QString cModule = QStringLiteral("p7_print_paperforge");
const QString cRoot = QStringLiteral("https://campus.example.org");

// Handles to the module form and its two grids: cxGrid1 holds the areas, cxGrid2 the documents.
struct TForm
{
    QWidget *form = nullptr;
    kz::TkzGridView *areas = nullptr;
    kz::TkzGridView *docs = nullptr;
    QString message() const
    {
        // A missing or hidden label reads as no message.
        auto *l = form->findChild<QLabel *>(QStringLiteral("MessageLabel"));
        return l && !l->isHidden() ? l->text() : QString();
    }
    // Shown rows of the document grid: group rows as "[label]", data rows as their title.
    QStringList docRows() const
    {
        QStringList r;
        for (int i = 0; i < docs->RowCount(); ++i) {
            const QModelIndex x = docs->RowIndex(i);
            // Group rows come out like "[Typ: Zeugnis (3)]", data rows as their label.
            r << (docs->IsDataRow(x) ? docs->Value(x, QStringLiteral("label")).toString()
                                     : QStringLiteral("[%1]").arg(x.data().toString()));
        }
        return r;
    }
    // Each area as type name and count, for example "Profil 3".
    QStringList areaRows() const
    {
        QStringList r;
        for (int i = 0; i < areas->RowCount(); ++i) {
            const QModelIndex x = areas->RowIndex(i);
            r << QStringLiteral("%1 %2").arg(areas->Value(x, QStringLiteral("typestr")).toString(),
                                            areas->Value(x, QStringLiteral("anzahl")).toString());
        }
        return r;
    }
    // Clicks with a real mouse event at the centre of the area's column-1 cell; scrollTo first
    // brings the cell into the viewport so the click point lies on it.
    void clickArea(const QString &mName) const
    {
        for (int i = 0; i < areas->RowCount(); ++i)
            if (areas->Value(areas->RowIndex(i), QStringLiteral("typestr")).toString() == mName) {
                QTreeView *t = areas->Tree();
                const QModelIndex x = areas->RowIndex(i).siblingAtColumn(1);
                t->scrollTo(x);
                QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(x).center());
                return;
            }
        ADD_FAILURE() << "no area " << mName.toStdString();
    }
};

TForm formOf(const IzentriveModulePtr &mModule)
{
    TForm f;
    f.form = mModule->ConfigForm();
    if (!f.form)
        return f;
    // The form is sized and shown so the grids have laid-out cells that clickArea can hit.
    f.form->resize(1400, 900);
    f.form->show();
    f.areas = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid1"));
    f.docs = f.form->findChild<kz::TkzGridView *>(QStringLiteral("cxGrid2"));
    return f;
}

// Every document after a full load: nine type groups holding 13 documents, the footer's count; the
// type without a name shows its number 12 and comes first.
const QStringList cAllDocs{
    "[Typ: 12 (1)]",         "Sonstiges: Raumplan „O'Brien's Hall“",
    "[Typ: Abgabe (2)]",     "Eidesstattliche Erklärung", "Hausarbeit – Deckblatt",
    "[Typ: Buchung (1)]",    "Buchungsbestätigung",
    "[Typ: Fachbeschreibung (1)]", "Modulbeschreibung",
    "[Typ: Kurs (1)]",       "Kursübersicht",
    "[Typ: Lehrauftrag (1)]", "Lehrauftrag Honorar",
    "[Typ: Profil (2)]",     "Adressblatt für Ämter", "Studienbescheinigung",
    "[Typ: Prüfung (1)]",    "Prüfungsprotokoll",
    "[Typ: Zeugnis (3)]",    "Transcript of Records", "Zeugnis Bachelor", "Zeugnis Master"};

class PaperforgeTest : public TCampusDatabaseTest
{
};
} // namespace

TEST_F(PaperforgeTest, DescriptorAndActivation)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    EXPECT_EQ(m->Info().ID(), 2009);
    EXPECT_EQ(m->Info().CategoryID(), 115);
    EXPECT_EQ(m->Info().Caption(), QStringLiteral("P7: Dokumente"));
    EXPECT_EQ(m->Info().Filename(), cModule);
    EXPECT_EQ(m->Info().Filesize(), QFileInfo(lBed.Folder() + "/moduledir/" + cModule + ".so").size());
    EXPECT_EQ(m->Info().ActivePresets(), 0);
    int lViewChanges = 0;
    // Counts 1 per call from this module and 100 for any other sender.
    m->Events().FOnViewChange = [&](zentrive::IzentriveModule *s) { lViewChanges += s == m.get() ? 1 : 100; };
    // The form alone loads nothing: Init does.
    const TForm f = formOf(m);
    ASSERT_NE(f.docs, nullptr);
    EXPECT_EQ(f.docs->RowCount(), 0);
    m->Init();
    EXPECT_EQ(lViewChanges, 1);
    EXPECT_EQ(f.form->findChild<QLabel *>(QStringLiteral("LabelAreas"))->text(), QStringLiteral("Bereiche"));
    EXPECT_EQ(f.form->findChild<QLabel *>(QStringLiteral("LabelDocs"))->text(), QStringLiteral("Dokumente"));
    EXPECT_EQ(f.message(), QString());
    // A second Init keeps the same form.
    m->Init();
    EXPECT_EQ(m->ConfigForm(), f.form);
}

TEST_F(PaperforgeTest, ActiveDocumentsGroupedByTypeAllExpanded)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    // The areas count every template that is not deleted, the inactive one too.
    EXPECT_EQ(f.areaRows(), (QStringList{"Abgabe 2", "Buchung 1", "Fachbeschreibung 1", "Kurs 1", "Lehrauftrag 1",
                                         "Profil 3", "Prüfung 1", "Sonstiges 1", "Zeugnis 3"}));
    EXPECT_EQ(f.docs->GroupFields(), QStringList{"type"});
    // Profil counts 3 among the areas but only 2 here, the one place the two counts differ.
    EXPECT_EQ(f.docRows(), cAllDocs);
    ASSERT_FALSE(f.docs->FooterSummaries().empty());
    EXPECT_EQ(f.docs->SummaryText(f.docs->FooterSummaries().front()), QStringLiteral("13"));
    // The footer summary sits on the label field.
    EXPECT_EQ(f.docs->FooterSummaries().front().FieldName, QStringLiteral("label"));

    // Columns: captions as shown, the hidden ones hidden.
    QStringList lShown, lHidden;
    for (kz::TkzGridColumn *c : f.docs->ColumnsInViewOrder())
        (c->Visible() ? lShown : lHidden) << c->FieldName() + "=" + c->Caption();
    EXPECT_EQ(lShown, (QStringList{"label=Titel", "has_community=Community", "last_change=", "active=aktiv",
                                   "is_application_enabled=Bewerbung"}));
    EXPECT_EQ(lHidden, (QStringList{"id=Id", "deleted=deleted", "type=Typ"}));
    QStringList lAreaShown;
    for (kz::TkzGridColumn *c : f.areas->ColumnsInViewOrder())
        if (c->Visible())
            lAreaShown << c->FieldName() + "=" + c->Caption();
    EXPECT_EQ(lAreaShown, (QStringList{"typestr=", "anzahl="}));
}

TEST_F(PaperforgeTest, AnAreaClickFiltersUntilTheNextRefresh)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    // Clicking an area leaves only that type's group in the document grid.
    f.clickArea(QStringLiteral("Zeugnis"));
    EXPECT_EQ(f.docRows(), (QStringList{"[Typ: Zeugnis (3)]", "Transcript of Records", "Zeugnis Bachelor", "Zeugnis Master"}));
    f.clickArea(QStringLiteral("Profil"));
    EXPECT_EQ(f.docRows(), (QStringList{"[Typ: Profil (2)]", "Adressblatt für Ämter", "Studienbescheinigung"}));
    // The footer count follows the filter.
    EXPECT_EQ(f.docs->SummaryText(f.docs->FooterSummaries().front()), QStringLiteral("2"));
    // Type 0 shows "Abgabe" (the first entry with that value), one without a name its number.
    f.clickArea(QStringLiteral("Abgabe"));
    // One group row and two data rows.
    ASSERT_EQ(f.docs->RowCount(), 3);
    // Row 1 is the first document below the group row.
    EXPECT_EQ(f.docs->Value(f.docs->RowIndex(1), QStringLiteral("type")).toString(), QStringLiteral("Abgabe"));
    // Flags read as German words.
    EXPECT_EQ(f.docs->Value(f.docs->RowIndex(1), QStringLiteral("active")).toString(), QStringLiteral("ja"));
    EXPECT_EQ(f.docs->Value(f.docs->RowIndex(1), QStringLiteral("is_application_enabled")).toString(), QStringLiteral("ja"));
    EXPECT_EQ(f.docs->Value(f.docs->RowIndex(2), QStringLiteral("has_community")).toString(), QStringLiteral("nein"));
    f.clickArea(QStringLiteral("Sonstiges"));
    // The Sonstiges area shows documents whose type reads as the number 12.
    EXPECT_EQ(f.docs->Value(f.docs->RowIndex(1), QStringLiteral("type")).toString(), QStringLiteral("12"));
    // Only a new load shows all documents again.
    m->RefreshData();
    EXPECT_EQ(f.docRows(), cAllDocs);
    EXPECT_EQ(f.message(), QString());
}

TEST_F(PaperforgeTest, OpenInPq7ShowsTheTemplatesOfTheArea)
{
    TCampusTestBed lBed;
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    m->Init();
    f.clickArea(QStringLiteral("Zeugnis"));
    auto *lPopup = f.form->findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    ASSERT_NE(lPopup, nullptr);
    ASSERT_EQ(lPopup->actions().size(), 1);
    QAction *lOpen = lPopup->actions().first();
    EXPECT_EQ(lOpen->text(), QStringLiteral("Öffnen in P7"));
    kz::TkzOpenerRecorder lRecorder;
    lOpen->trigger();
    ASSERT_EQ(lRecorder.Urls().size(), 1);
    // After clicking Zeugnis the action opens the document list with type=3, wrapped in the same
    // home# form as the other campus links.
    EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded),
              QUrl(cRoot + "/home#" + cRoot + "/document_generator/list?type=3").toString(QUrl::FullyEncoded));
}

TEST_F(PaperforgeTest, WithoutCampusConnectionAMessage)
{
    TCampusTestBed lBed(false);
    const IzentriveModulePtr m = lBed.Load(cModule);
    const TForm f = formOf(m);
    ASSERT_NE(f.form, nullptr);
    // Init without a connection must not throw.
    EXPECT_NO_THROW(m->Init());
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Keine Verbindung zur Pq7-Datenbank")));
    EXPECT_EQ(f.areas->RowCount(), 0);
    EXPECT_EQ(f.docs->RowCount(), 0);
    kz::TkzOpenerRecorder lRecorder;
    f.form->findChild<QAction *>(QStringLiteral("bbOpenInP7"))->trigger(); // id 0: nothing to open
    // Calls the area click slot by name with no area rows; the document grid stays empty.
    QMetaObject::invokeMethod(f.form, "cxGrid1CellClick");
    EXPECT_EQ(f.docs->RowCount(), 0);
}
