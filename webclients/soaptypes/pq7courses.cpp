// Descriptors of the record types declared in pq7courses.h.
#include "webclients/soaptypes/pq7courses.h"

#include "webclients/soaptypes/pq7codec_p.h"

namespace kzweb::pq7 {

// Each line gives class, XML name, external name, segment, the Attributes and Inline flags, then
// the field table. Course, grade and lecture records pass true for both flags. The records whose
// tables hold only E and U lines pass false for Attributes; among them Inline is true only for
// ProfileCourseInfoResult, the one type with U arrays, while the three CourseInfo item records
// pass false. The segment repeats for related types, e.g. GradeModule and GradeModuleVersion both
// use gradeModule.
PQ7_RECORD_DEFINE(Course, "Course", "Course", "course", true, true, PQ7_FIELDS_Course)
PQ7_RECORD_DEFINE(CourseTicket, "CourseTicket", "CourseTicket", "course", true, true, PQ7_FIELDS_CourseTicket)
PQ7_RECORD_DEFINE(CourseLecture, "CourseLecture", "CourseLecture", "courseLecture", true, true, PQ7_FIELDS_CourseLecture)
PQ7_RECORD_DEFINE(CourseLectureParticipant, "CourseLectureParticipant", "CourseLectureParticipant", "courseLecture", true, true, PQ7_FIELDS_CourseLectureParticipant)
PQ7_RECORD_DEFINE(ProfileCourseInfoResult, "ProfileCourseInfoResult", "ProfileCourseInfoResult", "course", false, true, PQ7_FIELDS_ProfileCourseInfoResult)
PQ7_RECORD_DEFINE(CourseInfoTicket, "CourseInfoTicket", "CourseInfoTicket", "course", false, false, PQ7_FIELDS_CourseInfoTicket)
PQ7_RECORD_DEFINE(CourseInfoSubject, "CourseInfoSubject", "CourseInfoSubject", "course", false, false, PQ7_FIELDS_CourseInfoSubject)
PQ7_RECORD_DEFINE(CourseInfoLecturer, "CourseInfoLecturer", "CourseInfoLecturer", "course", false, false, PQ7_FIELDS_CourseInfoLecturer)
PQ7_RECORD_DEFINE(Grade, "Grade", "Grade", "grade", true, true, PQ7_FIELDS_Grade)
PQ7_RECORD_DEFINE(GradeModule, "GradeModule", "GradeModule", "gradeModule", true, true, PQ7_FIELDS_GradeModule)
PQ7_RECORD_DEFINE(GradeModuleVersion, "GradeModuleVersion", "GradeModuleVersion", "gradeModule", true, true, PQ7_FIELDS_GradeModuleVersion)
PQ7_RECORD_DEFINE(GradeSubject, "GradeSubject", "GradeSubject", "gradeSubject", true, true, PQ7_FIELDS_GradeSubject)
PQ7_RECORD_DEFINE(GradeSubjectVersion, "GradeSubjectVersion", "GradeSubjectVersion", "gradeSubject", true, true, PQ7_FIELDS_GradeSubjectVersion)

} // namespace kzweb::pq7
