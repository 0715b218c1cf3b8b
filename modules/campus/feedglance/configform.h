// feedglance's form: the data sources of Pq7 on the left; for the chosen one its name, id and
// table, the number of records in its table (counted in the background) and a description
// kept in the host table ct_p7_datasources_overview.
#pragma once

#include "modules/campus/frame/campusmodule.h"

#include "framework/p7/zentrivemenu.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QList>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kz {
class TkzTreeListView;
}

namespace feedglance {

// The host table of the module.
extern const char *const cOverviewTable;

struct TRecordCount
{
    qint64 DsID = 0;
    bool Ok = false;
    qint64 Count = 0;
    QString Error;
};

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    ~TformConfigForm() override;

    // (Re)loads the list of data sources and focuses the first one.
    void LoadData();
    // The id of the current data source (0 without one).
    int CurDataSourceID() const;
    zentrive::TzmIntFunc GetDataSourceIDFunction();
    // Posts the description typed for the current data source (errors shown, never lost silently).
    void SaveDetail();
    // True while a record count runs (also the property "countsRunning", their number).
    bool CountRunning() const { return !FCounts.isEmpty(); }

    kz::IkzDatasetPtr FDetailDS;
    kz::IkzDatasetPtr FDS;
    zentrive::IzentriveMenuPtr FMenuP7DataSource;

    kz::TkzTreeListView *cxDBTreeList1 = nullptr;
    QLabel *FooterLabel = nullptr;
    QGroupBox *GroupDetail = nullptr;
    QLabel *LabelCaption = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edID = nullptr;
    QLineEdit *edTable = nullptr;
    QLineEdit *edRecCount = nullptr;
    QPlainTextEdit *mmDesc = nullptr;
    QMenu *PopupMenu1 = nullptr;

Q_SIGNALS:
    // A record count ended (also when it failed).
    void CountFinished(qint64 mDsID);

public Q_SLOTS:
    void cxDBTreeList1FocusedNodeChanged();

protected:
    void hideEvent(QHideEvent *mEvent) override;

private:
    bool ensureOverviewTable();
    void startCount(qint64 mDsID, const QString &mTable);
    void countArrived(QFutureWatcher<TRecordCount> *mWatcher);
    void bindDetail();
    void descChanged();
    qint64 FDetailID = -1;
    bool FBinding = false;
    QList<QFutureWatcher<TRecordCount> *> FCounts;
    // The counts' own workers: the destructor waits until their threads have let go of the
    // tasks, whose code lives in this library.
    QThreadPool FPool;
};

} // namespace feedglance
