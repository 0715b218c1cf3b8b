// gridshipper's form: output folder and options on the left, the ticked tables of the Pq7
// database on the right; the export runs in a worker thread while the controls are disabled.
#pragma once

#include "modules/campus/frame/campusmodule.h"
#include "modules/campus/gridshipper/exportrun.h"
#include "modules/campus/gridshipper/methods.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QThreadPool>
#include <atomic>
#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kz {
class TkzGridView;
class IkzJson;
using IkzJsonPtr = std::shared_ptr<IkzJson>;
} // namespace kz

namespace gridshipper {

// The export folder below the user's data folder.
QString DefaultExportFolder();

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
    Q_PROPERTY(bool Running READ Running)
    // When valid, used as the export's start time instead of the clock.
    Q_PROPERTY(QDateTime FixedStart MEMBER FFixedStart)
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    // Cancels a running export and waits for it.
    ~TformConfigForm() override;

    // Binds the grid to the table list (none: empty grid) with captions and the footer.
    void AssignNewDataset(const kz::IkzDatasetPtr &mDataset);
    // "Unkomprimierte Dateien löschen" only while one of the zip boxes is ticked.
    void EnableCheckBox3();
    // Names of the ticked rows, in grid order.
    QStringList TickedTables() const;
    void WriteConfig(const kz::IkzJsonPtr &mConfig) const;
    void ReadConfig(const kz::IkzJsonPtr &mConfig);
    TExportOptions Options() const;
    bool Running() const { return FRunning; }
    Q_INVOKABLE QString FooterText() const;

    QLineEdit *edOutputFolder = nullptr;
    QToolButton *btnOutputFolder = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCancel = nullptr;
    QToolButton *btnExpertOptions = nullptr;
    QPushButton *btnRefreshFromP7 = nullptr;
    QProgressBar *pbStatus = nullptr;
    QCheckBox *cbZipFiles = nullptr;
    QCheckBox *cbZipInOneFile = nullptr;
    QCheckBox *cbRemoveUnzippedFiles = nullptr;
    QCheckBox *cbAddTimestamp = nullptr;
    kz::TkzGridView *cxGrid1 = nullptr;

Q_SIGNALS:
    void ExportFinished();

public Q_SLOTS:
    void btnExportClick();
    void btnCancelClick();
    void btnOutputFolderClick();
    void btnRefreshFromP7Click();
    void cbZipFilesClick();
    void cbZipInOneFileClick();

private:
    struct TOutcome
    {
        TExportResult Result;
        QString Error;
        bool Cancelled = false;
    };
    QString resolveFolder();
    void setRunning(bool mRunning);
    void showStep(const QString &mTable, int mPosition);
    void showRows(qint64 mRows);
    void exportDone();
    void updateFooter();

    TzentriveModuleMethods FMethods;
    kz::IkzDatasetPtr FDataset;
    QDateTime FFixedStart;
    bool FRunning = false;
    std::shared_ptr<std::atomic_bool> FCancel;
    // The export's own workers: the destructor waits until their threads have let go of the
    // task, whose code lives in this library.
    QThreadPool FPool;
    QFutureWatcher<TOutcome> FWatcher;
    QStringList FRunTables;
    QString FRunFolder;
    QString FStepTable;
    int FStepIndex = 0;
};

} // namespace gridshipper
