/*
 * Builds campus page addresses on a Tp7Url object and opens them. A caller sets the root with Root
 * or p7Url, chooses one page with a Page method, then calls Open. Every step returns the same
 * object, so the calls chain. Each Page method formats ids into a path template and stores root
 * plus path as the current page. PageProfile with id 0 sets an error flag instead, and Open checks
 * that flag before handing the address to p7OpenUrl.
 */
#include "framework/p7/p7url.h"
#include "framework/p7/p7opener.h"

#include "Common/log/kzlog.h"

namespace zentrive {

namespace {
// QString::arg replaces the lowest-numbered marker, so %1 takes the id. The templates are plain
// ASCII, which is why fromLatin1 is enough.
QString withId(const char *mTemplate, int mId)
{
    return QString::fromLatin1(mTemplate).arg(mId);
}
// The chained arg calls fill %1 and then %2. For example, "sid=%1&id=%2" with 7 and 3 gives
// "sid=7&id=3".
QString withIds(const char *mTemplate, int mFirst, int mSecond)
{
    return QString::fromLatin1(mTemplate).arg(mFirst).arg(mSecond);
}
} // namespace

QString Tp7Url::AsString() const
{
    // FCurUrl already begins with the root, so root R and path P give R/home#RP. With no page
    // chosen, the result is R/home#.
    return FRoot + QStringLiteral("/home#") + FCurUrl;
}

Ip7UrlPtr Tp7Url::Open()
{
    const QString lUrl = AsString();
    // The address is logged even when FError stops it from opening. The result of p7OpenUrl is
    // discarded, and the object is returned either way.
    kz::TkzLog::Send(QStringLiteral("AsString"), lUrl);
    if (!FError)
        p7OpenUrl(lUrl);
    return shared_from_this();
}

Ip7UrlPtr Tp7Url::page(const QString &mPath)
{
    // The root is copied in here, so Root must be set before the page is chosen. A later Root call
    // changes only the prefix that AsString adds. A second Page call replaces the first.
    FCurUrl = FRoot + mPath;
    return shared_from_this();
}

Ip7UrlPtr Tp7Url::PageCourseEdit(int mCourseID) { return page(withId("/course/%1/edit", mCourseID)); }
Ip7UrlPtr Tp7Url::PageCourseDetails(int mCourseID) { return page(withId("/course/%1/edit#courseDetails", mCourseID)); }
Ip7UrlPtr Tp7Url::PageCourseLog(int mCourseID) { return page(withId("/course/log?entity-id=%1&intent=filter", mCourseID)); }
Ip7UrlPtr Tp7Url::PageCourseParticipants(int mCourseID) { return page(withId("/course/%1/edit#courseParticipants", mCourseID)); }
Ip7UrlPtr Tp7Url::PageCourseSchedule(int mCourseID) { return page(withId("/course/%1/edit#course-schedule", mCourseID)); }
Ip7UrlPtr Tp7Url::PageCourseList() { return page(QStringLiteral("/course/list")); }
Ip7UrlPtr Tp7Url::PageCourseConflictsList() { return page(QStringLiteral("/event-planer/conflict-list")); }
Ip7UrlPtr Tp7Url::PageDataSourceProperties(int mDataSourceID)
{
    return page(withId("/cms/datasrc_properties.php4?domain=0&datasrc=%1", mDataSourceID));
}
Ip7UrlPtr Tp7Url::PageDocumentTypes(int mTypeID) { return page(withId("/document_generator/list?type=%1", mTypeID)); }
Ip7UrlPtr Tp7Url::PageGrades(int mBookingID) { return page(withId("/noten/notenblatt_student.php4?sid=%1", mBookingID)); }
Ip7UrlPtr Tp7Url::PageGradesSingleGrade(int mBookingID, int mGradeID)
{
    return page(withIds("/noten/noten_edit.php4?sid=%1&id=%2", mBookingID, mGradeID));
}
Ip7UrlPtr Tp7Url::PageProfile(int mProfileID)
{
    // FCurUrl is left as it was. No method of this class clears FError, so this object stays
    // unable to open.
    if (mProfileID == 0) {
        FError = true;
        return shared_from_this();
    }
    return page(withId("/admin/profil.php?group=10&lang=de&id=%1&show=0&backScript=profil_show.php4", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileEdit(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?profil=%1&tab=profil", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileWeitere(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?profil=%1&tab=weitere", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileLinks(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?id=%1&tab=links", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileStatistic(int mProfileID) { return page(withId("/statistic/profile/%1/tab", mProfileID)); }
Ip7UrlPtr Tp7Url::PageProfileFinanzen(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?profil=%1&tab=fibu", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileWerdegang(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?profil=%1&tab=lebenslauf", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileKontakthistorie(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?id=%1&tab=kontakthistorie", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileAntraege(int mProfileID)
{
    return page(withId("/admin/profil_studenten_edit.php4?id=%1&tab=requestForm", mProfileID));
}
Ip7UrlPtr Tp7Url::PageProfileAddresses(int mProfileID) { return page(withId("/admin/profil_fields_edit.php4?id=%1", mProfileID)); }
Ip7UrlPtr Tp7Url::PageEmailApprovals() { return page(QStringLiteral("/communicator/comm_approvals.php?typ=email")); }
Ip7UrlPtr Tp7Url::PageSingleEvent(int mEventID)
{
    return page(withId("/event-planer/single-event-or-series/%1?context=course-list", mEventID));
}
Ip7UrlPtr Tp7Url::PageSubjects(int mCategoryID)
{
    return page(withId("/noten/fachbereich_show.php4?fachbereich=%1&filterLabel=", mCategoryID));
}
Ip7UrlPtr Tp7Url::PageCurriculum(int mCohortID, int mProgramID)
{
    return page(withIds("/noten/notenblatt.php4?klasse=%1&studium=%2&standort=0", mCohortID, mProgramID));
}

Ip7UrlPtr Tp7Url::Root(const QString &mRoot)
{
    FRoot = mRoot;
    // Only one slash is removed. A root ending in "//" keeps one slash, which then meets the
    // leading slash of every path.
    if (FRoot.endsWith(QLatin1Char('/')))
        FRoot.chop(1);
    return shared_from_this();
}

Ip7UrlPtr p7Url(const QString &mRoot)
{
    // make_shared gives the shared owner that shared_from_this needs in every chained method.
    auto lUrl = std::make_shared<Tp7Url>();
    // An empty root leaves FRoot empty, so addresses then start with "/home#".
    if (!mRoot.isEmpty())
        lUrl->Root(mRoot);
    return lUrl;
}

} // namespace zentrive
