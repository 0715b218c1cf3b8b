/*
 * Builds the template module's form: a bold caption showing the module's caption, above a
 * read-only grid of the categories dataset. The constructor lays out both widgets, then calls
 * FormCreate and LoadData, in that order. LoadData and the destructor both detach the grid from
 * its model, so the grid is never left on a model over a dataset that FDS no longer holds.
 */
#include "zentrive.module.configform.h"
#include "zentrive.module.methods.h"

#include "Common/grid/kzdatasetmodel.h"
#include "Common/grid/kzgridview.h"
#include "framework/helpers/tcommon.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zentrive_module {

TformConfigForm::TformConfigForm(zentrive::IzentriveModule *mModule) : TformModule(mModule)
{
    setObjectName(QStringLiteral("TformConfigForm"));
    // A null module gives an empty caption.
    LabelCaption = new QLabel(mModule ? mModule->Info().Caption() : QString(), this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    QFont lBold = LabelCaption->font();
    lBold.setBold(true);
    LabelCaption->setFont(lBold);
    cxGrid1 = new kz::TkzGridView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->Tree()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->SetEmptyText(QStringLiteral("Keine Daten"));
    ContentLayout->addWidget(LabelCaption);
    ContentLayout->addWidget(cxGrid1, 1);
    FormCreate();
    LoadData();
}

TformConfigForm::~TformConfigForm()
{
    cxGrid1->SetSourceModel(nullptr);
}

void TformConfigForm::LoadData()
{
    // The old model is dropped before FDS is reassigned, so the grid does not keep showing the
    // dataset being replaced.
    cxGrid1->SetSourceModel(nullptr);
    FDS = ModuleCategories(Module()->dbZentrive());
    cxGrid1->SetSourceModel(new kz::TkzDatasetModel(FDS), true);
    cxGrid1->CreateAllColumns();
    // The footer counts rows through the id column, which is one of the columns the categories
    // query returns.
    zentrive::TCommon::AddFooterCountForGrid(cxGrid1, QStringLiteral("id"));
    cxGrid1->BestFitColumns();
}

} // namespace zentrive_module
