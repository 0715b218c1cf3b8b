// Test module on TzentriveModuleP7 with a form on TformModuleP7: a few tool buttons, a text
// and the name of the Pq7 connection it found.
#include "framework/base/zentrivemodulebase.h"
#include "framework/forms/formmodulebase.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace p7frame {

class TformConfigForm : public zentrive::TformModuleP7
{
public:
    explicit TformConfigForm(zentrive::IzentriveModuleP7 *mModule) : TformModuleP7(mModule)
    {
        setObjectName(QStringLiteral("TformConfigForm"));
        // These three actions are the only ones this form adds, and the host test expects toolbar1
        // to hold exactly three.
        toolbar1->addAction(ImageList.value(zentrive::imgNew), QStringLiteral("Neu"));
        toolbar1->addAction(ImageList.value(zentrive::imgSave), QStringLiteral("Speichern"));
        toolbar1->addAction(ImageList.value(zentrive::imgDownload), QStringLiteral("Laden"));
        auto *lText = new QLabel(QStringLiteral("Testmodul auf der Formularbasis für Pq7-Module.\n"
                                                "Oben rechts: Eigenschaften und Dokumentation des Moduls."),
                                 this);
        lText->setObjectName(QStringLiteral("TextLabel"));
        lText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        // The stretch factor 1 lets the label take the free height of the content area under the
        // toolbar.
        ContentLayout->addWidget(lText, 1);
        // mModule may be null, and then the message reads just "Modul: ". The host test expects
        // the module's name here, which is "test_forms_p7frame".
        StatusBar1->showMessage(QStringLiteral("Modul: ") + (mModule ? mModule->ModuleName() : QString()));
    }
};

class TzentriveModuleMain : public zentrive::TzentriveModuleP7
{
public:
    TzentriveModuleMain()
    {
        // The host test registers and activates the module under ID 4801 and installs the library
        // under the FFilename name, so changing either breaks that test.
        FInfo.FID = 4801;
        FInfo.FCategoryID = 1;
        FInfo.FCaption = QStringLiteral("Test: Formularbasis P7");
        FInfo.FFilename = QStringLiteral("test_forms_p7frame");
        FInfo.FMainVersion = QStringLiteral("1.0");
        FInfo.FModuleVersion = QStringLiteral("1.0");
        FView.FShowDataPane = false;
    }
    void RefreshData() override {}

protected:
    QWidget *GetConfigForm() override
    {
        // The form is created on the first request and kept by the base, so later calls return the
        // same widget.
        if (!BaseConfigForm())
            SetBaseConfigForm(new TformConfigForm(this));
        return BaseConfigForm();
    }
};

} // namespace p7frame

ZENTRIVE_MODULE(p7frame::TzentriveModuleMain)
