/*
 * Builds paperforge's two-grid form and keeps it in step: LoadDocuments reads the areas into
 * FDocTypesDS and all active documents into FDocsDS, and a click or activation on an area reloads
 * the right grid with only that area's documents. The area in use is whatever record FDocTypesDS's
 * cursor stands on; CurTypeID reads it for both the reload and the context menu's page link. Each
 * grid's model is detached before its dataset is replaced, here and in the destructor.
 */
#include "modules/campus/paperforge/configform.h"

#include "modules/campus/frame/campusdisplaymodel.h"
#include "modules/campus/frame/campuspane.h"

#include "framework/helpers/tcommon.h"
#include "framework/p7/p7url.h"

#include "Common/data/kzdataset.h"
#include "Common/grid/kzgridview.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

namespace paperforge {

namespace {
// Named campus queries, opened through OpenCampusSqlBound with their # parameters filled in.
const QString cAreas = QStringLiteral("p7_print_paperforge_2");
const QString cDocs = QStringLiteral("p7_print_paperforge_1");
const QString cAreaDocs = QStringLiteral("p7_print_paperforge_3");

// Display value -> text, searched from the top: entries with value 0 after the first are never shown.
const struct
{
    int value;
    const char *text;
} cTypeNames[] = {
    {1, "Profil"},  {0, "Abgabe"},      {2, "Buchung"},     {0, "Dozentenvertrag"}, {9, "Fachbeschreibung"},
    {0, "Gebäude"}, {0, "Kohorte"},     {5, "Kurs"},        {0, "Kursticket"},      {6, "Lehrauftrag"},
    {0, "Notenblatt"}, {7, "Prüfung"},  {0, "Rechnung"},    {0, "Termin"},          {3, "Zeugnis"},
};

// Builds a captioned grid pane and hands back its caption label and grid through the reference
// arguments; the last column stretches to fill the width.
QWidget *gridPane(QWidget *mParent, QLabel *&mCaption, kz::TkzGridView *&mGrid, const QString &mName,
                  const QString &mCaptionText)
{
    QWidget *lPane = zentrive::campus::CaptionedGridPane(mParent, mCaption, mGrid, mName, mCaptionText);
    mGrid->Tree()->header()->setStretchLastSection(true);
    return lPane;
}

struct TColumn
{
    const char *field;
    const char *caption;
    bool visible;
};

// Columns are created in the given order first, then captioned and shown or hidden; a field the
// model lacks gets no column and is skipped. Captions are read as UTF-8 so umlauts survive.
void layColumns(kz::TkzGridView *mGrid, std::initializer_list<TColumn> mColumns)
{
    QStringList lFields;
    for (const TColumn &c : mColumns)
        lFields << QString::fromLatin1(c.field);
    mGrid->CreateColumns(lFields);
    for (const TColumn &c : mColumns)
        if (kz::TkzGridColumn *lColumn = mGrid->ColumnByFieldName(QString::fromLatin1(c.field))) {
            lColumn->SetCaption(QString::fromUtf8(c.caption));
            lColumn->SetVisible(c.visible);
        }
}
} // namespace

// A value that converts to an integer is looked up in cTypeNames, so both 5 and the text "5" give
// "Kurs", and 4, which has no entry, gives "4"; a value that does not convert is returned as its
// own text.
QString TypeName(const QVariant &mType)
{
    bool lOk = false;
    const qint64 lValue = mType.toLongLong(&lOk);
    if (!lOk)
        return mType.toString();
    for (const auto &t : cTypeNames)
        if (t.value == lValue)
            return QString::fromUtf8(t.text);
    return QString::number(lValue);
}

TformConfigForm::TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformCampusP7(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));
    auto *lSplitter = new QSplitter(Qt::Horizontal, this);
    lSplitter->setObjectName(QStringLiteral("Splitter1"));
    // Areas on the left, documents on the right; the stretch factors 1 and 3 match the starting
    // sizes 300 and 900, so resizing keeps the one-to-three split.
    lSplitter->addWidget(gridPane(lSplitter, LabelAreas, cxGrid1, QStringLiteral("cxGrid1"), QStringLiteral("Bereiche")));
    lSplitter->addWidget(gridPane(lSplitter, LabelDocs, cxGrid2, QStringLiteral("cxGrid2"), QStringLiteral("Dokumente")));
    lSplitter->setChildrenCollapsible(false);
    lSplitter->setStretchFactor(0, 1);
    lSplitter->setStretchFactor(1, 3);
    lSplitter->setSizes({300, 900});
    LabelAreas->setObjectName(QStringLiteral("LabelAreas"));
    LabelDocs->setObjectName(QStringLiteral("LabelDocs"));
    ContentLayout->addWidget(lSplitter, 1);
    cxGrid1->SetEmptyText(QStringLiteral("Keine Bereiche"));
    cxGrid2->SetEmptyText(QStringLiteral("Keine Dokumente"));
    // Both signals lead to the same reload, so a mouse click and a keyboard activation on an area
    // act alike.
    connect(cxGrid1->Tree(), &QAbstractItemView::clicked, this, &TformConfigForm::cxGrid1CellClick);
    connect(cxGrid1->Tree(), &QAbstractItemView::activated, this, &TformConfigForm::cxGrid1CellClick);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    bbOpenInP7 = PopupMenu2->addAction(QStringLiteral("Öffnen in P7"));
    bbOpenInP7->setObjectName(QStringLiteral("bbOpenInP7"));
    connect(bbOpenInP7, &QAction::triggered, this, &TformConfigForm::bbOpenInP7Click);
    // The context menu belongs to the areas grid only, and its one action opens the current area's
    // page.
    cxGrid1->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1->Tree(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &lPos) { PopupMenu2->popup(cxGrid1->Tree()->viewport()->mapToGlobal(lPos)); });
}

TformConfigForm::~TformConfigForm()
{
    // The models go while the form still holds the datasets.
    cxGrid1->SetSourceModel(nullptr);
    cxGrid2->SetSourceModel(nullptr);
}

// The areas grid is emptied before FDocTypesDS is replaced, so its old model never outlives its
// dataset; bindDocs does the same for the documents grid.
void TformConfigForm::LoadDocuments()
{
    cxGrid1->SetSourceModel(nullptr);
    FDocTypesDS = OpenCampusSqlBound(cAreas, {{QStringLiteral("#active#"), QStringLiteral("")}}); // empty, not Null
    bindAreas();
    // After a load the right grid shows every active document, not only those of the first area.
    bindDocs(OpenCampusSqlBound(cDocs, {{QStringLiteral("#active#"), 1}}));
}

int TformConfigForm::CurTypeID() const
{
    // Zero stands for no area, both with no dataset and with no rows.
    if (!FDocTypesDS || FDocTypesDS->RecordCount() == 0)
        return 0;
    return int(FDocTypesDS->AsI(QStringLiteral("typeid")));
}

void TformConfigForm::bindAreas()
{
    if (!FDocTypesDS)
        return;
    // The model is installed before layColumns, which needs the model's fields to create columns.
    cxGrid1->SetSourceModel(new kz::TkzDatasetModel(FDocTypesDS), true);
    layColumns(cxGrid1, {{"typeid", "typeid", false}, {"typestr", "", true}, {"anzahl", "", true}});
    cxGrid1->BestFitColumns();
    // The cursor goes back to the first area after binding, so CurTypeID names that area until
    // something moves the cursor.
    FDocTypesDS->First();
}

void TformConfigForm::bindDocs(const kz::IkzDatasetPtr &mDS)
{
    // The old model goes before its dataset, so it never holds the last reference.
    cxGrid2->SetSourceModel(nullptr);
    FDocsDS = mDS;
    if (!FDocsDS)
        return;
    auto *lModel = new zentrive::campus::TCampusDisplayModel(FDocsDS);
    // Only the displayed value changes: the type shows as its name, and grouping on "type" groups
    // by what the model returns for it.
    lModel->SetFieldMap(QStringLiteral("type"), [](const QVariant &v) { return QVariant(TypeName(v)); });
    for (const char *lFlag : {"has_community", "active", "is_application_enabled"})
        lModel->SetFieldMap(QString::fromLatin1(lFlag), [](const QVariant &v) {
            // A null flag stays empty instead of showing as "nein".
            if (v.isNull())
                return QVariant();
            return QVariant(v.toBool() ? QStringLiteral("ja") : QStringLiteral("nein"));
        });
    const QIcon lProfile = ImageList.value(zentrive::imgFeature);
    // The icon is chosen by the type's name, so every type value that maps to "Profil" gets it.
    lModel->SetFieldIcon(QStringLiteral("type"), [lProfile](const QVariant &v) {
        return TypeName(v) == QLatin1String("Profil") ? lProfile : QIcon();
    });
    cxGrid2->SetSourceModel(lModel, true);
    layColumns(cxGrid2, {{"id", "Id", false},
                         {"label", "Titel", true},
                         {"has_community", "Community", true},
                         {"deleted", "deleted", false},
                         {"last_change", "", true},
                         {"type", "Typ", false},
                         {"active", "aktiv", true},
                         {"is_application_enabled", "Bewerbung", true}});
    // The type column is hidden but still groups the rows; the footer counts documents under the
    // title column.
    cxGrid2->SetGroupFields({QStringLiteral("type")});
    zentrive::TCommon::AddFooterCountForGrid(cxGrid2, QStringLiteral("label"));
    cxGrid2->Tree()->expandAll();
    cxGrid2->BestFitColumns();
}

void TformConfigForm::cxGrid1CellClick()
{
    const int lTypeID = CurTypeID();
    // The documents are replaced by the active ones of the current area; with no area the query is
    // run with typeid 0.
    bindDocs(OpenCampusSqlBound(cAreaDocs, {{QStringLiteral("#active#"), 1}, {QStringLiteral("#typeid#"), lTypeID}}));
}

void TformConfigForm::bbOpenInP7Click()
{
    // With no area the page is opened for typeid 0.
    zentrive::p7Url(CampusWebRoot())->PageDocumentTypes(CurTypeID())->Open();
}

} // namespace paperforge
