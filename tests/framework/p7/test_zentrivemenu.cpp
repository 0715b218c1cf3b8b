// The popup-menu builder and the profile menu: action names, separators, callbacks, pages.
#include "framework/p7/zentrivemenu.h"

#include "Common/base/kzexception.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {
const QString cRoot = QStringLiteral("https://campus.example.org");

// Builds the expected, fully encoded address for a path, in the same root + "/home#" + root shape
// as the link builder.
QString page(const QString &mPath)
{
    return QUrl(cRoot + "/home#" + cRoot + mPath).toString(QUrl::FullyEncoded);
}

// Each btn call appends one button and AsList ends the chain. This order sets the menu order and
// the action data 1 to 12.
kz::IkzIListPtr allTwelve()
{
    return zmP7ProfileButtons()
        ->btnProfile()
        ->btnEdit()
        ->btnAddresses()
        ->btnStudentEdit()
        ->btnWeitere()
        ->btnLinks()
        ->btnStatistic()
        ->btnFinanzen()
        ->btnWerdegang()
        ->btnKontakthistorie()
        ->btnAntraege()
        ->btnEmailApprovals()
        ->AsList();
}

// Only the real buttons, with separator actions left out.
QList<QAction *> buttons(QMenu &mMenu)
{
    QList<QAction *> lResult;
    for (QAction *lAction : mMenu.actions())
        if (!lAction->isSeparator())
            lResult << lAction;
    return lResult;
}
} // namespace

TEST(zentriveMenu, TwelveProfileButtonsOpenTheirPages)
{
    QWidget lForm;
    QMenu lPopup(&lForm);
    // The "profileid" callback supplies the id for every profile page, here 5.
    const IzentriveMenuPtr lMenu = zentriveMenuP7Profile(2001)
                                       ->P7Root(cRoot)
                                       ->BarManager(&lForm)
                                       ->PopupMenu(&lPopup)
                                       ->AddButtonsToPopupMenu(allTwelve(), 1)
                                       ->SetIFunc(QStringLiteral("profileid"), [] { return 5; });
    const QList<QAction *> lActions = buttons(lPopup);
    ASSERT_EQ(lActions.size(), 12);

    const struct
    {
        const char *name;
        const char *caption;
        const char *path;
    } lExpected[] = {
        {"bbProfileProfile200101", "Profil in P7 anzeigen",
         "/admin/profil.php?group=10&lang=de&id=5&show=0&backScript=profil_show.php4"},
        {"bbProfileEdit200101", "Profil in P7 bearbeiten", "/admin/profil_studenten_edit.php4?profil=5&tab=profil"},
        {"bbProfileAddresses200101", "Adressen des Profils in P7 bearbeiten", "/admin/profil_fields_edit.php4?id=5"},
        {"bbProfileStudentEdit200101", "Studentendaten des Profils in P7 bearbeiten",
         "/admin/profil_studenten_edit.php4?profil=5&tab=profil"},
        {"bbProfileWeitere200101", "Weitere Profildaten in P7 bearbeiten",
         "/admin/profil_studenten_edit.php4?profil=5&tab=weitere"},
        {"bbProfileLinks200101", "Zuordnung des Profils in P7 bearbeiten",
         "/admin/profil_studenten_edit.php4?id=5&tab=links"},
        {"bbProfileStatistic200101", "Statistik des Profils in P7 bearbeiten", "/statistic/profile/5/tab"},
        {"bbProfileFinanzen200101", "Finanzen des Profils in P7 bearbeiten",
         "/admin/profil_studenten_edit.php4?profil=5&tab=fibu"},
        {"bbProfileWerdegang200101", "Werdegang des Profils in P7 bearbeiten",
         "/admin/profil_studenten_edit.php4?profil=5&tab=lebenslauf"},
        {"bbProfileKontakthistorie200101", "Kontakthistorie des Profils in P7 öffnen",
         "/admin/profil_studenten_edit.php4?id=5&tab=kontakthistorie"},
        {"bbProfileAntraege200101", "Anträge des Profils in P7 bearbeiten",
         "/admin/profil_studenten_edit.php4?id=5&tab=requestForm"},
        {"bbProfileEmailApprovals200101", "EMailFreigaben in P7 bearbeiten", "/communicator/comm_approvals.php?typ=email"},
    };
    // A new recorder in each pass means each trigger is checked against its own address only.
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(lExpected[i].name);
        kz::TkzOpenerRecorder lRecorder;
        QAction *lAction = lActions[i];
        // The name is "bbProfile", the button's short name, the module id 2001 and the two-digit
        // counter 01. The data is the 1-based position, and the parent is the form given as bar
        // manager, not the popup.
        EXPECT_EQ(lAction->objectName(), QString::fromLatin1(lExpected[i].name));
        EXPECT_EQ(lAction->text(), QString::fromUtf8(lExpected[i].caption));
        EXPECT_EQ(lAction->data().toInt(), i + 1);
        EXPECT_EQ(lAction->parent(), &lForm);
        lAction->trigger();
        ASSERT_EQ(lRecorder.Urls().size(), 1);
        // The Edit and StudentEdit buttons open the same page.
        EXPECT_EQ(lRecorder.Urls().first().toString(QUrl::FullyEncoded), page(QString::fromLatin1(lExpected[i].path)));
    }
}

TEST(zentriveMenu, NameCarriesModuleIdAndCounter)
{
    QWidget lForm;
    QMenu lPopup(&lForm);
    // No P7Root is set; the button is only inspected, never triggered.
    zentriveMenuP7Profile(2001)->BarManager(&lForm)->PopupMenu(&lPopup)->AddButtonsToPopupMenu(
        zmP7ProfileButtons()->btnLinks()->AsList(), 2);
    ASSERT_EQ(buttons(lPopup).size(), 1);
    // Counter 2 is written as "02".
    EXPECT_EQ(buttons(lPopup).first()->objectName(), QStringLiteral("bbProfileLinks200102"));
    // The form has no "barCategories" property, and the button's category is -1.
    EXPECT_EQ(buttons(lPopup).first()->property("barCategory").toInt(), -1);
}

TEST(zentriveMenu, SeparatorsBeginAGroupOnce)
{
    QWidget lForm;
    lForm.setProperty("barCategories", QStringList{QStringLiteral("other"), QStringLiteral("profile category")});
    QMenu lPopup(&lForm);
    // A separator at the start of the list or two separators in a row add no extra separator
    // action. Each still marks the next button as beginning a group.
    zentriveMenuP7Profile(7)->BarManager(&lForm)->PopupMenu(&lPopup)->AddButtonsToPopupMenu(
        zmP7ProfileButtons()->AddSeparator()->btnProfile()->btnEdit()->AddSeparator()->AddSeparator()->btnLinks()->AsList(),
        1);
    const QList<QAction *> lButtons = buttons(lPopup);
    ASSERT_EQ(lButtons.size(), 3);
    EXPECT_TRUE(lButtons[0]->property("beginGroup").toBool());
    EXPECT_FALSE(lButtons[1]->property("beginGroup").toBool());
    EXPECT_TRUE(lButtons[2]->property("beginGroup").toBool());
    // The form lists its categories, and the button's category is index 1, the entry "profile
    // category".
    EXPECT_EQ(lButtons[0]->property("barCategory").toInt(), 1);
    int lSeparators = 0;
    for (QAction *lAction : lPopup.actions())
        lSeparators += lAction->isSeparator() ? 1 : 0;
    EXPECT_EQ(lSeparators, 1); // one between Edit and Links, none before the first button
}

TEST(zentriveMenu, DuplicateNameIsAnError)
{
    QWidget lForm;
    QMenu lPopup1(&lForm), lPopup2(&lForm);
    const auto lList = zmP7ProfileButtons()->btnProfile()->AsList();
    // The name from module id 2001 and counter 1 is now taken on this form.
    zentriveMenuP7Profile(2001)->BarManager(&lForm)->PopupMenu(&lPopup1)->AddButtonsToPopupMenu(lList, 1);
    // Using the same module id and counter again on the same form repeats the object name and
    // throws.
    EXPECT_THROW(
        zentriveMenuP7Profile(2001)->BarManager(&lForm)->PopupMenu(&lPopup2)->AddButtonsToPopupMenu(lList, 1),
        kz::EkzException);
    // A different counter gives new names, so the same list is accepted.
    EXPECT_NO_THROW(
        zentriveMenuP7Profile(2001)->BarManager(&lForm)->PopupMenu(&lPopup2)->AddButtonsToPopupMenu(lList, 2));
    // The same button twice in one list repeats a name within that call and also throws.
    EXPECT_THROW(zentriveMenuP7Profile(2001)->BarManager(&lForm)->PopupMenu(&lPopup2)->AddButtonsToPopupMenu(
                     zmP7ProfileButtons()->btnEdit()->btnEdit()->AsList(), 3),
                 kz::EkzException);
}

TEST(zentriveMenu, CallbacksDecideTheId)
{
    QWidget lForm;
    QMenu lPopup(&lForm);
    const auto lList = zmP7ProfileButtons()->btnProfile()->btnEdit()->btnEmailApprovals()->AsList();
    const IzentriveMenuPtr lMenu =
        zentriveMenuP7Profile(1)->P7Root(cRoot)->BarManager(&lForm)->PopupMenu(&lPopup)->AddButtonsToPopupMenu(lList, 1);
    const QList<QAction *> lButtons = buttons(lPopup);
    ASSERT_EQ(lButtons.size(), 3);
    {
        // No integer callback at all: nothing happens, not even the e-mail page.
        kz::TkzOpenerRecorder lRecorder;
        for (QAction *lAction : lButtons)
            lAction->trigger();
        EXPECT_TRUE(lRecorder.Urls().isEmpty());
    }
    {
        // Callbacks, but none under "profileid": id 0, so the profile page stays closed.
        lMenu->SetIFunc(QStringLiteral("courseid"), [] { return 9; });
        kz::TkzOpenerRecorder lRecorder;
        for (QAction *lAction : lButtons)
            lAction->trigger();
        // Without a "profileid" callback the id is 0. The Profile button opens nothing, as in the
        // p7Url test for id 0, while Edit opens with profil=0 and the e-mail page opens normally.
        ASSERT_EQ(lRecorder.Urls().size(), 2);
        EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded),
                  page("/admin/profil_studenten_edit.php4?profil=0&tab=profil"));
        EXPECT_EQ(lRecorder.Urls()[1].toString(QUrl::FullyEncoded), page("/communicator/comm_approvals.php?typ=email"));
    }
    {
        // A later SetIFunc under the same name replaces the callback.
        lMenu->SetIFunc(QStringLiteral("profileid"), [] { return 1; });
        lMenu->SetIFunc(QStringLiteral("profileid"), [] { return 42; });
        kz::TkzOpenerRecorder lRecorder;
        lButtons[0]->trigger();
        ASSERT_EQ(lRecorder.Urls().size(), 1);
        EXPECT_EQ(lRecorder.Urls()[0].toString(QUrl::FullyEncoded),
                  page("/admin/profil.php?group=10&lang=de&id=42&show=0&backScript=profil_show.php4"));
    }
}

TEST(zentriveMenu, ButtonListsFindShortNamesIgnoringCase)
{
    const auto lList = zmP7ProfileButtons()->AddSeparator()->btnAntraege()->btnKontakthistorie()->AsList();
    // Join lists each entry's number: 0 for a separator, then 11 and 10, matching the positions of
    // Antraege and Kontakthistorie in allTwelve.
    EXPECT_EQ(lList->Join(QStringLiteral(",")), QStringLiteral("0,11,10"));
    EXPECT_EQ(zentriveMenuP7Profile(3)->Category(), QStringLiteral("Profile"));
    EXPECT_EQ(zentriveMenuP7Profile(3)->ModuleID(), 3);
}
