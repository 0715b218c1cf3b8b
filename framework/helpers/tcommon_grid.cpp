// TCommon: grid, filter, layout, export and look-and-feel helpers.
#include "framework/helpers/tcommon.h"

#include "Common/base/kzexception.h"
#include "Common/encode/kzencode.h"
#include "Common/grid/kzgrid.h"
#include "Common/grid/kzgridview.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzmessagebox.h"
#include "framework/ssh/zentriveprogramfolder.h"

#include <QFileDialog>
#include <QMessageBox>

namespace zentrive {

void TCommon::AddFooterCountForGrid(kz::TkzGridView *mView, const QString &mFieldname)
{
    if (!mView)
        return;
    mView->SetFooterVisible(true);
    // lItems is a reference to the view's own summary list, so the edits below change the footer
    // in place; FooterChanged is called only after both fields are set.
    auto &lItems = mView->FooterSummaries();
    // An empty list gets one default item first, so front() always has an element; an existing
    // first item is overwritten and any further items stay as they are.
    if (lItems.empty())
        lItems.push_back({});
    lItems.front().FieldName = mFieldname;
    lItems.front().Kind = kz::TkzSummaryKind::Count;
    mView->FooterChanged();
}

void TCommon::GridClearAndCreateAllItems(kz::TkzGridView *mView)
{
    if (!mView)
        return;
    mView->ClearColumns();
    mView->CreateAllColumns();
    for (int i = 0; i < mView->ColumnCount(); ++i) {
        kz::TkzGridColumn *c = mView->Column(i);
        // Fields whose names start with "_" (for example "_id") keep their column but are hidden,
        // while "Name" stays visible.
        if (c->FieldName().startsWith(QLatin1Char('_')))
            c->SetVisible(false);
    }
    mView->BestFitColumns();
}

void TCommon::GridRestoreColumnLayoutFromStr(kz::TkzGridView *mTableView, const QString &mStr)
{
    if (mTableView)
        kz::kzGrid(mTableView)->RestoreColumnLayoutFromJsonStr(mStr);
}

QString TCommon::GridSaveFilterToStr(kz::TkzGridView *mTableView)
{
    if (!mTableView)
        return QString();
    // Filter to JSON text, then to UTF-8 bytes, then to Base64; GridRestoreFilterFromStr undoes
    // these steps in reverse.
    return kz::TkzEncode::BytesToBase64(mTableView->Filter().ToJson().toUtf8());
}

void TCommon::GridRestoreFilterFromStr(kz::TkzGridView *mTableView, const QString &mFilterStr)
{
    const QString lText = mFilterStr.trimmed();
    if (!mTableView || lText.isEmpty())
        return;
    // toLatin1 turns characters outside Latin-1 into "?", which is not in the alphabet below, so
    // such text is refused as well.
    const QByteArray lRaw = lText.toLatin1();
    // Only Base64 characters (line breaks of the MIME form allowed): anything else is no filter of ours.
    static const QByteArray lAlphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n");
    for (char ch : lRaw)
        if (!lAlphabet.contains(ch)) {
            kz::TkzLog::SendWarning(QStringLiteral("Gespeicherter Filter ignoriert: kein Base64-Text"));
            return;
        }
    // A failure raised as EkzException while decoding or parsing is logged as a warning; SetFilter
    // is then never reached, and the view keeps its current filter.
    try {
        const QByteArray lJson = kz::TkzEncode::Base64ToBytes(lRaw);
        mTableView->SetFilter(kz::TkzGridFilter::FromJson(QString::fromUtf8(lJson)));
    } catch (const kz::EkzException &e) {
        kz::TkzLog::SendWarning(QStringLiteral("Gespeicherter Filter ignoriert: %1").arg(e.message()));
    }
}

void TCommon::ExportGridToExcel(kz::TkzGridView *mGrid)
{
    if (!mGrid)
        return;
    QFileDialog lDialog(mGrid, QStringLiteral("Exportieren nach Excel"), zentriveProgramFolder(),
                        QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
    lDialog.setAcceptMode(QFileDialog::AcceptSave);
    lDialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (lDialog.exec() != QDialog::Accepted || lDialog.selectedFiles().isEmpty())
        return;
    const QString lFile = lDialog.selectedFiles().constFirst();
    // Export errors go both to the log and to a warning box over the grid.
    try {
        kz::kzGrid(mGrid)->ExportToExcel(lFile);
    } catch (const kz::EkzException &e) {
        kz::TkzLog::SendError(e.message());
        kz::kzMessageBox(mGrid, QMessageBox::Warning, QStringLiteral("Export"), e.message());
    }
}

TzentriveLookAndFeelPtr TCommon::LookAndFeelForModuleMain(QObject *AOwner)
{
    Q_UNUSED(AOwner); // shared ownership: the form keeps the pointer as long as it needs it
    // Each call makes a new object, so no two forms share one; only the two root offsets are set
    // here.
    auto lLook = std::make_shared<TzentriveLookAndFeel>();
    lLook->FRootOffsetHorz = 0;
    lLook->FRootOffsetVert = 0;
    return lLook;
}

} // namespace zentrive
