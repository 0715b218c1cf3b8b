// Zentrive: the host program.
#include "Common/log/kzlog.h"
#include "Common/system/kzhugepages.h"
#include "Common/system/kzmessagebox.h"
#include "host/formmain.h"
#include "host/formmodulegroups.h"
#include "host/hostapplication.h"

#include <QMainWindow>
#include <QMessageBox>

int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    zentrive::host::TzentriveApplication lApp(argc, argv);
    std::unique_ptr<zentrive::host::TformMain> lMain;
    try {
        // A failure while building or initialising the main window is logged, shown in a message
        // box and ends the program with exit code 1, before the event loop starts.
        lMain = std::make_unique<zentrive::host::TformMain>();
        lMain->InitializeWindow();
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("Start"), lError);
        kz::kzMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("Zentrive"), QString::fromUtf8(lError.what()));
        return 1;
    }
    // Created at start and never shown.
    zentrive::host::TformMainTemplate lTemplate;
    // The module-group editor exists from the start, hidden.
    lMain->ModuleGroupsEditor();
    lMain->show();
    const int lResult = lApp.exec();
    // Resetting here destroys the main window while lTemplate and lApp still exist.
    lMain.reset();
    return lResult;
}
