// The course and data-source menus: button names, captions and the pages they open.
#include "framework/p7/zentrivemenup7.h"

#include "Common/base/kzexception.h"
#include "Common/system/kzopener.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zentrive;

namespace {
const QString cRoot = QStringLiteral("https://campus.example.org/");

QString page(const QString &mPath)
{
    const QString lRoot = QStringLiteral("https://campus.example.org");
    return QUrl(lRoot + "/home#" + lRoot + mPath).toString(QUrl::FullyEncoded);
}

QList<QAction *> buttons(QMenu &mMenu)
{
    QList<QAction *> lResult;
    for (QAction *lAction : mMenu.actions())
        if (!lAction->isSeparator())
            lResult << lAction;
    return lResult;
}

QStringList opened(QAction *mAction)
{
    kz::TkzOpenerRecorder lRecorder;
    mAction->trigger();
    QStringList lUrls;
    for (const QUrl &lUrl : lRecorder.Urls())
        lUrls << lUrl.toString(QUrl::FullyEncoded);
    return lUrls;
}
} // namespace

TEST(zentriveMenuP7, CourseButtonsOpenTheirPages)
{
    QWidget lForm;
    lForm.setProperty("barCategories", QStringList{QStringLiteral("profile category"), QStringLiteral("course category")});
    QMenu lPopup(&lForm);
    int lCourse = 77;
    const IzentriveMenuPtr lMenu = zentriveMenuP7Course(2004)
                                       ->P7Root(cRoot)
                                       ->BarManager(&lForm)
                                       ->PopupMenu(&lPopup)
                                       ->AddButtonsToPopupMenu(zmP7CourseButtons()
                                                                   ->AddSeparator()
                                                                   ->btnCourseDetails()
                                                                   ->btnCourseLog()
                                                                   ->btnCourseParticipants()
                                                                   ->btnCourseSchedule()
                                                                   ->btnCourseConflictsList()
                                                                   ->AsList(),
                                                               1)
                                       ->SetIFunc(QStringLiteral("courseid"), [&] { return lCourse; });
    EXPECT_EQ(lMenu->Category(), QStringLiteral("Course"));
    EXPECT_EQ(lMenu->ModuleID(), 2004);
    const QList<QAction *> lActions = buttons(lPopup);
    ASSERT_EQ(lActions.size(), 5);
    const struct
    {
        const char *name;
        const char *caption;
        const char *path;
    } lExpected[] = {
        {"bbCourseCourseDetails200401", "Kursdetails in P7 anzeigen", "/course/77/edit#courseDetails"},
        {"bbCourseCourseLog200401", "Kurslog in P7 anzeigen", "/course/log?entity-id=77&intent=filter"},
        {"bbCourseCourseParticipants200401", "Kursteilnehmer in P7 anzeigen", "/course/77/edit#courseParticipants"},
        {"bbCourseCourseSchedule200401", "Kurstermine in P7 anzeigen", "/course/77/edit#course-schedule"},
        {"bbCourseCourseConflictsList200401", "Terminliste in P7 anzeigen", "/event-planer/conflict-list"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(lExpected[i].name);
        EXPECT_EQ(lActions[i]->objectName(), QString::fromLatin1(lExpected[i].name));
        EXPECT_EQ(lActions[i]->text(), QString::fromUtf8(lExpected[i].caption));
        EXPECT_EQ(lActions[i]->data().toInt(), i + 1);
        EXPECT_EQ(lActions[i]->property("barCategory").toInt(), 1);
        EXPECT_EQ(opened(lActions[i]), QStringList{page(QString::fromLatin1(lExpected[i].path))});
    }
    // The id is read at click time; the conflict list ignores it.
    lCourse = 5;
    EXPECT_EQ(opened(lActions[1]), QStringList{page("/course/log?entity-id=5&intent=filter")});
    lCourse = 0;
    EXPECT_EQ(opened(lActions[4]), QStringList{page("/event-planer/conflict-list")});
    EXPECT_TRUE(lActions[0]->property("beginGroup").toBool());
}

TEST(zentriveMenuP7, CourseMenuWithoutCallbackOpensNothing)
{
    QWidget lForm;
    QMenu lPopup(&lForm);
    const IzentriveMenuPtr lMenu = zentriveMenuP7Course(2007)->P7Root(cRoot)->BarManager(&lForm)->PopupMenu(&lPopup)
                                       ->AddButtonsToPopupMenu(zmP7CourseButtons()->btnCourseConflictsList()->btnCourseLog()->AsList(), 2);
    const QList<QAction *> lActions = buttons(lPopup);
    ASSERT_EQ(lActions.size(), 2);
    EXPECT_EQ(lActions[0]->objectName(), QStringLiteral("bbCourseCourseConflictsList200702"));
    EXPECT_TRUE(opened(lActions[0]).isEmpty());
    EXPECT_TRUE(opened(lActions[1]).isEmpty());
    // A callback under another name: the course id is 0.
    lMenu->SetIFunc(QStringLiteral("profileid"), [] { return 3; });
    EXPECT_EQ(opened(lActions[1]), QStringList{page("/course/log?entity-id=0&intent=filter")});
}

TEST(zentriveMenuP7, DataSourceMenu)
{
    QWidget lForm;
    QMenu lPopup1(&lForm), lPopup2(&lForm);
    const auto lList = zmP7DataSourceButtons()->AddSeparator()->btnProperties()->AsList();
    EXPECT_EQ(lList->Join(QStringLiteral(",")), QStringLiteral("0,1"));
    const IzentriveMenuPtr lMenu = zentriveMenuP7DataSource()->P7Root(cRoot)->BarManager(&lForm)->PopupMenu(&lPopup1)
                                       ->AddButtonsToPopupMenu(lList, 1)
                                       ->SetIFunc(QStringLiteral("datasourceid"), [] { return 12; });
    EXPECT_EQ(lMenu->Category(), QStringLiteral("DataSource"));
    EXPECT_EQ(lMenu->ModuleID(), 0);
    ASSERT_EQ(buttons(lPopup1).size(), 1);
    QAction *lAction = buttons(lPopup1).first();
    EXPECT_EQ(lAction->objectName(), QStringLiteral("bbDataSourceProperties1"));
    EXPECT_EQ(lAction->text(), QStringLiteral("Eigenschaften der Datenquelle in P7 bearbeiten"));
    EXPECT_EQ(opened(lAction), QStringList{page("/cms/datasrc_properties.php4?domain=0&datasrc=12")});

    // Two data-source menus on one form: the same counter clashes, another one works.
    EXPECT_THROW(zentriveMenuP7DataSource()->BarManager(&lForm)->PopupMenu(&lPopup2)->AddButtonsToPopupMenu(lList, 1),
                 kz::EkzException);
    zentriveMenuP7DataSource()->BarManager(&lForm)->PopupMenu(&lPopup2)->AddButtonsToPopupMenu(lList, 2);
    ASSERT_EQ(buttons(lPopup2).size(), 1);
    EXPECT_EQ(buttons(lPopup2).first()->objectName(), QStringLiteral("bbDataSourceProperties2"));
}

TEST(zentriveMenuP7, RecordsById)
{
    TzentriveMenuP7Course lCourse;
    TzentriveMenuP7DataSource lData;
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(lCourse.GetRecByID(i).id, i);
    for (int i : {0, 6, -1}) {
        EXPECT_EQ(lCourse.GetRecByID(i).id, 0);
        EXPECT_TRUE(lCourse.GetRecByID(i).caption.isEmpty());
    }
    EXPECT_EQ(lData.GetRecByID(1).Short, QStringLiteral("Properties"));
    EXPECT_EQ(lData.GetRecByID(2).id, 0);
    EXPECT_EQ(zmP7CourseButtons()->btnCourseSchedule()->AddSeparator()->btnCourseDetails()->AsList()->Join(QStringLiteral(",")),
              QStringLiteral("4,0,1"));
}
