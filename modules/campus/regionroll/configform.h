// regionroll's form: the list of addresses lacking district or state codes (check-box grid
// with the profile popup menu), the completion run with its progress bar and stop button,
// and the hidden municipality directory import.
#pragma once

#include "modules/campus/frame/campusmodule.h"

#include "framework/p7/zentrivemenu.h"

#include <QDate>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;

namespace kz {
class TkzGridView;
}
namespace kzweb {
class IkzRestClient;
}

namespace regionroll {

class TformConfigForm : public zentrive::campus::TformCampusP7
{
    Q_OBJECT
    Q_PROPERTY(QDate Today MEMBER Today)
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule);
    ~TformConfigForm() override;

    Q_INVOKABLE void LoadData();
    int CurProfileID() const;
    zentrive::TzmIntFunc GetProfileIDFunction();
    Q_INVOKABLE void CompleteAddress();
    std::shared_ptr<kzweb::IkzRestClient> GetRestClient();
    Q_INVOKABLE void LoadStatTable();
    // The day the import computes the archive name from (tests set it; invalid: today).
    QDate Today;
    bool Running() const { return FRunning; }

    bool bStopProcessing = false;
    kz::IkzDatasetPtr FAddressesDS;
    zentrive::IzentriveMenuPtr FMenuP7Profile;
    std::shared_ptr<kzweb::IkzRestClient> FRestClient;

    QLabel *LabelCaption = nullptr;
    kz::TkzGridView *cxGrid1 = nullptr;
    QAction *bbRefresh = nullptr;
    QAction *bbComplete = nullptr;
    QAction *bbStop = nullptr;
    QAction *bbLoadPLZ = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

private:
    // Shows a message box (or the test answerer) with the text.
    void Inform(const QString &mCaption, const QString &mText, bool mWarning);
    void SetRunning(bool mRunning);
    bool FRunning = false;
};

} // namespace regionroll
