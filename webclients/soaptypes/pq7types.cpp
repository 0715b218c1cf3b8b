// The registry of every record and array type, in the order the service documents them.
#include "webclients/soaptypes/pq7types.h"

namespace kzweb::pq7 {

// Keeps the run-time list of record type descriptors and array types, and finds a record type by
// its C++ class name. Records() and Arrays() each fill a function-local static vector on their
// first call, which C++ initializes once even under concurrent first calls. Every later call
// returns a reference to that same vector. Records() stores the address of the object each
// StaticTypeInfo() returns, so those objects must outlive every use of the list. Find scans
// Records() from the front.
const std::vector<const TPq7TypeInfo *> &TPq7Types::Records()
{
    // Paired types each appear with their own descriptor: SeminarFilter2 and SeminarFilter are
    // both listed. A record class reaches this list only through a line here; declaring it in its
    // header does not add it.
    static const std::vector<const TPq7TypeInfo *> lAll = {
        &Profile::StaticTypeInfo(),
        &ProfileBooking::StaticTypeInfo(),
        &ProfileSemester::StaticTypeInfo(),
        &ProfileAddress::StaticTypeInfo(),
        &ProfileAddressGroup::StaticTypeInfo(),
        &ProfileAddressType::StaticTypeInfo(),
        &ProfileUniversityStatistic::StaticTypeInfo(),
        &ProfileFilter2::StaticTypeInfo(),
        &ProfileFilter::StaticTypeInfo(),
        &ProfileResult::StaticTypeInfo(),
        &ProfileAuthenticationResult::StaticTypeInfo(),
        &ProfileAuthenticationProfileInfo::StaticTypeInfo(),
        &ProfileAuthenticationAccessGroup::StaticTypeInfo(),
        &ProfileAuthenticationSite::StaticTypeInfo(),
        &AccessGroup::StaticTypeInfo(),
        &AccessGroupUser::StaticTypeInfo(),
        &ProspectiveInterest::StaticTypeInfo(),
        &ProspectiveInterestSite::StaticTypeInfo(),
        &ProspectiveInquirySource::StaticTypeInfo(),
        &ProspectiveInquiryRoute::StaticTypeInfo(),
        &Course::StaticTypeInfo(),
        &CourseTicket::StaticTypeInfo(),
        &CourseLecture::StaticTypeInfo(),
        &CourseLectureParticipant::StaticTypeInfo(),
        &ProfileCourseInfoResult::StaticTypeInfo(),
        &CourseInfoTicket::StaticTypeInfo(),
        &CourseInfoSubject::StaticTypeInfo(),
        &CourseInfoLecturer::StaticTypeInfo(),
        &Grade::StaticTypeInfo(),
        &GradeModule::StaticTypeInfo(),
        &GradeModuleVersion::StaticTypeInfo(),
        &GradeSubject::StaticTypeInfo(),
        &GradeSubjectVersion::StaticTypeInfo(),
        &StudyProgram::StaticTypeInfo(),
        &Cohort::StaticTypeInfo(),
        &Seminar::StaticTypeInfo(),
        &SeminarResult::StaticTypeInfo(),
        &SeminarFilter2::StaticTypeInfo(),
        &SeminarFilter::StaticTypeInfo(),
        &SeminarType::StaticTypeInfo(),
        &SeminarStatus::StaticTypeInfo(),
        &SeminarTag::StaticTypeInfo(),
        &SeminarPrice::StaticTypeInfo(),
        &SeminarFile::StaticTypeInfo(),
        &SeminarScope::StaticTypeInfo(),
        &SeminarLocation::StaticTypeInfo(),
        &SeminarLecturer::StaticTypeInfo(),
        &SeminarLecturerRole::StaticTypeInfo(),
        &FinancialCurrency::StaticTypeInfo(),
        &KeyValueData::StaticTypeInfo(),
        &DataSource::StaticTypeInfo(),
        &DataSourceField::StaticTypeInfo(),
        &DataSourceSelectBox::StaticTypeInfo(),
        &Tag::StaticTypeInfo(),
        &TagCategory::StaticTypeInfo(),
        &TagProfile::StaticTypeInfo(),
        &EntryType::StaticTypeInfo(),
        &ContactHistoryEntry::StaticTypeInfo(),
        &ContactHistoryFile::StaticTypeInfo(),
        &ContactHistoryFileDto::StaticTypeInfo(),
        &InfopoolDirectory::StaticTypeInfo(),
        &InfopoolFile::StaticTypeInfo(),
        &MailingList::StaticTypeInfo(),
        &Company::StaticTypeInfo(),
    };
    return lAll;
}

// Each entry gives the array's type name, its item type name, a segment and an inline flag, all as
// string literals. The flag is false for every Array_Of_ entry and also for ArrayOfSeminarPrice
// and ArrayOfSeminarFile; all others are true. ArrayOfDataSourceEntity has DataSourceEntity,
// itself an array, as its item, matching its vector-of-arrays alias.
const std::vector<TPq7ArrayInfo> &TPq7Types::Arrays()
{
    // The entries are plain literals with no link to the C++ aliases, so an added or renamed alias
    // needs its entry edited here by hand.
    static const std::vector<TPq7ArrayInfo> lAll = {
        {"ArrayOfInt", "int", "core", true},
        {"ArrayOfLong", "long", "core", true},
        {"ArrayOfProfile", "Profile", "profile", true},
        {"ArrayOfProfileBooking", "ProfileBooking", "profile", true},
        {"ArrayOfProfileAddress", "ProfileAddress", "profileAddress", true},
        {"ArrayOfProfileAddressGroup", "ProfileAddressGroup", "profileAddress", true},
        {"ArrayOfProfileAddressType", "ProfileAddressType", "profileAddress", true},
        {"ArrayOfProfileSemester", "ProfileSemester", "profileSemester", true},
        {"Array_Of_ProfileAuthenticationAccessGroup", "ProfileAuthenticationAccessGroup", "profile", false},
        {"Array_Of_ProfileAuthenticationSite", "ProfileAuthenticationSite", "profile", false},
        {"ArrayOfAccessGroup", "AccessGroup", "accessGroup", true},
        {"ArrayOfAccessGroupUser", "AccessGroupUser", "accessGroup", true},
        {"ArrayOfProspectiveInterest", "ProspectiveInterest", "prospective", true},
        {"ArrayOfProspectiveInterestSite", "ProspectiveInterestSite", "prospective", true},
        {"ArrayOfProspectiveInquirySource", "ProspectiveInquirySource", "prospective", true},
        {"ArrayOfProspectiveInquiryRoute", "ProspectiveInquiryRoute", "prospective", true},
        {"ArrayOfCourse", "Course", "course", true},
        {"ArrayOfCourseTicket", "CourseTicket", "course", true},
        {"ArrayOfCourseLecture", "CourseLecture", "courseLecture", true},
        {"ArrayOfCourseLectureParticipant", "CourseLectureParticipant", "courseLecture", true},
        {"Array_Of_CourseInfoTicket", "CourseInfoTicket", "course", false},
        {"Array_Of_CourseInfoSubject", "CourseInfoSubject", "course", false},
        {"Array_Of_CourseInfoLecturer", "CourseInfoLecturer", "course", false},
        {"ArrayOfGrade", "Grade", "grade", true},
        {"ArrayOfGradeSubject", "GradeSubject", "gradeSubject", true},
        {"ArrayOfGradeSubjectVersion", "GradeSubjectVersion", "gradeSubject", true},
        {"ArrayOfStudyProgram", "StudyProgram", "studyProgram", true},
        {"ArrayOfCohort", "Cohort", "cohort", true},
        {"Array_Of_Seminar", "Seminar", "seminar", false},
        {"ArrayOfSeminarType", "SeminarType", "seminar", true},
        {"ArrayOfSeminarStatus", "SeminarStatus", "seminar", true},
        {"ArrayOfSeminarTag", "SeminarTag", "seminar", true},
        {"ArrayOfSeminarPrice", "SeminarPrice", "seminar", false},
        {"ArrayOfSeminarFile", "SeminarFile", "seminar", false},
        {"ArrayOfSeminarScope", "SeminarScope", "seminar", true},
        {"ArrayOfSeminarLocation", "SeminarLocation", "seminar", true},
        {"ArrayOfSeminarLecturer", "SeminarLecturer", "seminar", true},
        {"Array_Of_SeminarLecturerRole", "SeminarLecturerRole", "seminar", false},
        {"ArrayOfFinancialCurrency", "FinancialCurrency", "financial", true},
        {"DataSourceEntity", "KeyValueData", "dataSource", true},
        {"ArrayOfDataSourceEntity", "DataSourceEntity", "dataSource", true},
        {"ArrayOfDataSource", "DataSource", "dataSource", true},
        {"ArrayOfDataSourceField", "DataSourceField", "dataSource", true},
        {"ArrayOfDataSourceSelectBox", "DataSourceSelectBox", "dataSource", true},
        {"ArrayOfTag", "Tag", "tag", true},
        {"ArrayOfTagCategory", "TagCategory", "tag", true},
        {"ArrayOfTagProfile", "TagProfile", "tag", true},
        {"ArrayOfEntryType", "EntryType", "contactHistory", true},
        {"ArrayOfContactHistoryEntry", "ContactHistoryEntry", "contactHistory", true},
        {"ArrayOfContactHistoryFile", "ContactHistoryFile", "contactHistory", true},
        {"ArrayOfContactHistoryFileDto", "ContactHistoryFileDto", "contactHistory", true},
    };
    return lAll;
}

// Matches TPq7TypeInfo::Name, the C++ class name, not XmlName, and QString comparison is
// case-sensitive. For example, Find(u"SeminarFilter") returns the derived type's descriptor, while
// Find(u"seminarFilter") returns nullptr. Each call scans the whole list linearly.
const TPq7TypeInfo *TPq7Types::Find(QStringView mName)
{
    // The first entry whose class name matches is returned.
    for (const TPq7TypeInfo *lInfo : Records())
        if (lInfo->Name == mName)
            return lInfo;
    // Reached for any name missing from Records(), including an XML name that differs from its
    // class name.
    return nullptr;
}

} // namespace kzweb::pq7
