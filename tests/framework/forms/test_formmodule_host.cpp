// A module form on TformModuleP7 embedded in the host's main window. With ZT_SHOT_DIR set
// the window is saved as <ZT_SHOT_DIR>/modbase-formmodulep7.png.
#include "tests/support/hostfixture.h"

#include "framework/forms/formmodulebase.h"
#include "host/tmain.h"

#include "Common/path/kzpath.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zt::test;

TEST(FormModuleHost, P7FormIsEmbeddedInTheHost)
{
    THostFixture lFixture;
    // The fixture folder becomes the program folder so the host finds the library installed there.
    kz::TkzPath::SetProgramDirForTests(lFixture.Folder());
    lFixture.InstallLibrary(QStringLiteral("test_forms_p7frame"));
    // The ID, file name and caption match the descriptor of TzentriveModuleMain in p7frame.cpp.
    lFixture.AddModule(4801, QStringLiteral("test_forms_p7frame"), 1, 1, QStringLiteral("Test: Formularbasis P7"));
    zentrive::host::TformMain &lMain = lFixture.Main();
    lMain.resize(1280, 760);
    lMain.ActivateModule(4801);
    zentrive::IzentriveModulePtr lModule = lMain.ModuleList().value(4801);
    ASSERT_NE(lModule, nullptr);
    QWidget *lForm = lModule->ConfigForm();
    ASSERT_NE(lForm, nullptr);
    // The form's top-level window is the main window, so the host has reparented it.
    EXPECT_EQ(lForm->window(), &lMain);
    EXPECT_NE(lForm->findChild<QToolButton *>(QStringLiteral("RzToolButtonMain1")), nullptr);
    EXPECT_EQ(lForm->findChild<QToolBar *>(QStringLiteral("toolbar1"))->actions().size(), 3);
    EXPECT_EQ(lForm->findChild<QStatusBar *>(QStringLiteral("StatusBar1"))->currentMessage(),
              QStringLiteral("Modul: test_forms_p7frame"));

    const QByteArray lShots = qgetenv("ZT_SHOT_DIR");
    if (!lShots.isEmpty()) {
        lMain.show();
        // Events are processed a fixed 20 times so layout and painting settle before the grab.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(lMain.grab().save(QString::fromLocal8Bit(lShots) + "/modbase-formmodulep7.png"));
    }
    // The host releases a module only when nobody else holds it.
    lForm = nullptr;
    // lModule is moved into lHeld and reset, so no shared pointer from this test is left when
    // FreeModuleByID runs.
    zentrive::IzentriveModulePtr lHeld = std::move(lModule);
    lHeld.reset();
    zentrive::host::TMain::FreeModuleByID(lMain, 4801);
    EXPECT_FALSE(lMain.ModuleList().contains(4801));
    // Restores the program folder for the tests that follow.
    kz::TkzPath::SetProgramDirForTests(QString());
}
