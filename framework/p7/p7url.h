// Addresses of pages of the campus web interface: a root, one chosen page, open in the browser.
// The address has the form R + "/home#" + R + P (R the root, P the page path).
#pragma once

#include "framework/frameworkexport.h"

#include <QString>
#include <memory>

namespace zentrive {

class Ip7Url;
using Ip7UrlPtr = std::shared_ptr<Ip7Url>;

class ZT_FRAMEWORK_EXPORT Ip7Url
{
public:
    virtual ~Ip7Url() = default;
    virtual QString AsString() const = 0;
    // Logs the address; opens it unless a page could not be built (http/https only).
    virtual Ip7UrlPtr Open() = 0;
    virtual Ip7UrlPtr PageCourseEdit(int mCourseID) = 0;
    virtual Ip7UrlPtr PageCourseDetails(int mCourseID) = 0;
    virtual Ip7UrlPtr PageCourseLog(int mCourseID) = 0;
    virtual Ip7UrlPtr PageCourseParticipants(int mCourseID) = 0;
    virtual Ip7UrlPtr PageCourseSchedule(int mCourseID) = 0;
    virtual Ip7UrlPtr PageCourseList() = 0;
    virtual Ip7UrlPtr PageCourseConflictsList() = 0;
    virtual Ip7UrlPtr PageDataSourceProperties(int mDataSourceID) = 0;
    virtual Ip7UrlPtr PageDocumentTypes(int mTypeID) = 0;
    virtual Ip7UrlPtr PageGrades(int mBookingID) = 0;
    virtual Ip7UrlPtr PageGradesSingleGrade(int mBookingID, int mGradeID) = 0;
    // An id of 0 builds no page and marks the object as failed (Open then opens nothing).
    virtual Ip7UrlPtr PageProfile(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileEdit(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileWeitere(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileLinks(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileStatistic(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileFinanzen(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileWerdegang(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileKontakthistorie(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileAntraege(int mProfileID) = 0;
    virtual Ip7UrlPtr PageProfileAddresses(int mProfileID) = 0;
    virtual Ip7UrlPtr PageEmailApprovals() = 0;
    virtual Ip7UrlPtr PageSingleEvent(int mEventID) = 0;
    virtual Ip7UrlPtr PageSubjects(int mCategoryID) = 0;
    virtual Ip7UrlPtr PageCurriculum(int mCohortID, int mProgramID) = 0;
    // Keeps the root without one trailing "/".
    virtual Ip7UrlPtr Root(const QString &mRoot) = 0;
    virtual bool Error() const = 0;
};

class ZT_FRAMEWORK_EXPORT Tp7Url : public Ip7Url, public std::enable_shared_from_this<Tp7Url>
{
public:
    QString AsString() const override;
    Ip7UrlPtr Open() override;
    Ip7UrlPtr PageCourseEdit(int mCourseID) override;
    Ip7UrlPtr PageCourseDetails(int mCourseID) override;
    Ip7UrlPtr PageCourseLog(int mCourseID) override;
    Ip7UrlPtr PageCourseParticipants(int mCourseID) override;
    Ip7UrlPtr PageCourseSchedule(int mCourseID) override;
    Ip7UrlPtr PageCourseList() override;
    Ip7UrlPtr PageCourseConflictsList() override;
    Ip7UrlPtr PageDataSourceProperties(int mDataSourceID) override;
    Ip7UrlPtr PageDocumentTypes(int mTypeID) override;
    Ip7UrlPtr PageGrades(int mBookingID) override;
    Ip7UrlPtr PageGradesSingleGrade(int mBookingID, int mGradeID) override;
    Ip7UrlPtr PageProfile(int mProfileID) override;
    Ip7UrlPtr PageProfileEdit(int mProfileID) override;
    Ip7UrlPtr PageProfileWeitere(int mProfileID) override;
    Ip7UrlPtr PageProfileLinks(int mProfileID) override;
    Ip7UrlPtr PageProfileStatistic(int mProfileID) override;
    Ip7UrlPtr PageProfileFinanzen(int mProfileID) override;
    Ip7UrlPtr PageProfileWerdegang(int mProfileID) override;
    Ip7UrlPtr PageProfileKontakthistorie(int mProfileID) override;
    Ip7UrlPtr PageProfileAntraege(int mProfileID) override;
    Ip7UrlPtr PageProfileAddresses(int mProfileID) override;
    Ip7UrlPtr PageEmailApprovals() override;
    Ip7UrlPtr PageSingleEvent(int mEventID) override;
    Ip7UrlPtr PageSubjects(int mCategoryID) override;
    Ip7UrlPtr PageCurriculum(int mCohortID, int mProgramID) override;
    Ip7UrlPtr Root(const QString &mRoot) override;
    bool Error() const override { return FError; }

private:
    Ip7UrlPtr page(const QString &mPath);
    QString FRoot;
    QString FCurUrl;
    bool FError = false;
};

// A new page link on the given campus web root.
Ip7UrlPtr p7Url(const QString &mRoot = QString());

} // namespace zentrive
