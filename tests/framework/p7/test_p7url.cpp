// Page links of the campus web interface: every template, the root rule, the error flag.
#include "framework/p7/p7url.h"

#include "Common/log/kzlog.h"
#include "Common/system/kzopener.h"

#include <gtest/gtest.h>
#include <functional>

using namespace zentrive;

namespace {
// No trailing slash; every expected link below is built from this root.
const QString cRoot = QStringLiteral("https://campus.example.org");

// One page template: a name for the failure trace, a call that picks the page on a link builder,
// and the path expected after the root.
struct PageCase
{
    const char *name;
    std::function<void(const Ip7UrlPtr &)> choose;
    const char *path;
};

// Templates that take two ids use them in order, as in sid=5&id=7 or klasse=5&studium=7.
const PageCase cPages[] = {
    {"CourseEdit", [](auto u) { u->PageCourseEdit(5); }, "/course/5/edit"},
    {"CourseDetails", [](auto u) { u->PageCourseDetails(5); }, "/course/5/edit#courseDetails"},
    {"CourseLog", [](auto u) { u->PageCourseLog(5); }, "/course/log?entity-id=5&intent=filter"},
    {"CourseParticipants", [](auto u) { u->PageCourseParticipants(5); }, "/course/5/edit#courseParticipants"},
    {"CourseSchedule", [](auto u) { u->PageCourseSchedule(5); }, "/course/5/edit#course-schedule"},
    {"CourseList", [](auto u) { u->PageCourseList(); }, "/course/list"},
    {"CourseConflictsList", [](auto u) { u->PageCourseConflictsList(); }, "/event-planer/conflict-list"},
    {"DataSourceProperties", [](auto u) { u->PageDataSourceProperties(5); },
     "/cms/datasrc_properties.php4?domain=0&datasrc=5"},
    {"DocumentTypes", [](auto u) { u->PageDocumentTypes(5); }, "/document_generator/list?type=5"},
    {"Grades", [](auto u) { u->PageGrades(5); }, "/noten/notenblatt_student.php4?sid=5"},
    {"GradesSingleGrade", [](auto u) { u->PageGradesSingleGrade(5, 7); }, "/noten/noten_edit.php4?sid=5&id=7"},
    {"Profile", [](auto u) { u->PageProfile(5); },
     "/admin/profil.php?group=10&lang=de&id=5&show=0&backScript=profil_show.php4"},
    {"ProfileEdit", [](auto u) { u->PageProfileEdit(5); }, "/admin/profil_studenten_edit.php4?profil=5&tab=profil"},
    {"ProfileWeitere", [](auto u) { u->PageProfileWeitere(5); },
     "/admin/profil_studenten_edit.php4?profil=5&tab=weitere"},
    {"ProfileLinks", [](auto u) { u->PageProfileLinks(5); }, "/admin/profil_studenten_edit.php4?id=5&tab=links"},
    {"ProfileStatistic", [](auto u) { u->PageProfileStatistic(5); }, "/statistic/profile/5/tab"},
    {"ProfileFinanzen", [](auto u) { u->PageProfileFinanzen(5); }, "/admin/profil_studenten_edit.php4?profil=5&tab=fibu"},
    {"ProfileWerdegang", [](auto u) { u->PageProfileWerdegang(5); },
     "/admin/profil_studenten_edit.php4?profil=5&tab=lebenslauf"},
    {"ProfileKontakthistorie", [](auto u) { u->PageProfileKontakthistorie(5); },
     "/admin/profil_studenten_edit.php4?id=5&tab=kontakthistorie"},
    {"ProfileAntraege", [](auto u) { u->PageProfileAntraege(5); },
     "/admin/profil_studenten_edit.php4?id=5&tab=requestForm"},
    {"ProfileAddresses", [](auto u) { u->PageProfileAddresses(5); }, "/admin/profil_fields_edit.php4?id=5"},
    {"EmailApprovals", [](auto u) { u->PageEmailApprovals(); }, "/communicator/comm_approvals.php?typ=email"},
    {"SingleEvent", [](auto u) { u->PageSingleEvent(5); }, "/event-planer/single-event-or-series/5?context=course-list"},
    {"Subjects", [](auto u) { u->PageSubjects(5); }, "/noten/fachbereich_show.php4?fachbereich=5&filterLabel="},
    {"Curriculum", [](auto u) { u->PageCurriculum(5, 7); }, "/noten/notenblatt.php4?klasse=5&studium=7&standort=0"},
};
} // namespace

// Each link repeats the root: root + "/home#" + root + path. The size check ties the table to 25
// templates. A fresh builder per case keeps a page picked earlier from carrying over.
TEST(p7Url, EveryTemplateWithIdsFiveAndSeven)
{
    ASSERT_EQ(std::size(cPages), 25u);
    for (const PageCase &lCase : cPages) {
        SCOPED_TRACE(lCase.name);
        const Ip7UrlPtr lUrl = p7Url(cRoot);
        lCase.choose(lUrl);
        EXPECT_EQ(lUrl->AsString(), cRoot + "/home#" + cRoot + QString::fromLatin1(lCase.path));
        EXPECT_FALSE(lUrl->Error());
    }
}

TEST(p7Url, LastPageWins)
{
    const Ip7UrlPtr lUrl = p7Url(cRoot);
    // A second page replaces the first one rather than being appended.
    lUrl->PageCourseEdit(1)->PageCourseList();
    EXPECT_EQ(lUrl->AsString(), cRoot + "/home#" + cRoot + "/course/list");
}

// Exactly one trailing slash is dropped before "/home" is added. For example, "…org//" becomes
// "…org/" and yields "…org//home#…org//course/list".
TEST(p7Url, RootLosesOneTrailingSlash)
{
    struct
    {
        QString root;
        QString expected;
    } const lCases[] = {
        {cRoot + "/", cRoot + "/home#" + cRoot + "/course/list"},
        {cRoot + "//", cRoot + "//home#" + cRoot + "//course/list"},
        {cRoot, cRoot + "/home#" + cRoot + "/course/list"},
    };
    for (const auto &lCase : lCases) {
        SCOPED_TRACE(lCase.root.toStdString());
        EXPECT_EQ(p7Url(lCase.root)->PageCourseList()->AsString(), lCase.expected);
    }
}

TEST(p7Url, WithoutPageIsRootAndHome)
{
    // With no page chosen, nothing follows the "#".
    EXPECT_EQ(p7Url(cRoot + "/")->AsString(), cRoot + "/home#");
    // A builder with no root still yields "/home#".
    EXPECT_EQ(p7Url()->AsString(), QStringLiteral("/home#"));
}

TEST(p7Url, OpenHandsTheAddressToTheOpener)
{
    // The recorder collects every address handed to the opener while it is alive.
    kz::TkzOpenerRecorder lRecorder;
    p7Url(cRoot)->PageGradesSingleGrade(5, 7)->Open();
    ASSERT_EQ(lRecorder.Urls().size(), 1);
    // Both sides are compared fully encoded, so differences in how QUrl escapes the fragment do
    // not count.
    EXPECT_EQ(lRecorder.Urls().first().toString(QUrl::FullyEncoded),
              QUrl(cRoot + "/home#" + cRoot + "/noten/noten_edit.php4?sid=5&id=7").toString(QUrl::FullyEncoded));
}

TEST(p7Url, ProfileZeroOpensNothing)
{
    kz::TkzOpenerRecorder lRecorder;
    const Ip7UrlPtr lUrl = p7Url(cRoot);
    // Profile id 0 sets the error flag and leaves the link at root + "/home#", and Open hands
    // nothing to the opener.
    lUrl->PageProfile(0)->Open();
    EXPECT_TRUE(lUrl->Error());
    EXPECT_EQ(lUrl->AsString(), cRoot + "/home#");
    EXPECT_TRUE(lRecorder.Urls().isEmpty());
    // The flag stays for the object, even after a valid page.
    lUrl->PageProfile(5)->Open();
    EXPECT_TRUE(lRecorder.Urls().isEmpty());
}

// Non-web schemes and an address with no scheme are never handed to the opener.
TEST(p7Url, OnlyWebAddressesAreOpened)
{
    kz::TkzOpenerRecorder lRecorder;
    for (const char *lRoot : {"file:///etc", "javascript:alert(1)", "mailto:a@example.org", "campus.example.org"})
        p7Url(QString::fromLatin1(lRoot))->PageCourseList()->Open();
    EXPECT_TRUE(lRecorder.Urls().isEmpty());
}

TEST(p7Url, LinkThatCannotBeOpenedShowsAGermanMessage)
{
    QStringList lMessages;
    // The message sink catches the user-facing texts instead of showing them.
    kz::TkzOpener::SetMessageSink([&](const QString &mText) { lMessages << mText; });
    struct Case { const char *Label; QString Root; bool Browser; QString Fragment; };
    const Case lCases[] = {
        {"no browser", cRoot, false, "konnte nicht geöffnet werden"},
        {"refused address", "javascript:alert(1)", true, "Die Campus-Seite kann nicht geöffnet werden"},
        {"address without host", "campus.example.org", true, "Campus-Webadresse in den Einstellungen"},
    };
    for (const Case &c : lCases) {
        SCOPED_TRACE(c.Label);
        lMessages.clear();
        const bool lBrowser = c.Browser;
        // The flag is captured by value, so each case's opener reports its own browser result.
        kz::TkzOpener::SetOpener([lBrowser](const QUrl &) { return lBrowser; });
        kz::TkzLogCapture lLog;
        p7Url(c.Root)->PageCourseList()->Open();
        // Each failed Open shows exactly one message. The two refused addresses fail before the
        // opener's result is used, even though that opener reports success, and every failure also
        // writes a log line containing "nicht geöffnet".
        ASSERT_EQ(lMessages.size(), 1);
        EXPECT_TRUE(lMessages.first().contains(c.Fragment)) << lMessages.first().toStdString();
        EXPECT_TRUE(lLog.Lines().join('\n').contains("nicht geöffnet")) << lLog.Lines().join('\n').toStdString();
    }
    // An address that opens shows nothing.
    lMessages.clear();
    kz::TkzOpener::SetOpener([](const QUrl &) { return true; });
    p7Url(cRoot)->PageCourseList()->Open();
    EXPECT_TRUE(lMessages.isEmpty());
    // Empty functions clear both hooks again before the test returns.
    kz::TkzOpener::SetOpener({});
    kz::TkzOpener::SetMessageSink({});
}
