// The module form bases: frame, host look-and-feel, and the documentation button.
#include "framework/base/zentrivemodulebase.h"
#include "framework/forms/formmodulebase.h"

#include "Common/path/kzpath.h"
#include "Common/system/kzopener.h"

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {
// A minimal P7 module. Its only descriptor field is the file name, which the form turns into the
// documentation address.
class TTestModule : public TzentriveModuleP7
{
public:
    explicit TTestModule(const QString &mName)
    {
        FInfo.FFilename = mName;
    }
    void RefreshData() override {}
};

// A module on the non-P7 base, used to check that TformModule takes the host look-and-feel the
// same way.
class TTestAdminModule : public TzentriveModuleBase
{
public:
    void RefreshData() override {}
};

class TTestAdminForm : public TformModule
{
public:
    explicit TTestAdminForm(IzentriveModule *mModule) : TformModule(mModule) { FormCreate(); }
};

class FormModuleTest : public ::testing::Test
{
protected:
    // Each test gets its own empty program folder, so Zentrive.ini exists only when a test writes
    // it.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        kz::TkzPath::SetProgramDirForTests(FDir.path());
    }
    // Resets the program folder so that later tests do not read from the removed temporary folder.
    void TearDown() override { kz::TkzPath::SetProgramDirForTests(QString()); }
    void writeIni(const QByteArray &mText)
    {
        // Zentrive.ini in the program folder is where the help button reads DocumentationRoot
        // from.
        QFile f(FDir.path() + "/Zentrive.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mText);
    }
    QTemporaryDir FDir;
};
} // namespace

TEST_F(FormModuleTest, DocumentationUrl)
{
    // Each underscore of the module file name becomes a colon after "module:", so
    // group_category_module gives id=module:group:category:module.
    EXPECT_EQ(TformModuleP7::DocumentationUrl(QStringLiteral("https://doku.example.org"),
                                              QStringLiteral("group_category_module")),
              QStringLiteral("https://doku.example.org/doku.php?id=module:group:category:module"));
    // A root with a trailing slash still gives a single slash before doku.php.
    EXPECT_EQ(TformModuleP7::DocumentationUrl(QStringLiteral("https://doku.example.org/"),
                                              QStringLiteral("p7_post_consentmail")),
              QStringLiteral("https://doku.example.org/doku.php?id=module:p7:post:consentmail"));
}

TEST_F(FormModuleTest, HelpButtonOpensTheConfiguredRoot)
{
    // DocumentationRoot in the [Settings] section replaces the default root.
    writeIni("[Settings]\nDocumentationRoot=https://wiki.example.net\n");
    TTestModule m(QStringLiteral("group_category_module"));
    TformModuleP7 lForm(&m);
    // lRecorder collects the addresses that the click hands to the opener, and exactly one is
    // expected.
    kz::TkzOpenerRecorder lRecorder;
    lForm.RzToolButtonMain1->click();
    ASSERT_EQ(lRecorder.Urls().size(), 1);
    EXPECT_EQ(lRecorder.Urls().first().toString(),
              QStringLiteral("https://wiki.example.net/doku.php?id=module:group:category:module"));
}

TEST_F(FormModuleTest, HelpButtonUsesTheDefaultRoot)
{
    TTestModule m(QStringLiteral("group_category_module"));
    TformModuleP7 lForm(&m);
    kz::TkzOpenerRecorder lRecorder;
    lForm.RzToolButtonMain1->click();
    ASSERT_EQ(lRecorder.Urls().size(), 1);
    EXPECT_EQ(lRecorder.Urls().first().toString(),
              QStringLiteral("https://doku.example.org/doku.php?id=module:group:category:module"));
}

TEST_F(FormModuleTest, HelpButtonOpensOnlyWebAddresses)
{
    // Roots with the file, javascript and ftp schemes must each be refused, with no address
    // recorded.
    for (const char *lRoot : {"file:///etc/passwd#", "javascript:alert(1)//", "ftp://doku.example.org"}) {
        SCOPED_TRACE(lRoot);
        writeIni(QByteArray("[Settings]\nDocumentationRoot=") + lRoot + "\n");
        TTestModule m(QStringLiteral("group_category_module"));
        TformModuleP7 lForm(&m);
        kz::TkzOpenerRecorder lRecorder;
        QStringList lMessages;
        // The sink catches the refusal text. It is reset to an empty function after the click so
        // that later tests use the normal output.
        kz::TkzOpener::SetMessageSink([&](const QString &mText) { lMessages << mText; });
        lForm.RzToolButtonMain1->click();
        kz::TkzOpener::SetMessageSink({});
        EXPECT_TRUE(lRecorder.Urls().isEmpty());
        // The refusal names the setting to correct, not the campus address.
        ASSERT_EQ(lMessages.size(), 1);
        EXPECT_TRUE(lMessages[0].startsWith(QStringLiteral("Die Dokumentation kann nicht geöffnet werden:")))
            << lMessages[0].toStdString();
        EXPECT_TRUE(lMessages[0].contains(QStringLiteral("(DocumentationRoot)"))) << lMessages[0].toStdString();
        EXPECT_FALSE(lMessages[0].contains(QStringLiteral("Campus"))) << lMessages[0].toStdString();
    }
}

TEST_F(FormModuleTest, FrameOfTheForm)
{
    TTestModule m(QStringLiteral("group_category_module"));
    TformModuleP7 lForm(&m);
    // A fresh form has a fixed size, font and image list, and an empty toolbar1 that modules fill
    // with their own actions.
    EXPECT_EQ(lForm.size(), QSize(862, 511));
    EXPECT_EQ(lForm.font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(lForm.font().pixelSize(), 12);
    EXPECT_EQ(lForm.ImageList.size(), 12);
    EXPECT_EQ(lForm.toolbar1->objectName(), QStringLiteral("toolbar1"));
    EXPECT_TRUE(lForm.toolbar1->actions().isEmpty());
    EXPECT_NE(lForm.findChild<QToolButton *>(QStringLiteral("RzToolButtonMain1")), nullptr);
    EXPECT_NE(lForm.findChild<QToolButton *>(QStringLiteral("RzToolButtonMain2")), nullptr);
    EXPECT_NE(lForm.findChild<QStatusBar *>(QStringLiteral("StatusBar1")), nullptr);
    // The form is created without a parent, and the host embeds it later.
    EXPECT_EQ(lForm.parent(), nullptr);
}

TEST_F(FormModuleTest, FormsTakeTheHostLookAndFeel)
{
    auto lLook = std::make_shared<TzentriveLookAndFeel>();
    // With both root offsets at 0, the margins of LayoutControl must come out as 0. This shows the
    // form takes them from Layout().FModuleBaseLayout.
    lLook->FRootOffsetHorz = 0;
    lLook->FRootOffsetVert = 0;
    TTestModule m(QStringLiteral("group_category_module"));
    m.Layout().FModuleBaseLayout = lLook;
    TformModuleP7 lForm(&m);
    EXPECT_EQ(lForm.LayoutControl->contentsMargins(), QMargins(0, 0, 0, 0));

    TTestAdminModule a;
    a.Layout().FModuleBaseLayout = lLook;
    TTestAdminForm lAdmin(&a);
    EXPECT_EQ(lAdmin.LayoutControl->contentsMargins(), QMargins(0, 0, 0, 0));
    // Module() hands back the module the form was constructed with.
    EXPECT_EQ(lAdmin.Module(), static_cast<IzentriveModule *>(&a));
}
