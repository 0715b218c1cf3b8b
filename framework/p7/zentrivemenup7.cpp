/*
 * Adds the course and data source variants of the campus popup menus, built the same way as the
 * profile menu. Each variant has a record table whose ids match the cases of its ButtonClick, a
 * button builder that appends ids by short name, and a factory that sets the category. On a click,
 * the course menu reads "courseid" and the data source menu reads "datasourceid" from the
 * registered callbacks. It then builds the page on the stored root and opens it.
 */
#include "framework/p7/zentrivemenup7.h"
#include "framework/p7/p7url.h"

#include <QAction>

namespace zentrive {

namespace {

// Linear search. An unknown id gives the empty record, which AddButtonsToPopupMenu still turns
// into an action with an empty caption.
TzmRec recOf(const TzmRecTable &mTable, int mId)
{
    for (const TzmRec &lRec : mTable)
        if (lRec.id == mId)
            return lRec;
    return TzmRec();
}

// Each btn call appends the id of its short name from the course table and returns the same
// builder for chaining.
class TzmP7CourseButtons : public IzmP7CourseButtons, public TzmButtons,
                           public std::enable_shared_from_this<TzmP7CourseButtons>
{
public:
    kz::IkzIListPtr AsList() const override { return TzmButtons::AsList(); }
    IzmP7CourseButtonsPtr AddSeparator() override { addSeparator(); return shared_from_this(); }
    IzmP7CourseButtonsPtr btnCourseDetails() override { return add("CourseDetails"); }
    IzmP7CourseButtonsPtr btnCourseLog() override { return add("CourseLog"); }
    IzmP7CourseButtonsPtr btnCourseParticipants() override { return add("CourseParticipants"); }
    IzmP7CourseButtonsPtr btnCourseSchedule() override { return add("CourseSchedule"); }
    IzmP7CourseButtonsPtr btnCourseConflictsList() override { return add("CourseConflictsList"); }

private:
    IzmP7CourseButtonsPtr add(const char *mShort)
    {
        addByShort(zmP7CourseTable(), QString::fromLatin1(mShort));
        return shared_from_this();
    }
};

class TzmP7DataSourceButtons : public IzmP7DataSourceButtons, public TzmButtons,
                               public std::enable_shared_from_this<TzmP7DataSourceButtons>
{
public:
    kz::IkzIListPtr AsList() const override { return TzmButtons::AsList(); }
    IzmP7DataSourceButtonsPtr AddSeparator() override { addSeparator(); return shared_from_this(); }
    IzmP7DataSourceButtonsPtr btnProperties() override
    {
        // Looked up by name like the other builders, so this gets id 1 from the data source table.
        addByShort(zmP7DataSourceTable(), QStringLiteral("Properties"));
        return shared_from_this();
    }
};

} // namespace

const TzmRecTable &zmP7CourseTable()
{
    // Ids 1 to 5 are the cases of TzentriveMenuP7Course::ButtonClick. Changing an id here without
    // changing the switch opens a different page.
    static const TzmRecTable lTable = {
        {1, QStringLiteral("CourseDetails"), QStringLiteral("Kursdetails in P7 anzeigen")},
        {2, QStringLiteral("CourseLog"), QStringLiteral("Kurslog in P7 anzeigen")},
        {3, QStringLiteral("CourseParticipants"), QStringLiteral("Kursteilnehmer in P7 anzeigen")},
        {4, QStringLiteral("CourseSchedule"), QStringLiteral("Kurstermine in P7 anzeigen")},
        {5, QStringLiteral("CourseConflictsList"), QStringLiteral("Terminliste in P7 anzeigen")},
    };
    return lTable;
}

const TzmRecTable &zmP7DataSourceTable()
{
    static const TzmRecTable lTable = {
        {1, QStringLiteral("Properties"), QStringLiteral("Eigenschaften der Datenquelle in P7 bearbeiten")},
    };
    return lTable;
}

TzmRec TzentriveMenuP7Course::GetRecByID(int mId) const
{
    return recOf(zmP7CourseTable(), mId);
}

void TzentriveMenuP7Course::ButtonClick(QAction *mSender)
{
    // Nothing happens without any registered callback. With callbacks but none named exactly
    // "courseid", the page is built with id 0.
    if (FIFunc.isEmpty() || !mSender)
        return;
    const int lId = IFuncValue(QStringLiteral("courseid"));
    const Ip7UrlPtr lUrl = p7Url(FP7Root);
    switch (mSender->data().toInt()) {
    case 1: lUrl->PageCourseDetails(lId); break;
    case 2: lUrl->PageCourseLog(lId); break;
    case 3: lUrl->PageCourseParticipants(lId); break;
    case 4: lUrl->PageCourseSchedule(lId); break;
    // The conflict list needs no course id.
    case 5: lUrl->PageCourseConflictsList(); break;
    default: return;
    }
    lUrl->Open();
}

TzmRec TzentriveMenuP7DataSource::GetRecByID(int mId) const
{
    return recOf(zmP7DataSourceTable(), mId);
}

void TzentriveMenuP7DataSource::ButtonClick(QAction *mSender)
{
    if (FIFunc.isEmpty() || !mSender)
        return;
    // The id is read before the action is checked, so the callback runs even for action ids other
    // than 1.
    const int lId = IFuncValue(QStringLiteral("datasourceid"));
    if (mSender->data().toInt() != 1)
        return;
    p7Url(FP7Root)->PageDataSourceProperties(lId)->Open();
}

IzmP7CourseButtonsPtr zmP7CourseButtons()
{
    return std::make_shared<TzmP7CourseButtons>();
}

IzmP7DataSourceButtonsPtr zmP7DataSourceButtons()
{
    return std::make_shared<TzmP7DataSourceButtons>();
}

IzentriveMenuPtr zentriveMenuP7Course(int mModuleID)
{
    auto lMenu = std::make_shared<TzentriveMenuP7Course>();
    // Category "Course" becomes part of each action name and of the "course category" lookup.
    lMenu->Category(QStringLiteral("Course"));
    lMenu->ModuleID(mModuleID);
    return lMenu;
}

IzentriveMenuPtr zentriveMenuP7DataSource()
{
    auto lMenu = std::make_shared<TzentriveMenuP7DataSource>();
    // No module id is set, so it stays 0 and action names end in the counter alone. For example,
    // counter 2 gives "bbDataSourceProperties2".
    lMenu->Category(QStringLiteral("DataSource"));
    return lMenu;
}

} // namespace zentrive
