/*
 * Edits which modules belong to which group: the groups grid drives two module grids, one listing
 * the active modules linked to the focused group and one listing the active modules not linked to
 * it. Showing the dialog reloads the groups from the host database and focuses the first group.
 * Each change of the current group row reloads both module grids, except while the groups
 * themselves are being loaded. A double-click in either module grid inserts or deletes a
 * modulegroups row for the focused group and then reloads both grids, so they show the table's
 * state rather than a local edit.
 */
#include "host/formmodulegroups.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "host/formmain.h"
#include "host/hostsql.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>

namespace zentrive::host {

namespace {

// Builds a read-only two-column grid (id, caption) with single whole-row selection; every grid of
// the dialog has this shape, so column 0 is read as the ID everywhere.
QTableWidget *newGrid(QWidget *mParent, const QString &mName)
{
    auto *lGrid = new QTableWidget(0, 2, mParent);
    lGrid->setObjectName(mName);
    lGrid->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("caption")});
    lGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    lGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    lGrid->verticalHeader()->setVisible(false);
    lGrid->horizontalHeader()->setStretchLastSection(true);
    return lGrid;
}

// Replaces the grid's rows with the query's rows, reading column 0 as int and column 1 as caption;
// an empty or exhausted query leaves the grid empty.
void fill(QTableWidget *mGrid, QSqlQuery &mQuery)
{
    mGrid->setRowCount(0);
    while (mQuery.next()) {
        const int lRow = mGrid->rowCount();
        mGrid->insertRow(lRow);
        auto *lID = new QTableWidgetItem();
        // The ID is stored as int display data rather than text, so the handlers can read it back
        // with toInt().
        lID->setData(Qt::DisplayRole, mQuery.value(0).toInt());
        mGrid->setItem(lRow, 0, lID);
        mGrid->setItem(lRow, 1, new QTableWidgetItem(mQuery.value(1).toString()));
    }
}


} // namespace

TformModuleGroups::TformModuleGroups(TformMain *mMain) : QDialog(mMain), FMain(mMain)
{
    setObjectName(QStringLiteral("formModuleGroups"));
    setWindowTitle(QStringLiteral("Modulgruppen bearbeiten"));
    resize(626, 449);
    auto *lBox = new QGridLayout(this);
    lBox->addWidget(new QLabel(QStringLiteral("Modulgruppen"), this), 0, 0);
    FGroups = newGrid(this, QStringLiteral("gridGroups"));
    lBox->addWidget(FGroups, 1, 0);
    lBox->addWidget(new QLabel(QStringLiteral("Enthaltene Module"), this), 2, 0);
    FInGroup = newGrid(this, QStringLiteral("gridInGroup"));
    lBox->addWidget(FInGroup, 3, 0);
    lBox->addWidget(new QLabel(QStringLiteral("Verfügbare Module"), this), 0, 1);
    FAvailable = newGrid(this, QStringLiteral("gridAvailable"));
    lBox->addWidget(FAvailable, 1, 1, 3, 1);
    auto *lButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(lButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(lButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lBox->addWidget(lButtons, 4, 0, 1, 2);

    // currentCellChanged also fires while fill() rebuilds the groups grid; FLoading suppresses
    // those intermediate reloads, and Reload() does one reload itself at the end.
    connect(FGroups, &QTableWidget::currentCellChanged, this, [this] {
        if (!FLoading)
            ReloadModules();
    });
    // Column 0 of the clicked row holds the module ID; a double-click on the available side adds
    // that module to the focused group.
    connect(FAvailable, &QTableWidget::cellDoubleClicked, this,
            [this](int mRow, int) { AddModule(FAvailable->item(mRow, 0)->data(Qt::DisplayRole).toInt()); });
    connect(FInGroup, &QTableWidget::cellDoubleClicked, this,
            [this](int mRow, int) { RemoveModule(FInGroup->item(mRow, 0)->data(Qt::DisplayRole).toInt()); });
}

void TformModuleGroups::showEvent(QShowEvent *mEvent)
{
    // Centres the dialog over the main window by shifting it by the difference of the two centre
    // points.
    if (FMain)
        move(FMain->geometry().center() - rect().center());
    // A failed load is reported through the main window and the dialog still opens, with whatever
    // the grids held.
    try {
        Reload();
    } catch (const std::exception &lError) {
        FMain->ShowError(QString::fromUtf8(lError.what()));
    }
    QDialog::showEvent(mEvent);
}

void TformModuleGroups::Reload()
{
    // FLoading is set only around fill(), so the row changes during the rebuild do not query for
    // half-filled grids.
    FLoading = true;
    QSqlQuery lGroups = HostSql(FMain->dbZentrive(), QStringLiteral("SELECT id, caption FROM groups"));
    fill(FGroups, lGroups);
    FLoading = false;
    // The first row is selected after FLoading is cleared, so the signal may already reload the
    // modules; the explicit call below also covers an empty group list, where the module grids are
    // filled for group ID 0.
    if (FGroups->rowCount() > 0)
        FGroups->setCurrentCell(0, 1);
    ReloadModules();
}

int TformModuleGroups::FocusedGroupID() const
{
    const int lRow = FGroups->currentRow();
    // Returns 0 when no group row is current; AddModule treats that as no group and writes
    // nothing.
    return lRow < 0 ? 0 : FGroups->item(lRow, 0)->data(Qt::DisplayRole).toInt();
}

void TformModuleGroups::ReloadModules()
{
    const int lGroup = FocusedGroupID();
    // One query serves both grids: the LEFT JOIN restricted to the focused group yields mg.id for
    // modules linked to it and NULL otherwise, so %1 set to NOT NULL gives the members and NULL
    // gives the rest; only modules with active = 1 appear on either side.
    const QString lSql = QStringLiteral("SELECT m.id, m.caption, mg.id FROM modules m LEFT JOIN modulegroups mg "
                                        "ON m.id = mg.moduleid AND mg.groupid = :groupid WHERE m.active = 1 AND mg.id IS %1");
    QSqlQuery lIn = HostSql(FMain->dbZentrive(), lSql.arg(QStringLiteral("NOT NULL")), {{QStringLiteral("groupid"), lGroup}});
    fill(FInGroup, lIn);
    QSqlQuery lOut = HostSql(FMain->dbZentrive(), lSql.arg(QStringLiteral("NULL")), {{QStringLiteral("groupid"), lGroup}});
    fill(FAvailable, lOut);
}

void TformModuleGroups::AddModule(int mModuleID)
{
    const int lGroup = FocusedGroupID();
    if (lGroup <= 0)
        return;
    try {
        HostSql(FMain->dbZentrive(), QStringLiteral("INSERT INTO modulegroups (groupid, moduleid) VALUES (:groupid, :moduleid)"),
            {{QStringLiteral("groupid"), lGroup}, {QStringLiteral("moduleid"), mModuleID}});
        // Reloading both grids moves the module from the available grid into the group grid as the
        // table now shows it; when the insert throws, the reload is skipped and the grids stay as
        // they were.
        ReloadModules();
    } catch (const std::exception &lError) {
        FMain->ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformModuleGroups::RemoveModule(int mModuleID)
{
    const int lGroup = FocusedGroupID();
    try {
        HostSql(FMain->dbZentrive(), QStringLiteral("DELETE FROM modulegroups WHERE groupid = :groupid AND moduleid = :moduleid"),
            {{QStringLiteral("groupid"), lGroup}, {QStringLiteral("moduleid"), mModuleID}});
        ReloadModules();
    } catch (const std::exception &lError) {
        FMain->ShowError(QString::fromUtf8(lError.what()));
    }
}

} // namespace zentrive::host
