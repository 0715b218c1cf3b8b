// Record and array types of the campus web service: people, bookings, semesters, addresses,
// the university statistic, profile search and authentication, access groups and prospective
// interests.
// One table per record type, fields in wire order: A(type, name, Name) an optional attribute,
// E/O a required/optional child element, U(type, name, Name, "items") an array of child elements.
// Adding a field is one line; accessors, flags and codec follow (see pq7record.h).
//
//   kzweb::pq7::Profile lRec; lRec.setActive(...); lRec.isActiveSpecified();
#pragma once

#include "webclients/soaptypes/pq7record.h"

namespace kzweb::pq7 {

// Each record is declared ahead of its definition because the ArrayOf aliases below, and the field
// tables that use those aliases or a record pointer, name the classes before PQ7_RECORD_CLASS
// defines them at the end of the file. A new record type needs a line here if anything above its
// PQ7_RECORD_CLASS names it. The two ProfileAuthentication arrays are spelled Array_Of_ and the
// rest ArrayOf, and a field table must use an alias exactly as it is spelled.
class Profile;
class ProfileBooking;
class ProfileSemester;
class ProfileAddress;
class ProfileAddressGroup;
class ProfileAddressType;
class ProfileUniversityStatistic;
// ProfileFilter2 carries the filter fields. ProfileFilter is produced from it by PQ7_DERIVED_CLASS
// and has no field table of its own, so both share one set of fields and any new filter field goes
// into PQ7_FIELDS_ProfileFilter2.
class ProfileFilter2;
class ProfileFilter;
class ProfileResult;
// ProfileAuthenticationResult holds a ProfileAuthenticationProfileInfo through std::unique_ptr,
// plus arrays of the access group and site types declared next to it, so these four types belong
// together.
class ProfileAuthenticationResult;
class ProfileAuthenticationProfileInfo;
class ProfileAuthenticationAccessGroup;
class ProfileAuthenticationSite;
class AccessGroup;
class AccessGroupUser;
class ProspectiveInterest;
class ProspectiveInterestSite;
class ProspectiveInquirySource;
class ProspectiveInquiryRoute;

using ArrayOfProfile = TPq7Array<Profile>;
using ArrayOfProfileBooking = TPq7Array<ProfileBooking>;
using ArrayOfProfileAddress = TPq7Array<ProfileAddress>;
using ArrayOfProfileAddressGroup = TPq7Array<ProfileAddressGroup>;
using ArrayOfProfileAddressType = TPq7Array<ProfileAddressType>;
using ArrayOfProfileSemester = TPq7Array<ProfileSemester>;
using Array_Of_ProfileAuthenticationAccessGroup = TPq7Array<ProfileAuthenticationAccessGroup>;
using Array_Of_ProfileAuthenticationSite = TPq7Array<ProfileAuthenticationSite>;
using ArrayOfAccessGroup = TPq7Array<AccessGroup>;
using ArrayOfAccessGroupUser = TPq7Array<AccessGroupUser>;
using ArrayOfProspectiveInterest = TPq7Array<ProspectiveInterest>;
using ArrayOfProspectiveInterestSite = TPq7Array<ProspectiveInterestSite>;
using ArrayOfProspectiveInquirySource = TPq7Array<ProspectiveInquirySource>;
using ArrayOfProspectiveInquiryRoute = TPq7Array<ProspectiveInquiryRoute>;

// Every Profile field is an attribute, so the record has no child elements and the E, O and U
// parameters are never invoked here. Whoever expands the table passes in those four macros, so
// this one list drives every generated piece. The first argument picks the value type: for
// example, birthdate is Date while createdTime, editTime and the login times are DateTime, and id
// and the user ids are Long. The last line of each table ends without a backslash, so a field
// appended at the end needs a backslash added to the line before it.
#define PQ7_FIELDS_Profile(A, E, O, U) \
    A(Boolean, active, Active) \
    A(String, additionalCity, AdditionalCity) \
    A(String, additionalAddress, AdditionalAddress) \
    A(Int, birthCountryId, BirthCountryId) \
    A(Date, birthdate, Birthdate) \
    A(String, birthName, BirthName) \
    A(String, blog, Blog) \
    A(String, city, City) \
    A(String, cityOfBirth, CityOfBirth) \
    A(Boolean, community, Community) \
    A(String, company, Company) \
    A(Int, countryId, CountryId) \
    A(DateTime, createdTime, CreatedTime) \
    A(Long, createdUserId, CreatedUserId) \
    A(DateTime, currentLoginTime, CurrentLoginTime) \
    A(Int, defaultSiteId, DefaultSiteId) \
    A(String, department, Department) \
    A(Boolean, dispatchRouteLetter, DispatchRouteLetter) \
    A(Boolean, dispatchRouteEmail, DispatchRouteEmail) \
    A(Boolean, dispatchRoutePhone, DispatchRoutePhone) \
    A(DateTime, editTime, EditTime) \
    A(Long, editUserId, EditUserId) \
    A(String, ekm, Ekm) \
    A(String, email, Email) \
    A(String, facebook, Facebook) \
    A(String, fax, Fax) \
    A(String, firstname, Firstname) \
    A(Int, grade, Grade) \
    A(Long, id, Id) \
    A(Int, infopoolFolderId, InfopoolFolderId) \
    A(String, job, Job) \
    A(Long, keyAccounterId, KeyAccounterId) \
    A(String, languageOfCorrespondence, LanguageOfCorrespondence) \
    A(DateTime, lastLoginTime, LastLoginTime) \
    A(String, lastname, Lastname) \
    A(String, linkedin, Linkedin) \
    A(Boolean, locked, Locked) \
    A(Int, loginAttempts, LoginAttempts) \
    A(DateTime, loginDenyTime, LoginDenyTime) \
    A(String, loginTicket, LoginTicket) \
    A(String, middleName, MiddleName) \
    A(String, mobile, Mobile) \
    A(String, motherTongue, MotherTongue) \
    A(Int, nationality2Id, Nationality2Id) \
    A(Int, nationalityId, NationalityId) \
    A(String, number, Number) \
    A(String, otherText1, OtherText1) \
    A(String, otherText2, OtherText2) \
    A(String, pager, Pager) \
    A(String, password, Password) \
    A(String, phone, Phone) \
    A(String, position, Position) \
    A(Int, salutationId, SalutationId) \
    A(String, skype, Skype) \
    A(String, status, Status) \
    A(String, street, Street) \
    A(String, street2, Street2) \
    A(Int, successfulLogins, SuccessfulLogins) \
    A(String, title, Title) \
    A(String, titlePostposed, TitlePostposed) \
    A(String, twitter, Twitter) \
    A(String, username, Username) \
    A(String, web, Web) \
    A(String, xing, Xing) \
    A(String, zip, Zip) \
    A(Boolean, hasNewsletter, HasNewsletter) \
    A(String, customerIdentity, CustomerIdentity)

// Here profileId is Long, the same type as Profile's id. The Int fields inquirySourceId and
// inquiryRouteId match the Int id of ProspectiveInquirySource and ProspectiveInquiryRoute below.
// The booking's dates, such as matriculationDate, studyEndDate and dateCancellation, are Date
// attributes. Only applicationCreated is a DateTime, so it alone carries a time of day.
#define PQ7_FIELDS_ProfileBooking(A, E, O, U) \
    A(Boolean, active, Active) \
    A(Int, applicationForProgram, ApplicationForProgram) \
    A(Int, applicationForCohort, ApplicationForCohort) \
    A(Int, applicationForSiteId, ApplicationForSiteId) \
    A(Int, applicationForSiteId2, ApplicationForSiteId2) \
    A(Int, applicationForTrimester, ApplicationForTrimester) \
    A(Int, applicationForYear, ApplicationForYear) \
    A(Date, applicationSubmitted, ApplicationSubmitted) \
    A(Int, applicationForSemesterFirst, ApplicationForSemesterFirst) \
    A(Int, applicationForSemesterSecond, ApplicationForSemesterSecond) \
    A(Int, applicationPriority, ApplicationPriority) \
    A(Int, classId, ClassId) \
    A(Date, contactDate, ContactDate) \
    A(Int, correspondenceSiteId, CorrespondenceSiteId) \
    A(Boolean, courseEnrollmentApproval, CourseEnrollmentApproval) \
    A(Date, deletedDate, DeletedDate) \
    A(Date, exmatriculationDate, ExmatriculationDate) \
    A(String, exmatriculationReasonSignature, ExmatriculationReasonSignature) \
    A(Long, id, Id) \
    A(Date, infoMaterial, InfoMaterial) \
    A(Int, instrument, Instrument) \
    A(Long, lecturer, Lecturer) \
    A(String, listenerNumber, ListenerNumber) \
    A(String, listenerState, ListenerState) \
    A(Date, matriculationDate, MatriculationDate) \
    A(Date, graduationDate, GraduationDate) \
    A(String, matriculationNumber, MatriculationNumber) \
    A(Long, profileId, ProfileId) \
    A(String, statisticGraduationSignature, StatisticGraduationSignature) \
    A(String, status, Status) \
    A(Int, statusId, StatusId) \
    A(Date, studyStartDate, StudyStartDate) \
    A(Date, studyEndDate, StudyEndDate) \
    A(Int, studyProgramId, StudyProgramId) \
    A(Int, studyProgramFocusFirst, StudyProgramFocusFirst) \
    A(Int, studyProgramFocusSecond, StudyProgramFocusSecond) \
    A(Int, studyProgramFocusThird, StudyProgramFocusThird) \
    A(Int, inquirySourceId, InquirySourceId) \
    A(Int, inquiryRouteId, InquiryRouteId) \
    A(String, inquiryComment, InquiryComment) \
    A(Date, inquiryStartDate1, InquiryStartDate1) \
    A(Date, inquiryStartDate2, InquiryStartDate2) \
    A(Int, previousBookingId, PreviousBookingId) \
    A(Int, dropoutReasonId, DropoutReasonId) \
    A(Date, dateCancellation, DateCancellation) \
    A(Int, studyProgramBranch, StudyProgramBranch) \
    A(Int, inquiryCancellationReasonId, InquiryCancellationReasonId) \
    A(Int, colorCategoryId, ColorCategoryId) \
    A(Boolean, onlineExamEnabled, OnlineExamEnabled) \
    A(Int, onlineExamLockOutReasonId, OnlineExamLockOutReasonId) \
    A(Int, applicationForApplicationId, ApplicationForApplicationId) \
    A(DateTime, applicationCreated, ApplicationCreated) \
    A(Boolean, ectsBased, EctsBased) \
    A(Int, applicantGroupId, ApplicantGroupId) \
    A(String, diplomaSupplementDe, DiplomaSupplementDe) \
    A(String, diplomaSupplementEn, DiplomaSupplementEn) \
    A(Int, studyTimeModelId, StudyTimeModelId)

// Every field is an attribute. Unlike in ProfileBooking, id here is Int. The record carries both
// profileBookingId and profileId, so a semester names its booking and its person in separate
// fields. Most values are Int counters or numbers; comment and the finance fields are String, and
// active and automatedReRegistration are Boolean.
#define PQ7_FIELDS_ProfileSemester(A, E, O, U) \
    A(Boolean, active, Active) \
    A(String, comment, Comment) \
    A(Int, creditedSemesterCountTotal, CreditedSemesterCountTotal) \
    A(Int, creditsAvailable, CreditsAvailable) \
    A(Int, hoursPerWeek, HoursPerWeek) \
    A(Int, customTagIndex, CustomTagIndex) \
    A(String, financeComment, FinanceComment) \
    A(String, financeFactual, FinanceFactual) \
    A(String, financeLiving, FinanceLiving) \
    A(String, financeRegular, FinanceRegular) \
    A(String, financeSemesterTicket, FinanceSemesterTicket) \
    A(Int, foreignSemesterCount, ForeignSemesterCount) \
    A(Int, id, Id) \
    A(Int, internshipSemesterCount, InternshipSemesterCount) \
    A(Int, modeSignature, ModeSignature) \
    A(Int, profileBookingId, ProfileBookingId) \
    A(Long, profileId, ProfileId) \
    A(Int, programAchievementSemesterCount, ProgramAchievementSemesterCount) \
    A(Int, semesterGroup, SemesterGroup) \
    A(Int, semesterNumber, SemesterNumber) \
    A(Int, suspensionReasonSignature, SuspensionReasonSignature) \
    A(Int, suspensionSemesterCount, SuspensionSemesterCount) \
    A(Int, term, Term) \
    A(Int, typeIndex, TypeIndex) \
    A(Int, universitySemesterNumber, UniversitySemesterNumber) \
    A(Int, workExperienceSemesterCount, WorkExperienceSemesterCount) \
    A(Int, bisSemester, BisSemester) \
    A(Int, year, Year) \
    A(Boolean, automatedReRegistration, AutomatedReRegistration)

// The fields name_ and type_ keep their trailing underscore as written. Following the setActive
// example above, the third argument forms the accessor names, so renaming Name_ or Type_ changes
// the calls that callers use. The groupId and type_ fields are Int, the same type as the id of
// ProfileAddressGroup and ProfileAddressType. validFrom and validUntil are Date attributes.
#define PQ7_FIELDS_ProfileAddress(A, E, O, U) \
    A(Boolean, active, Active) \
    A(String, additionalLine1, AdditionalLine1) \
    A(String, additionalLine2, AdditionalLine2) \
    A(String, additionalLine3, AdditionalLine3) \
    A(Boolean, billingAddress, BillingAddress) \
    A(String, city, City) \
    A(String, cityAdditional, CityAdditional) \
    A(Int, companyId, CompanyId) \
    A(String, companyName, CompanyName) \
    A(Boolean, correspondence, Correspondence) \
    A(Int, countryId, CountryId) \
    A(String, department, Department) \
    A(String, email, Email) \
    A(String, fax, Fax) \
    A(Int, groupId, GroupId) \
    A(Int, id, Id) \
    A(String, internet, Internet) \
    A(String, mobile, Mobile) \
    A(String, name_, Name_) \
    A(String, pager, Pager) \
    A(Long, profileId, ProfileId) \
    A(Int, relatedAddressId, RelatedAddressId) \
    A(String, room, Room) \
    A(String, skype, Skype) \
    A(String, statisticDistrictSignature, StatisticDistrictSignature) \
    A(String, statisticStateSignature, StatisticStateSignature) \
    A(String, street, Street) \
    A(String, streetAdditional, StreetAdditional) \
    A(String, telephone, Telephone) \
    A(Int, type_, Type_) \
    A(String, zip, Zip) \
    A(Int, provinceId, ProvinceId) \
    A(Date, validFrom, ValidFrom) \
    A(Date, validUntil, ValidUntil) \
    A(Int, officeTypeId, OfficeTypeId)

// ProfileAddressGroup and ProfileAddressType below have the same three attributes but keep
// separate tables, so either one can gain a field without touching the other.
#define PQ7_FIELDS_ProfileAddressGroup(A, E, O, U) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn)

// Same shape as ProfileAddressGroup. Its Int id matches the Int type_ of ProfileAddress.
#define PQ7_FIELDS_ProfileAddressType(A, E, O, U) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn)

// This record has no id field of its own; profileId, which is Long like Profile's id, is its only
// id field. lastExamMark and lastNextExamMark are the only Float fields in this file, so a mark
// keeps its fraction where an Int would not. The exam, study program and habitation groups repeat
// one set of fields under First/Second prefixes or numbers 1 to 3. Adding another slot therefore
// means adding the whole group at the point the wire order needs.
#define PQ7_FIELDS_ProfileUniversityStatistic(A, E, O, U) \
    A(Long, profileId, ProfileId) \
    A(Int, ddrStudiesSemesterCount, DdrStudiesSemesterCount) \
    A(Int, ddrStudiesType, DdrStudiesType) \
    A(Int, firstUniversityCountPreparatoryCollegeSemester, FirstUniversityCountPreparatoryCollegeSemester) \
    A(Int, firstUniversityCountStudyInterruptSemesters, FirstUniversityCountStudyInterruptSemesters) \
    A(Int, firstUniversityMatriculationSemester, FirstUniversityMatriculationSemester) \
    A(Int, firstUniversityMatriculationYear, FirstUniversityMatriculationYear) \
    A(String, firstUniversityUniversitySignature, FirstUniversityUniversitySignature) \
    A(String, firstUniversityUniversitySignatureStateInput, FirstUniversityUniversitySignatureStateInput) \
    A(Int, universityLeaveSemesterCount, UniversityLeaveSemesterCount) \
    A(Int, universityRelatedSemesterCount, UniversityRelatedSemesterCount) \
    A(Int, universitySemesterCount, UniversitySemesterCount) \
    A(Int, universityWorkExperienceSemesterCount, UniversityWorkExperienceSemesterCount) \
    A(String, interruptionSemestersReason, InterruptionSemestersReason) \
    A(String, foreignStudiesFirstCountrySignature, ForeignStudiesFirstCountrySignature) \
    A(Int, foreignStudiesFirstMonthCount, ForeignStudiesFirstMonthCount) \
    A(String, foreignStudiesSecondCountrySignature, ForeignStudiesSecondCountrySignature) \
    A(Int, foreignStudiesSecondMonthCount, ForeignStudiesSecondMonthCount) \
    A(String, lastExamFirstCourseSignature, LastExamFirstCourseSignature) \
    A(String, lastExamGraduationSignature, LastExamGraduationSignature) \
    A(Float, lastExamMark, LastExamMark) \
    A(Int, lastExamMonth, LastExamMonth) \
    A(Int, lastExamResult, LastExamResult) \
    A(String, lastExamSecondCourseSignature, LastExamSecondCourseSignature) \
    A(String, lastExamThirdCourseSignature, LastExamThirdCourseSignature) \
    A(String, lastExamUniversitySignature, LastExamUniversitySignature) \
    A(String, lastExamUniversitySignatureStateInput, LastExamUniversitySignatureStateInput) \
    A(Int, lastExamYear, LastExamYear) \
    A(String, lastNextExamFirstCourseSignature, LastNextExamFirstCourseSignature) \
    A(String, lastNextExamGraduationSignature, LastNextExamGraduationSignature) \
    A(Float, lastNextExamMark, LastNextExamMark) \
    A(Int, lastNextExamMonth, LastNextExamMonth) \
    A(Int, lastNextExamResult, LastNextExamResult) \
    A(String, lastNextExamSecondCourseSignature, LastNextExamSecondCourseSignature) \
    A(String, lastNextExamThirdCourseSignature, LastNextExamThirdCourseSignature) \
    A(String, lastNextExamUniversitySignature, LastNextExamUniversitySignature) \
    A(String, lastNextExamUniversitySignatureStateInput, LastNextExamUniversitySignatureStateInput) \
    A(Int, lastNextExamYear, LastNextExamYear) \
    A(String, otherUniversityFirstCourseSignature, OtherUniversityFirstCourseSignature) \
    A(String, otherUniversityGraduationSignature, OtherUniversityGraduationSignature) \
    A(String, otherUniversitySecondCourseSignature, OtherUniversitySecondCourseSignature) \
    A(String, otherUniversityThirdCourseSignature, OtherUniversityThirdCourseSignature) \
    A(String, otherUniversityUniversitySignature, OtherUniversityUniversitySignature) \
    A(String, otherUniversityUniversitySignatureStateInput, OtherUniversityUniversitySignatureStateInput) \
    A(Int, practicalExperienceApprenticeship, PracticalExperienceApprenticeship) \
    A(Int, practicalExperienceInternship, PracticalExperienceInternship) \
    A(String, prevSemesterFirstStudyProgramFirstCourseSignature, PrevSemesterFirstStudyProgramFirstCourseSignature) \
    A(String, prevSemesterFirstStudyProgramGraduationSignature, PrevSemesterFirstStudyProgramGraduationSignature) \
    A(String, prevSemesterFirstStudyProgramSecondCourseSignature, PrevSemesterFirstStudyProgramSecondCourseSignature) \
    A(String, prevSemesterFirstStudyProgramThirdCourseSignature, PrevSemesterFirstStudyProgramThirdCourseSignature) \
    A(String, prevSemesterFirstStudyProgramUniversitySignature, PrevSemesterFirstStudyProgramUniversitySignature) \
    A(String, prevSemesterFirstStudyProgramUniversitySignatureStateInput, PrevSemesterFirstStudyProgramUniversitySignatureStateInput) \
    A(String, prevSemesterSecondStudyProgramFirstCourseSignature, PrevSemesterSecondStudyProgramFirstCourseSignature) \
    A(String, prevSemesterSecondStudyProgramGraduationSignature, PrevSemesterSecondStudyProgramGraduationSignature) \
    A(String, prevSemesterSecondStudyProgramSecondCourseSignature, PrevSemesterSecondStudyProgramSecondCourseSignature) \
    A(String, prevSemesterSecondStudyProgramThirdCourseSignature, PrevSemesterSecondStudyProgramThirdCourseSignature) \
    A(String, prevSemesterSecondStudyProgramUniversitySignature, PrevSemesterSecondStudyProgramUniversitySignature) \
    A(String, prevSemesterSecondStudyProgramUniversitySignatureStateInput, PrevSemesterSecondStudyProgramUniversitySignatureStateInput) \
    A(String, universityEntranceExamDistrictSignature, UniversityEntranceExamDistrictSignature) \
    A(String, universityEntranceExamSignature, UniversityEntranceExamSignature) \
    A(String, universityEntranceExamStateSignature, UniversityEntranceExamStateSignature) \
    A(Int, universityEntranceExamYear, UniversityEntranceExamYear) \
    A(String, firstExamHabitationCountry1, FirstExamHabitationCountry1) \
    A(String, firstExamHabitationDuration1, FirstExamHabitationDuration1) \
    A(String, firstExamHabitationType1, FirstExamHabitationType1) \
    A(String, firstExamHabitationMobilityProgramType1, FirstExamHabitationMobilityProgramType1) \
    A(String, firstExamHabitationCountry2, FirstExamHabitationCountry2) \
    A(String, firstExamHabitationDuration2, FirstExamHabitationDuration2) \
    A(String, firstExamHabitationType2, FirstExamHabitationType2) \
    A(String, firstExamHabitationMobilityProgramType2, FirstExamHabitationMobilityProgramType2) \
    A(String, firstExamHabitationCountry3, FirstExamHabitationCountry3) \
    A(String, firstExamHabitationDuration3, FirstExamHabitationDuration3) \
    A(String, firstExamHabitationType3, FirstExamHabitationType3) \
    A(String, firstExamHabitationMobilityProgramType3, FirstExamHabitationMobilityProgramType3) \
    A(String, secondExamHabitationCountry1, SecondExamHabitationCountry1) \
    A(String, secondExamHabitationDuration1, SecondExamHabitationDuration1) \
    A(String, secondExamHabitationType1, SecondExamHabitationType1) \
    A(String, secondExamHabitationMobilityProgramType1, SecondExamHabitationMobilityProgramType1) \
    A(String, secondExamHabitationCountry2, SecondExamHabitationCountry2) \
    A(String, secondExamHabitationDuration2, SecondExamHabitationDuration2) \
    A(String, secondExamHabitationType2, SecondExamHabitationType2) \
    A(String, secondExamHabitationMobilityProgramType2, SecondExamHabitationMobilityProgramType2) \
    A(String, secondExamHabitationCountry3, SecondExamHabitationCountry3) \
    A(String, secondExamHabitationDuration3, SecondExamHabitationDuration3) \
    A(String, secondExamHabitationType3, SecondExamHabitationType3) \
    A(String, secondExamHabitationMobilityProgramType3, SecondExamHabitationMobilityProgramType3) \
    A(String, siteOfExamDistrictSignature, SiteOfExamDistrictSignature) \
    A(String, siteOfExamStateSignature, SiteOfExamStateSignature) \
    A(String, firstExamPromotionType, FirstExamPromotionType) \
    A(String, secondExamPromotionType, SecondExamPromotionType)

// Unlike the entity records, the filter is written as child elements, all optional through O, so a
// filter sets only the criteria it uses. For example, setting only lastname and pageNumber leaves
// the other O fields out. ArrayOfInt is not one of the aliases above, so it reaches this file
// through the pq7record.h include. The items of accessGroupIds are named "array".
#define PQ7_FIELDS_ProfileFilter2(A, E, O, U) \
    O(Int, pageNumber, PageNumber) \
    O(DateTime, editTimeStart, EditTimeStart) \
    O(DateTime, editTimeEnd, EditTimeEnd) \
    O(DateTime, createdTimeStart, CreatedTimeStart) \
    O(DateTime, createdTimeEnd, CreatedTimeEnd) \
    O(String, firstname, Firstname) \
    O(String, lastname, Lastname) \
    O(String, email, Email) \
    U(ArrayOfInt, accessGroupIds, AccessGroupIds, "array")

// The four page counters are required elements, unlike the optional pageNumber of ProfileFilter2.
// The profiles arrive as an ArrayOfProfile whose items are named "profile".
#define PQ7_FIELDS_ProfileResult(A, E, O, U) \
    E(Int, pageNumber, PageNumber) \
    E(Int, pageCount, PageCount) \
    E(Int, pageSize, PageSize) \
    E(Int, totalProfiles, TotalProfiles) \
    U(ArrayOfProfile, profiles, Profiles, "profile")

// These are the same id, labelDe and labelEn as in ProfileAddressGroup, but as required child
// elements instead of attributes. The two shapes therefore differ on the wire, and one table
// cannot serve both.
#define PQ7_FIELDS_ProfileAuthenticationAccessGroup(A, E, O, U) \
    E(Int, id, Id) \
    E(String, labelDe, LabelDe) \
    E(String, labelEn, LabelEn)

// All eight fields are required elements. id is Long like Profile's id, and birthday is a Date.
#define PQ7_FIELDS_ProfileAuthenticationProfileInfo(A, E, O, U) \
    E(Long, id, Id) \
    E(String, firstname, Firstname) \
    E(String, lastname, Lastname) \
    E(String, email, Email) \
    E(Date, birthday, Birthday) \
    E(String, countryCode, CountryCode) \
    E(String, language, Language) \
    E(String, gender, Gender)

// Same fields and element form as ProfileAuthenticationAccessGroup, with its own table so the two
// can change independently.
#define PQ7_FIELDS_ProfileAuthenticationSite(A, E, O, U) \
    E(Int, id, Id) \
    E(String, labelDe, LabelDe) \
    E(String, labelEn, LabelEn)

// success is required. profileInfo is an optional element held through std::unique_ptr, the only
// pointer field in these tables, so it can be empty without any ProfileAuthenticationProfileInfo
// object. The two arrays use the Array_Of_ aliases and name their items
// profileAuthenticationAccessGroup and profileAuthenticationSite.
#define PQ7_FIELDS_ProfileAuthenticationResult(A, E, O, U) \
    E(Boolean, success, Success) \
    O(std::unique_ptr<ProfileAuthenticationProfileInfo>, profileInfo, ProfileInfo) \
    U(Array_Of_ProfileAuthenticationAccessGroup, accessGroups, AccessGroups, "profileAuthenticationAccessGroup") \
    U(Array_Of_ProfileAuthenticationSite, sites, Sites, "profileAuthenticationSite")

// Every field is an attribute. name_, public_, System_ and type_ keep their spelling as written,
// including the capital S of System_, because the third argument forms the accessor names. Most
// fields are Boolean flags; id, parentId, position and type_ are Int, and description, en and
// name_ are String.
#define PQ7_FIELDS_AccessGroup(A, E, O, U) \
    A(Boolean, accessMeta, AccessMeta) \
    A(Boolean, active, Active) \
    A(Boolean, author, Author) \
    A(Boolean, community, Community) \
    A(String, description, Description) \
    A(String, en, En) \
    A(Int, id, Id) \
    A(Boolean, lecturer, Lecturer) \
    A(Boolean, login, Login) \
    A(String, name_, Name_) \
    A(Int, parentId, ParentId) \
    A(Int, position, Position) \
    A(Boolean, public_, Public_) \
    A(Boolean, showInTree, ShowInTree) \
    A(Boolean, System_, System_) \
    A(Int, type_, Type_)

// Only two attributes: groupId is Int like AccessGroup's id, and userId is Long like Profile's id.
#define PQ7_FIELDS_AccessGroupUser(A, E, O, U) \
    A(Int, groupId, GroupId) \
    A(Long, userId, UserId)

// ProspectiveInterest and ProspectiveInterestSite both carry profileBookingId and requestNumber.
// This table adds a study program and a focus id; the next one adds a siteId.
#define PQ7_FIELDS_ProspectiveInterest(A, E, O, U) \
    A(Int, profileBookingId, ProfileBookingId) \
    A(Int, studyProgramId, StudyProgramId) \
    A(Int, studyProgramFocusId, StudyProgramFocusId) \
    A(Int, requestNumber, RequestNumber)

#define PQ7_FIELDS_ProspectiveInterestSite(A, E, O, U) \
    A(Int, profileBookingId, ProfileBookingId) \
    A(Int, siteId, SiteId) \
    A(Int, requestNumber, RequestNumber)

// ProspectiveInquirySource and ProspectiveInquiryRoute have identical tables. Their Int id matches
// the type of ProfileBooking's inquirySourceId and inquiryRouteId, and each entry also has German
// and English names and an Int position.
#define PQ7_FIELDS_ProspectiveInquirySource(A, E, O, U) \
    A(Int, id, Id) \
    A(String, nameDe, NameDe) \
    A(String, nameEn, NameEn) \
    A(Int, position, Position)

#define PQ7_FIELDS_ProspectiveInquiryRoute(A, E, O, U) \
    A(Int, id, Id) \
    A(String, nameDe, NameDe) \
    A(String, nameEn, NameEn) \
    A(Int, position, Position)

// Each line generates one record class from its table. Element types come before the records that
// hold them: Profile before ProfileResult, and the three ProfileAuthentication child types before
// ProfileAuthenticationResult. This way each holder is defined with its member types complete, so
// a new type held by another record must be placed above that record.
PQ7_RECORD_CLASS(Profile, PQ7_FIELDS_Profile)
PQ7_RECORD_CLASS(ProfileBooking, PQ7_FIELDS_ProfileBooking)
PQ7_RECORD_CLASS(ProfileSemester, PQ7_FIELDS_ProfileSemester)
PQ7_RECORD_CLASS(ProfileAddress, PQ7_FIELDS_ProfileAddress)
PQ7_RECORD_CLASS(ProfileAddressGroup, PQ7_FIELDS_ProfileAddressGroup)
PQ7_RECORD_CLASS(ProfileAddressType, PQ7_FIELDS_ProfileAddressType)
PQ7_RECORD_CLASS(ProfileUniversityStatistic, PQ7_FIELDS_ProfileUniversityStatistic)
PQ7_RECORD_CLASS(ProfileFilter2, PQ7_FIELDS_ProfileFilter2)
PQ7_DERIVED_CLASS(ProfileFilter, ProfileFilter2)
PQ7_RECORD_CLASS(ProfileResult, PQ7_FIELDS_ProfileResult)
PQ7_RECORD_CLASS(ProfileAuthenticationAccessGroup, PQ7_FIELDS_ProfileAuthenticationAccessGroup)
PQ7_RECORD_CLASS(ProfileAuthenticationProfileInfo, PQ7_FIELDS_ProfileAuthenticationProfileInfo)
PQ7_RECORD_CLASS(ProfileAuthenticationSite, PQ7_FIELDS_ProfileAuthenticationSite)
PQ7_RECORD_CLASS(ProfileAuthenticationResult, PQ7_FIELDS_ProfileAuthenticationResult)
PQ7_RECORD_CLASS(AccessGroup, PQ7_FIELDS_AccessGroup)
PQ7_RECORD_CLASS(AccessGroupUser, PQ7_FIELDS_AccessGroupUser)
PQ7_RECORD_CLASS(ProspectiveInterest, PQ7_FIELDS_ProspectiveInterest)
PQ7_RECORD_CLASS(ProspectiveInterestSite, PQ7_FIELDS_ProspectiveInterestSite)
PQ7_RECORD_CLASS(ProspectiveInquirySource, PQ7_FIELDS_ProspectiveInquirySource)
PQ7_RECORD_CLASS(ProspectiveInquiryRoute, PQ7_FIELDS_ProspectiveInquiryRoute)

} // namespace kzweb::pq7
