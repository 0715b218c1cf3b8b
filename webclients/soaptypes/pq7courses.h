// Record and array types of the campus web service: courses, course lectures, grades, grade modules
// and grade subjects.
// One table per record type, fields in wire order: A(type, name, Name) an optional attribute,
// E/O a required/optional child element, U(type, name, Name, "items") an array of child elements.
// Adding a field is one line; accessors, flags and codec follow (see pq7record.h).
//
//   kzweb::pq7::Course lRec; lRec.setAutomaticEnrollment(...); lRec.isAutomaticEnrollmentSpecified();
#pragma once

#include "webclients/soaptypes/pq7record.h"

namespace kzweb::pq7 {

// Forward declarations let the array aliases below name the record classes before the
// PQ7_RECORD_CLASS lines define them.
class Course;
class CourseTicket;
class CourseLecture;
class CourseLectureParticipant;
class ProfileCourseInfoResult;
// The three CourseInfo item types get aliases spelled Array_Of_ while the others use ArrayOf; each
// alias is a TPq7Array of its record.
class CourseInfoTicket;
class CourseInfoSubject;
class CourseInfoLecturer;
class Grade;
class GradeModule;
class GradeModuleVersion;
class GradeSubject;
class GradeSubjectVersion;

using ArrayOfCourse = TPq7Array<Course>;
using ArrayOfCourseTicket = TPq7Array<CourseTicket>;
using ArrayOfCourseLecture = TPq7Array<CourseLecture>;
using ArrayOfCourseLectureParticipant = TPq7Array<CourseLectureParticipant>;
using Array_Of_CourseInfoTicket = TPq7Array<CourseInfoTicket>;
using Array_Of_CourseInfoSubject = TPq7Array<CourseInfoSubject>;
using Array_Of_CourseInfoLecturer = TPq7Array<CourseInfoLecturer>;
using ArrayOfGrade = TPq7Array<Grade>;
using ArrayOfGradeSubject = TPq7Array<GradeSubject>;
using ArrayOfGradeSubjectVersion = TPq7Array<GradeSubjectVersion>;

// Course has attributes only and no child elements, so each field is optional and reports its own
// Specified flag. Windows are split into separate fields typed Date and Time, e.g.
// enrolmentFirstEndDate and enrolmentFirstEndTime. Names ending in an underscore, such as
// published_ and type_, keep it in the member, e.g. FPublished_, and the wire name comes from
// ExternalName. Tutor ids are Long while most other ids are Int.
#define PQ7_FIELDS_Course(A, E, O, U) \
    A(Boolean, automaticEnrollment, AutomaticEnrollment) \
    A(String, category, Category) \
    A(Int, classId, ClassId) \
    A(Int, courseLocationId, CourseLocationId) \
    A(Boolean, enrollmentForAll, EnrollmentForAll) \
    A(Boolean, enrollmentImpossible, EnrollmentImpossible) \
    A(Date, enrolmentFirstEndDate, EnrolmentFirstEndDate) \
    A(Time, enrolmentFirstEndTime, EnrolmentFirstEndTime) \
    A(Date, enrolmentFirstStartDate, EnrolmentFirstStartDate) \
    A(Time, enrolmentFirstStartTime, EnrolmentFirstStartTime) \
    A(Date, enrolmentSecondEndDate, EnrolmentSecondEndDate) \
    A(Time, enrolmentSecondEndTime, EnrolmentSecondEndTime) \
    A(Date, enrolmentSecondStartDate, EnrolmentSecondStartDate) \
    A(Time, enrolmentSecondStartTime, EnrolmentSecondStartTime) \
    A(Date, evaluationEndDate, EvaluationEndDate) \
    A(Date, evaluationStartDate, EvaluationStartDate) \
    A(Int, id, Id) \
    A(Int, infopoolFolderId, InfopoolFolderId) \
    A(Boolean, lottery, Lottery) \
    A(Boolean, lotteryStage1, LotteryStage1) \
    A(Boolean, lotteryStage2, LotteryStage2) \
    A(Int, maxParticipant, MaxParticipant) \
    A(Int, minParticipant, MinParticipant) \
    A(String, nameDe, NameDe) \
    A(String, nameEn, NameEn) \
    A(String, notice, Notice) \
    A(String, number, Number) \
    A(Boolean, preparationAndPostProcessing, PreparationAndPostProcessing) \
    A(Boolean, publishForTimetable, PublishForTimetable) \
    A(Boolean, published_, Published_) \
    A(Int, room, Room) \
    A(Int, statusId, StatusId) \
    A(Int, studyProgramId, StudyProgramId) \
    A(Int, subjectId, SubjectId) \
    A(Int, subjectVersionId, SubjectVersionId) \
    A(Int, term, Term) \
    A(Long, tutor1, Tutor1) \
    A(Long, tutor2, Tutor2) \
    A(Long, tutor3, Tutor3) \
    A(Int, type_, Type_) \
    A(Int, year, Year) \
    A(Int, semesterHoursPerWeek, SemesterHoursPerWeek)

// CourseTicket stamps are single DateTime fields instead of Date and Time pairs; type_ is Boolean
// here, unlike the Int type_ of Course, and userId is Long.
#define PQ7_FIELDS_CourseTicket(A, E, O, U) \
    A(Boolean, booked, Booked) \
    A(Boolean, bookingConfirmed, BookingConfirmed) \
    A(DateTime, cancelConfirmed, CancelConfirmed) \
    A(DateTime, cancelDate, CancelDate) \
    A(Int, cohortId, CohortId) \
    A(Boolean, confirmed, Confirmed) \
    A(Int, courseId, CourseId) \
    A(DateTime, createdTime, CreatedTime) \
    A(Int, evaluation, Evaluation) \
    A(Boolean, guestStudent, GuestStudent) \
    A(Int, id, Id) \
    A(String, ip, Ip) \
    A(Boolean, listenerStatus, ListenerStatus) \
    A(Boolean, materialDistribution, MaterialDistribution) \
    A(String, notice, Notice) \
    A(Int, paymentMethod, PaymentMethod) \
    A(Int, paymentModel, PaymentModel) \
    A(Int, postprocessing, Postprocessing) \
    A(Int, preparation, Preparation) \
    A(Int, profileBookingId, ProfileBookingId) \
    A(Boolean, pz, Pz) \
    A(Int, pzReasonOfRefusal, PzReasonOfRefusal) \
    A(Int, referenceId, ReferenceId) \
    A(Int, referenceIdSecond, ReferenceIdSecond) \
    A(Int, status, Status) \
    A(Boolean, type_, Type_) \
    A(Long, userId, UserId)

// CourseLecture has publishForTimetable and published_ as Int, where Course has them as Boolean,
// so their text goes through the int parser; lecturer ids are Long, all other ids Int.
#define PQ7_FIELDS_CourseLecture(A, E, O, U) \
    A(Int, courseId, CourseId) \
    A(Date, enrolmentEndDate, EnrolmentEndDate) \
    A(Date, enrolmentStartDate, EnrolmentStartDate) \
    A(Date, evaluationEndDate, EvaluationEndDate) \
    A(Date, evaluationStartDate, EvaluationStartDate) \
    A(Int, examinationPeriod, ExaminationPeriod) \
    A(String, group, Group) \
    A(Int, groupId, GroupId) \
    A(Int, id, Id) \
    A(Int, ipFolder, IpFolder) \
    A(Long, lecturer, Lecturer) \
    A(Long, lecturerSecond, LecturerSecond) \
    A(Long, lecturerThird, LecturerThird) \
    A(Int, maxParticipants, MaxParticipants) \
    A(Int, minParticipant, MinParticipant) \
    A(String, name_, Name_) \
    A(Int, publishForTimetable, PublishForTimetable) \
    A(Int, published_, Published_) \
    A(Int, roomId, RoomId) \
    A(Int, semesterPeriodsPerWeek1, SemesterPeriodsPerWeek1) \
    A(Int, semesterPeriodsPerWeek2, SemesterPeriodsPerWeek2) \
    A(Int, term, Term) \
    A(Int, year, Year)

// The member FReasonOfAbcenseId and its wire name both come from this spelling, so changing it
// changes what is sent and matched.
#define PQ7_FIELDS_CourseLectureParticipant(A, E, O, U) \
    A(Boolean, attending, Attending) \
    A(Int, id, Id) \
    A(Int, lectureId, LectureId) \
    A(Boolean, listenerState, ListenerState) \
    A(Boolean, medicalCertificate, MedicalCertificate) \
    A(Int, participantId, ParticipantId) \
    A(Int, reasonOfAbcenseId, ReasonOfAbcenseId)

// E lines are required child elements in wire order; Make gives each of them an IsSpecified that
// returns true whatever the slot's flag says.
#define PQ7_FIELDS_CourseInfoLecturer(A, E, O, U) \
    E(String, subjectCode, SubjectCode) \
    E(Boolean, levelOne, LevelOne) \
    E(Boolean, levelTwo, LevelTwo) \
    E(Boolean, levelThree, LevelThree)

// Same shape as CourseInfoLecturer: a subject code followed by two required flags.
#define PQ7_FIELDS_CourseInfoSubject(A, E, O, U) \
    E(String, subjectCode, SubjectCode) \
    E(Boolean, subjectResponsible, SubjectResponsible) \
    E(Boolean, subjectCoordinator, SubjectCoordinator)

// Thirteen required elements, ids as Int and codes and names as String; reordering lines reorders
// the elements.
#define PQ7_FIELDS_CourseInfoTicket(A, E, O, U) \
    E(Int, id, Id) \
    E(Int, profileBookingId, ProfileBookingId) \
    E(Int, subjectVersionId, SubjectVersionId) \
    E(Int, subjectId, SubjectId) \
    E(String, subjectCode, SubjectCode) \
    E(Int, studyProgramId, StudyProgramId) \
    E(String, studyProgramAbbreviation, StudyProgramAbbreviation) \
    E(Boolean, examinationApproval, ExaminationApproval) \
    E(Int, moduleId, ModuleId) \
    E(String, moduleCode, ModuleCode) \
    E(Int, moduleVersionId, ModuleVersionId) \
    E(String, moduleVersionName, ModuleVersionName) \
    E(Int, listenerStatusId, ListenerStatusId)

// One required element and three U arrays. Each U line gives the array's name, then its item
// element name: with inline arrays the tickets appear as repeated courseInfoTicket elements,
// otherwise inside an element made from courseTickets.
#define PQ7_FIELDS_ProfileCourseInfoResult(A, E, O, U) \
    E(Boolean, success, Success) \
    U(Array_Of_CourseInfoTicket, courseTickets, CourseTickets, "courseInfoTicket") \
    U(Array_Of_CourseInfoSubject, courseSubjects, CourseSubjects, "courseInfoSubject") \
    U(Array_Of_CourseInfoLecturer, courseLecturers, CourseLecturers, "courseInfoLecturer")

// Grade has attributes only. Points, credits and grades are Float and written through FloatText,
// while ects stays String; plain dates use Date and stamps such as enrolDate and publishedDate use
// DateTime.
#define PQ7_FIELDS_Grade(A, E, O, U) \
    A(String, additionalInfo1, AdditionalInfo1) \
    A(String, additionalInfo2, AdditionalInfo2) \
    A(String, additionalInfo3, AdditionalInfo3) \
    A(String, additionalInfo4, AdditionalInfo4) \
    A(String, checkSum, CheckSum) \
    A(Int, combinationId, CombinationId) \
    A(String, comment, Comment) \
    A(String, commentEn, CommentEn) \
    A(String, commentForStudent, CommentForStudent) \
    A(Int, courseCategory, CourseCategory) \
    A(String, courseCode, CourseCode) \
    A(Int, courseDescriptionId, CourseDescriptionId) \
    A(String, courseName, CourseName) \
    A(Date, createdDate, CreatedDate) \
    A(Float, credits, Credits) \
    A(Float, creditsInternal, CreditsInternal) \
    A(Int, curriculumId, CurriculumId) \
    A(Date, date, Date) \
    A(Boolean, dispensed, Dispensed) \
    A(String, ects, Ects) \
    A(String, ectsInternal, EctsInternal) \
    A(DateTime, enrolDate, EnrolDate) \
    A(Int, enrolTerm, EnrolTerm) \
    A(String, enrolType, EnrolType) \
    A(Int, enrolYear, EnrolYear) \
    A(Int, examinationForm, ExaminationForm) \
    A(Float, grade, Grade) \
    A(Int, gradeExamId, GradeExamId) \
    A(Float, gradeInternal, GradeInternal) \
    A(Int, gradeModuleId, GradeModuleId) \
    A(Int, gradeSubjectId, GradeSubjectId) \
    A(Int, id, Id) \
    A(Boolean, isModulExam, IsModulExam) \
    A(Int, lecturerId, LecturerId) \
    A(Int, lecturerId2, LecturerId2) \
    A(Int, lecturerId3, LecturerId3) \
    A(Float, maxPoints, MaxPoints) \
    A(Boolean, medicalCertificate, MedicalCertificate) \
    A(Int, modulParentId, ModulParentId) \
    A(Int, moduleCurriculumId, ModuleCurriculumId) \
    A(Boolean, nonCurricular, NonCurricular) \
    A(Boolean, notRelevantForGradeAverage, NotRelevantForGradeAverage) \
    A(Int, period, Period) \
    A(Int, profileBookingId, ProfileBookingId) \
    A(Boolean, published_, Published_) \
    A(DateTime, publishedDate, PublishedDate) \
    A(Int, publishedUser, PublishedUser) \
    A(Float, reachedPoints, ReachedPoints) \
    A(Float, reachedPointsInternal, ReachedPointsInternal) \
    A(Boolean, released, Released) \
    A(String, resultCode, ResultCode) \
    A(Int, semester, Semester) \
    A(String, semesterText, SemesterText) \
    A(Int, term, Term) \
    A(Boolean, termAbroad, TermAbroad) \
    A(Boolean, transfer, Transfer) \
    A(Int, transferId, TransferId) \
    A(Int, type_, Type_) \
    A(String, universityName, UniversityName) \
    A(Date, visibleDate, VisibleDate) \
    A(Int, year, Year)

// Descriptions in each language are separate String attributes; deletedDate is a Date, not a
// DateTime.
#define PQ7_FIELDS_GradeModule(A, E, O, U) \
    A(Boolean, active, Active) \
    A(Int, categoryId, CategoryId) \
    A(Int, courseDescriptionId, CourseDescriptionId) \
    A(Date, deletedDate, DeletedDate) \
    A(String, descriptionDE, DescriptionDE) \
    A(String, descriptionEN, DescriptionEN) \
    A(String, descriptionES, DescriptionES) \
    A(String, descriptionFR, DescriptionFR) \
    A(Int, id, Id) \
    A(String, token, Token)

// editUserId and the tutors are Long; creditsMin, creditsMax and weight are Float.
#define PQ7_FIELDS_GradeModuleVersion(A, E, O, U) \
    A(Boolean, active, Active) \
    A(Float, creditsMax, CreditsMax) \
    A(Float, creditsMin, CreditsMin) \
    A(Date, date, Date) \
    A(String, description, Description) \
    A(Date, editDate, EditDate) \
    A(Long, editUserId, EditUserId) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn) \
    A(String, labelEs, LabelEs) \
    A(String, labelFr, LabelFr) \
    A(String, language, Language) \
    A(Int, moduleId, ModuleId) \
    A(String, name_, Name_) \
    A(String, textComment, TextComment) \
    A(String, textELearning, TextELearning) \
    A(String, textKnowledge, TextKnowledge) \
    A(String, textObjective, TextObjective) \
    A(String, textPreparation, TextPreparation) \
    A(Long, tutor1, Tutor1) \
    A(Long, tutor2, Tutor2) \
    A(Float, weight, Weight)

// course and subject are String attributes here, not references to other records; deleted is a
// DateTime.
#define PQ7_FIELDS_GradeSubject(A, E, O, U) \
    A(Boolean, active, Active) \
    A(Int, alias, Alias) \
    A(Int, category, Category) \
    A(String, code, Code) \
    A(String, course, Course) \
    A(Int, courseDescId, CourseDescId) \
    A(Float, credits, Credits) \
    A(DateTime, deleted, Deleted) \
    A(Int, exercise, Exercise) \
    A(Int, id, Id) \
    A(String, labelCourse, LabelCourse) \
    A(String, labelEs, LabelEs) \
    A(String, labelFr, LabelFr) \
    A(Int, lecture, Lecture) \
    A(Long, lecturer, Lecturer) \
    A(Int, participation, Participation) \
    A(Int, project, Project) \
    A(Int, seminar, Seminar) \
    A(String, subject, Subject) \
    A(Int, type_, Type_) \
    A(Float, weight, Weight)

// The longest table; lists such as languageIdsAsString and examGenerationTemplateIdsAsString
// travel as single String attributes, not as U arrays, and date and editDate are DateTime where
// GradeModuleVersion has Date.
#define PQ7_FIELDS_GradeSubjectVersion(A, E, O, U) \
    A(Boolean, active, Active) \
    A(Int, courseType, CourseType) \
    A(Float, credits, Credits) \
    A(DateTime, date, Date) \
    A(String, description, Description) \
    A(DateTime, editDate, EditDate) \
    A(Long, editUserId, EditUserId) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn) \
    A(String, labelEs, LabelEs) \
    A(String, labelFr, LabelFr) \
    A(Int, moduleId, ModuleId) \
    A(String, name_, Name_) \
    A(Int, semester, Semester) \
    A(Int, studyProgramId, StudyProgramId) \
    A(Int, subjectId, SubjectId) \
    A(String, textComment, TextComment) \
    A(String, textELearning, TextELearning) \
    A(String, textKnowledge, TextKnowledge) \
    A(String, textObjective, TextObjective) \
    A(String, textPreparation, TextPreparation) \
    A(Long, tutor1, Tutor1) \
    A(Long, tutor2, Tutor2) \
    A(Float, weight, Weight) \
    A(String, examType, ExamType) \
    A(Float, semesterWeekHours, SemesterWeekHours) \
    A(Int, category, Category) \
    A(Int, language, Language) \
    A(Int, frequency, Frequency) \
    A(String, prerequisiteModules, PrerequisiteModules) \
    A(String, descriptionEn, DescriptionEn) \
    A(String, textCommentEn, TextCommentEn) \
    A(String, textELearningEn, TextELearningEn) \
    A(String, textKnowledgeEn, TextKnowledgeEn) \
    A(String, textObjectiveEn, TextObjectiveEn) \
    A(String, textPreparationEn, TextPreparationEn) \
    A(String, languageIdsAsString, LanguageIdsAsString) \
    A(String, examGenerationTemplateIdsAsString, ExamGenerationTemplateIdsAsString) \
    A(Float, teachingUnits, TeachingUnits) \
    A(Float, requiredTeachingUnits, RequiredTeachingUnits) \
    A(Float, requiredWeeklySemesterHours, RequiredWeeklySemesterHours) \
    A(String, additionalDescriptionOneDe, AdditionalDescriptionOneDe) \
    A(String, additionalDescriptionOneEn, AdditionalDescriptionOneEn) \
    A(String, additionalDescriptionTwoDe, AdditionalDescriptionTwoDe) \
    A(String, additionalDescriptionTwoEn, AdditionalDescriptionTwoEn)

// Each line defines one class from its table, giving per field the accessors and Specified flags
// of pq7record.h; ProfileCourseInfoResult comes after the three CourseInfo classes its arrays
// hold.
PQ7_RECORD_CLASS(Course, PQ7_FIELDS_Course)
PQ7_RECORD_CLASS(CourseTicket, PQ7_FIELDS_CourseTicket)
PQ7_RECORD_CLASS(CourseLecture, PQ7_FIELDS_CourseLecture)
PQ7_RECORD_CLASS(CourseLectureParticipant, PQ7_FIELDS_CourseLectureParticipant)
PQ7_RECORD_CLASS(CourseInfoLecturer, PQ7_FIELDS_CourseInfoLecturer)
PQ7_RECORD_CLASS(CourseInfoSubject, PQ7_FIELDS_CourseInfoSubject)
PQ7_RECORD_CLASS(CourseInfoTicket, PQ7_FIELDS_CourseInfoTicket)
PQ7_RECORD_CLASS(ProfileCourseInfoResult, PQ7_FIELDS_ProfileCourseInfoResult)
PQ7_RECORD_CLASS(Grade, PQ7_FIELDS_Grade)
PQ7_RECORD_CLASS(GradeModule, PQ7_FIELDS_GradeModule)
PQ7_RECORD_CLASS(GradeModuleVersion, PQ7_FIELDS_GradeModuleVersion)
PQ7_RECORD_CLASS(GradeSubject, PQ7_FIELDS_GradeSubject)
PQ7_RECORD_CLASS(GradeSubjectVersion, PQ7_FIELDS_GradeSubjectVersion)

} // namespace kzweb::pq7
