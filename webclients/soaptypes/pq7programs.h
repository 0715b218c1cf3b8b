// Record and array types of the campus web service: study programs, cohorts, seminars, data
// sources, tags, contact history, the document pool, mailing lists and companies.
// One table per record type, fields in wire order: A(type, name, Name) an optional attribute,
// E/O a required/optional child element, U(type, name, Name, "items") an array of child elements.
// Adding a field is one line; accessors, flags and codec follow (see pq7record.h).
//
//   kzweb::pq7::StudyProgram lRec; lRec.setId(...); lRec.isIdSpecified();
#pragma once

#include "webclients/soaptypes/pq7record.h"

namespace kzweb::pq7 {

// Declares record classes and the array aliases that hold them. The forward declarations let each
// TPq7Array alias name its item type before any class body exists. Each PQ7_FIELDS_ table goes to
// PQ7_RECORD_CLASS, which expands it once into accessors and once into TPq7Slot members, so one
// table line decides a field's getter, setter, flag query and storage. A and O lines and U arrays
// get a flag query and a setter that raises the flag. E lines get no flag query, and their setter
// leaves the flag alone.
class StudyProgram;
class Cohort;
class Seminar;
class SeminarResult;
class SeminarFilter2;
class SeminarFilter;
class SeminarType;
class SeminarStatus;
class SeminarTag;
class SeminarPrice;
class SeminarFile;
class SeminarScope;
class SeminarLocation;
class SeminarLecturer;
class SeminarLecturerRole;
class FinancialCurrency;
class KeyValueData;
class DataSource;
class DataSourceField;
class DataSourceSelectBox;
class Tag;
class TagCategory;
class TagProfile;
class EntryType;
class ContactHistoryEntry;
class ContactHistoryFile;
class ContactHistoryFileDto;
class InfopoolDirectory;
class InfopoolFile;
class MailingList;
class Company;

using ArrayOfStudyProgram = TPq7Array<StudyProgram>;
using ArrayOfCohort = TPq7Array<Cohort>;
using Array_Of_Seminar = TPq7Array<Seminar>;
using ArrayOfSeminarType = TPq7Array<SeminarType>;
using ArrayOfSeminarStatus = TPq7Array<SeminarStatus>;
using ArrayOfSeminarTag = TPq7Array<SeminarTag>;
using ArrayOfSeminarPrice = TPq7Array<SeminarPrice>;
using ArrayOfSeminarFile = TPq7Array<SeminarFile>;
using ArrayOfSeminarScope = TPq7Array<SeminarScope>;
using ArrayOfSeminarLocation = TPq7Array<SeminarLocation>;
using ArrayOfSeminarLecturer = TPq7Array<SeminarLecturer>;
using Array_Of_SeminarLecturerRole = TPq7Array<SeminarLecturerRole>;
using ArrayOfFinancialCurrency = TPq7Array<FinancialCurrency>;
using DataSourceEntity = TPq7Array<KeyValueData>;
using ArrayOfDataSource = TPq7Array<DataSource>;
using ArrayOfDataSourceField = TPq7Array<DataSourceField>;
using ArrayOfDataSourceSelectBox = TPq7Array<DataSourceSelectBox>;
using ArrayOfTag = TPq7Array<Tag>;
using ArrayOfTagCategory = TPq7Array<TagCategory>;
using ArrayOfTagProfile = TPq7Array<TagProfile>;
using ArrayOfEntryType = TPq7Array<EntryType>;
using ArrayOfContactHistoryEntry = TPq7Array<ContactHistoryEntry>;
using ArrayOfContactHistoryFile = TPq7Array<ContactHistoryFile>;
using ArrayOfContactHistoryFileDto = TPq7Array<ContactHistoryFileDto>;
using ArrayOfDataSourceEntity = std::vector<DataSourceEntity>;

// Every line is an attribute, so each field has X(), setX() and isXSpecified(). Any assignment
// raises the flag, so setId(0) or setLabelDe(QString()) still counts as specified. The Date lines
// hold a std::unique_ptr<TXSDate>: startDate() returns a raw pointer that stays nullptr until
// setStartDate hands over an owned value, and a later set destroys the previous one.
#define PQ7_FIELDS_StudyProgram(A, E, O, U) \
    A(Int, id, Id) \
    A(String, shortcut, Shortcut) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn) \
    A(String, labelEn2, LabelEn2) \
    A(String, labelEn3, LabelEn3) \
    A(String, labelEs, LabelEs) \
    A(String, labelFr, LabelFr) \
    A(String, descriptionFirst, DescriptionFirst) \
    A(String, descriptionSecond, DescriptionSecond) \
    A(String, descriptionThird, DescriptionThird) \
    A(Int, faculty, Faculty) \
    A(Int, studyProgramModeDefault, StudyProgramModeDefault) \
    A(Int, studyProgramLeaderId, StudyProgramLeaderId) \
    A(Int, categoryId, CategoryId) \
    A(Int, division, Division) \
    A(Int, type_, Type_) \
    A(String, certificate, Certificate) \
    A(Int, certificateId, CertificateId) \
    A(String, certificateShortcut, CertificateShortcut) \
    A(String, certificateMale, CertificateMale) \
    A(String, certificateFemale, CertificateFemale) \
    A(Date, startDate, StartDate) \
    A(Date, endDate, EndDate) \
    A(Int, durationType, DurationType) \
    A(Int, durationCertain, DurationCertain) \
    A(String, certificateLabelDe, CertificateLabelDe) \
    A(String, certificateLabelEn, CertificateLabelEn) \
    A(String, certificateDescription, CertificateDescription) \
    A(String, dean, Dean) \
    A(Int, status, Status) \
    A(String, link, Link) \
    A(Int, charge, Charge) \
    A(String, currency, Currency) \
    A(String, accountingPeriod, AccountingPeriod) \
    A(Int, academy, Academy) \
    A(Int, matriculationNumerator, MatriculationNumerator) \
    A(String, matriculationNumeratorYear, MatriculationNumeratorYear) \
    A(String, subject, Subject) \
    A(String, subjectCustom, SubjectCustom) \
    A(Int, matriculationId, MatriculationId) \
    A(String, matriculationIdManual, MatriculationIdManual) \
    A(Int, ipFolder, IpFolder) \
    A(String, applicantCancellationSender, ApplicantCancellationSender) \
    A(Boolean, applicationAllowed, ApplicationAllowed) \
    A(String, applicantCancellationText, ApplicantCancellationText) \
    A(String, applicantCancellationSubject, ApplicantCancellationSubject) \
    A(Int, offerWs, OfferWs) \
    A(Int, offerSs, OfferSs) \
    A(Date, validFrom, ValidFrom) \
    A(Date, validTo, ValidTo) \
    A(Int, account, Account) \
    A(Int, balanceAccount, BalanceAccount) \
    A(String, applicantWaitlistSender, ApplicantWaitlistSender) \
    A(String, applicantWaitlistText, ApplicantWaitlistText) \
    A(String, applicantWaitlistSubject, ApplicantWaitlistSubject) \
    A(String, statisticStudyTimeType, StatisticStudyTimeType) \
    A(String, statisticGraduationSignature, StatisticGraduationSignature) \
    A(Int, applicationCategoryId, ApplicationCategoryId)

// The trailing underscore stays in the accessor names, so this table yields name_(), setName_()
// and isName_Specified(). TPq7Slot value-initializes, so active starts false and the participant
// counts start at 0; read the flag, not the value, to tell an unset field from a false or zero
// one.
#define PQ7_FIELDS_Cohort(A, E, O, U) \
    A(Boolean, active, Active) \
    A(String, activityNumber, ActivityNumber) \
    A(String, description, Description) \
    A(Date, endDate, EndDate) \
    A(Int, id, Id) \
    A(Int, minParticipants, MinParticipants) \
    A(Int, maxParticipants, MaxParticipants) \
    A(String, name_, Name_) \
    A(Int, siteId, SiteId) \
    A(Date, startDate, StartDate) \
    A(Int, startSemester, StartSemester) \
    A(Int, statusId, StatusId) \
    A(Int, studyDuration, StudyDuration) \
    A(String, studyDurationUnit, StudyDurationUnit) \
    A(Int, studyProgramId, StudyProgramId) \
    A(Int, aocCalculation, AocCalculation) \
    A(Int, planningType, PlanningType) \
    A(Boolean, readOnlyName, ReadOnlyName)

// These are all E lines, so PQ7_ACCESS_REQ applies: there is code() and setCode() but no
// isCodeSpecified(), and the setter never raises the slot's flag. A new record already holds id 0
// and empty strings.
#define PQ7_FIELDS_FinancialCurrency(A, E, O, U) \
    E(Int, id, Id) \
    E(String, code, Code) \
    E(String, labelDe, LabelDe) \
    E(String, labelEn, LabelEn) \
    E(String, symbol, Symbol) \
    E(String, color, Color)

// type_ is a String here but an Int in StudyProgram, so the two setType_ members take different
// argument types.
#define PQ7_FIELDS_SeminarFile(A, E, O, U) \
    E(Int, id, Id) \
    E(String, name_, Name_) \
    E(String, type_, Type_) \
    E(Boolean, showInFrontend, ShowInFrontend)

// Item type of Array_Of_SeminarLecturerRole, the role array of SeminarLecturer.
#define PQ7_FIELDS_SeminarLecturerRole(A, E, O, U) \
    E(Int, id, Id) \
    E(String, labelDe, LabelDe) \
    E(String, labelEn, LabelEn)

// profileId is a Long (qint64), while id and seminarId are Int. The U line stores a vector of
// unique_ptr: setRole takes it by value, so callers std::move a local vector into it, and role()
// returns a const reference. setRole with an empty vector still marks the field specified.
#define PQ7_FIELDS_SeminarLecturer(A, E, O, U) \
    E(Int, id, Id) \
    E(Int, seminarId, SeminarId) \
    E(Long, profileId, ProfileId) \
    E(Int, position, Position) \
    E(String, extra, Extra) \
    U(Array_Of_SeminarLecturerRole, role, Role, "seminarLecturerRole")

#define PQ7_FIELDS_SeminarLocation(A, E, O, U) \
    E(Int, id, Id) \
    E(String, courseLocationName, CourseLocationName) \
    E(String, courseRoomName, CourseRoomName) \
    E(String, conferenceSite, ConferenceSite)

// amount is an Int, so this record holds no fractional amount.
#define PQ7_FIELDS_SeminarPrice(A, E, O, U) \
    E(Int, id, Id) \
    E(Int, amount, Amount) \
    E(String, label_, Label_)

// Besides its array alias, this is the nested record type behind Seminar's optional scope field.
#define PQ7_FIELDS_SeminarScope(A, E, O, U) \
    E(Int, id, Id) \
    E(String, label_, Label_)

// showInFrontend and canRegistrate start false and, being E fields, have no flag to show whether
// they were set.
#define PQ7_FIELDS_SeminarStatus(A, E, O, U) \
    E(Int, id, Id) \
    E(String, label_, Label_) \
    E(Boolean, showInFrontend, ShowInFrontend) \
    E(Boolean, canRegistrate, CanRegistrate) \
    E(String, labelInFrontend, LabelInFrontend)

#define PQ7_FIELDS_SeminarTag(A, E, O, U) \
    E(Int, id, Id) \
    E(String, labelDe, LabelDe) \
    E(String, labelEn, LabelEn)

#define PQ7_FIELDS_SeminarType(A, E, O, U) \
    E(Int, id, Id) \
    E(String, label_, Label_)

// Seminar mixes three forms: E scalars without flags, U arrays with one flag each, and an O nested
// record. The quoted string on a U line is the items' element name, e.g. seminarPrice;
// PQ7_ACCESS_ARR and PQ7_MEMBER_ARR drop it. scope() returns SeminarScope* (nullptr until set),
// and setScope takes ownership and raises the flag even for an empty pointer. TPq7Record deletes
// copying, which also suppresses moves, so records travel only as unique_ptr.
#define PQ7_FIELDS_Seminar(A, E, O, U) \
    E(Int, id, Id) \
    E(String, internalNumber, InternalNumber) \
    E(String, name_, Name_) \
    E(String, subname, Subname) \
    E(Date, startDate, StartDate) \
    E(Date, endDate, EndDate) \
    E(Int, minParticipants, MinParticipants) \
    E(Int, maxParticipants, MaxParticipants) \
    E(String, participantsDescription, ParticipantsDescription) \
    E(String, description, Description) \
    E(String, methodology, Methodology) \
    U(ArrayOfSeminarType, type_, Type_, "seminarType") \
    U(ArrayOfSeminarStatus, status, Status, "seminarStatus") \
    U(ArrayOfSeminarTag, tag, Tag, "seminarTag") \
    U(ArrayOfSeminarPrice, price, Price, "seminarPrice") \
    U(ArrayOfSeminarFile, file_, File_, "seminarFile") \
    U(ArrayOfFinancialCurrency, currency, Currency, "financialCurrency") \
    U(ArrayOfSeminarLecturer, lecturer, Lecturer, "seminarLecturer") \
    U(ArrayOfSeminarLocation, location, Location, "seminarLocation") \
    O(std::unique_ptr<SeminarScope>, scope, Scope)

// The counters start at 0 and carry no flag, so a zero totalSeminars cannot be told apart from one
// that was never set.
#define PQ7_FIELDS_SeminarResult(A, E, O, U) \
    E(Int, pageNumber, PageNumber) \
    E(Int, pageCount, PageCount) \
    E(Int, pageSize, PageSize) \
    E(Int, totalSeminars, TotalSeminars) \
    U(Array_Of_Seminar, seminar, Seminar, "seminar")

// Every field is O, so a new filter has no flag raised. Setting pageNumber to 0 still raises its
// flag, and no call lowers a flag again, so leave out a criterion by not setting it. SeminarFilter
// derives from this class and adds no field, so only the TypeInfo it reports differs.
#define PQ7_FIELDS_SeminarFilter2(A, E, O, U) \
    O(Int, pageNumber, PageNumber) \
    O(Int, year, Year) \
    O(Int, month, Month) \
    O(Int, lecturerId, LecturerId) \
    O(Int, seminarTypeId, SeminarTypeId) \
    O(String, keyword, Keyword)

// Item type of DataSourceEntity, a TPq7Array of these pairs. ArrayOfDataSourceEntity is a
// std::vector of such arrays held by value, not through unique_ptr.
#define PQ7_FIELDS_KeyValueData(A, E, O, U) \
    A(String, key, Key) \
    A(String, value, Value)

#define PQ7_FIELDS_DataSource(A, E, O, U) \
    A(Int, id, Id) \
    A(String, name_, Name_) \
    A(String, dbTable, DbTable)

// type_ is a String here, as in SeminarFile.
#define PQ7_FIELDS_DataSourceField(A, E, O, U) \
    A(Int, id, Id) \
    A(String, name_, Name_) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn) \
    A(String, type_, Type_)

// position is an attribute with its own flag, so an explicit position 0 differs from no position.
#define PQ7_FIELDS_DataSourceSelectBox(A, E, O, U) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn) \
    A(Int, position, Position)

// The field tag gives class Tag the members tag() and setTag(), whose names differ from the class
// name only by case.
#define PQ7_FIELDS_Tag(A, E, O, U) \
    A(Int, categoryId, CategoryId) \
    A(Int, id, Id) \
    A(String, tag, Tag)

#define PQ7_FIELDS_TagCategory(A, E, O, U) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn) \
    A(String, color, Color)

// createdDate holds a TXSDateTime, which only stores its text:
// setCreatedDate(TXSDateTime::New(...)) keeps the string as given, and nothing here parses or
// converts it.
#define PQ7_FIELDS_TagProfile(A, E, O, U) \
    A(Int, id, Id) \
    A(DateTime, createdDate, CreatedDate) \
    A(Long, createdUser, CreatedUser) \
    A(Int, keywordId, KeywordId) \
    A(Long, profileId, ProfileId)

// Same shape as SeminarTag, but as attributes, so each label here has a flag.
#define PQ7_FIELDS_EntryType(A, E, O, U) \
    A(Int, id, Id) \
    A(String, labelDe, LabelDe) \
    A(String, labelEn, LabelEn)

// createTime and lastViewTime take a TXSDateTime, while deletedTime, editTime and timeOfContact
// take a TXSDate. Each TXSKind yields its own TXSValue class, so the compiler rejects passing one
// where the other is expected.
#define PQ7_FIELDS_ContactHistoryEntry(A, E, O, U) \
    A(String, area, Area) \
    A(String, content, Content) \
    A(DateTime, createTime, CreateTime) \
    A(Long, createUserId, CreateUserId) \
    A(Long, dataId, DataId) \
    A(Boolean, deleted, Deleted) \
    A(Date, deletedTime, DeletedTime) \
    A(Long, deletedUserId, DeletedUserId) \
    A(Date, editTime, EditTime) \
    A(Long, editUserId, EditUserId) \
    A(Int, id, Id) \
    A(DateTime, lastViewTime, LastViewTime) \
    A(String, subject, Subject) \
    A(Date, timeOfContact, TimeOfContact) \
    A(Int, type_, Type_) \
    A(Int, viewCount, ViewCount) \
    A(Int, communicationDirection, CommunicationDirection)

// The user fields are Long here, while InfopoolDirectory and InfopoolFile use Int for theirs.
#define PQ7_FIELDS_ContactHistoryFile(A, E, O, U) \
    A(DateTime, createdDate, CreatedDate) \
    A(Long, createdUser, CreatedUser) \
    A(Boolean, deleted, Deleted) \
    A(DateTime, deletedDate, DeletedDate) \
    A(Long, deletedUser, DeletedUser) \
    A(Int, documentType, DocumentType) \
    A(DateTime, editedDate, EditedDate) \
    A(Long, editedUser, EditedUser) \
    A(String, file_, File_) \
    A(String, format, Format) \
    A(Int, id, Id) \
    A(DateTime, lastView, LastView) \
    A(Long, lastViewedBy, LastViewedBy) \
    A(String, name_, Name_) \
    A(String, password, Password) \
    A(Int, size, Size) \
    A(String, type_, Type_) \
    A(Int, views, Views)

// These are ContactHistoryFile's fields in the same order, preceded by base64EncodedData. This is
// a separate class, not a subclass, so neither converts to the other. Because records cannot be
// copied, moving data across means setting each field, and each date needs a fresh owned value.
#define PQ7_FIELDS_ContactHistoryFileDto(A, E, O, U) \
    A(String, base64EncodedData, Base64EncodedData) \
    A(DateTime, createdDate, CreatedDate) \
    A(Long, createdUser, CreatedUser) \
    A(Boolean, deleted, Deleted) \
    A(DateTime, deletedDate, DeletedDate) \
    A(Long, deletedUser, DeletedUser) \
    A(Int, documentType, DocumentType) \
    A(DateTime, editedDate, EditedDate) \
    A(Long, editedUser, EditedUser) \
    A(String, file_, File_) \
    A(String, format, Format) \
    A(Int, id, Id) \
    A(DateTime, lastView, LastView) \
    A(Long, lastViewedBy, LastViewedBy) \
    A(String, name_, Name_) \
    A(String, password, Password) \
    A(Int, size, Size) \
    A(String, type_, Type_) \
    A(Int, views, Views)

// System_ keeps its capital letter in the accessors: System_(), setSystem_() and
// isSystem_Specified().
#define PQ7_FIELDS_InfopoolDirectory(A, E, O, U) \
    A(Int, id, Id) \
    A(Int, objectId, ObjectId) \
    A(String, name_, Name_) \
    A(DateTime, createdDate, CreatedDate) \
    A(Int, createdUser, CreatedUser) \
    A(DateTime, updatedDate, UpdatedDate) \
    A(Int, parentId, ParentId) \
    A(Boolean, hidden, Hidden) \
    A(Boolean, System_, System_) \
    A(DateTime, deletedDate, DeletedDate) \
    A(Int, deletedUser, DeletedUser) \
    A(Int, dataId, DataId) \
    A(String, dataType, DataType) \
    A(Int, dataSize, DataSize) \
    A(Int, priority, Priority) \
    A(String, description, Description) \
    A(DateTime, autodelete, Autodelete) \
    A(String, password, Password)

// autodeleteDate is a DateTime, like autodelete in InfopoolDirectory.
#define PQ7_FIELDS_InfopoolFile(A, E, O, U) \
    A(Int, accessNumber, AccessNumber) \
    A(DateTime, autodeleteDate, AutodeleteDate) \
    A(String, content, Content) \
    A(Int, courseId, CourseId) \
    A(DateTime, createdDate, CreatedDate) \
    A(Int, createdUser, CreatedUser) \
    A(Int, dataSize, DataSize) \
    A(String, dataType, DataType) \
    A(DateTime, deletedDate, DeletedDate) \
    A(Int, deletedUser, DeletedUser) \
    A(String, description, Description) \
    A(Int, folderId, FolderId) \
    A(String, hyperlink, Hyperlink) \
    A(Int, id, Id) \
    A(Int, infopoolType, InfopoolType) \
    A(String, keywords, Keywords) \
    A(String, name_, Name_) \
    A(Int, objectId, ObjectId) \
    A(String, password, Password) \
    A(Boolean, pending, Pending) \
    A(Int, priority, Priority) \
    A(DateTime, updatedDate, UpdatedDate)

#define PQ7_FIELDS_MailingList(A, E, O, U) \
    A(Int, id, Id) \
    A(Int, parentId, ParentId) \
    A(String, name_, Name_) \
    A(Boolean, showInTree, ShowInTree) \
    A(Int, size, Size) \
    A(Int, groupId, GroupId) \
    A(Int, siteId, SiteId) \
    A(String, descriptionText, DescriptionText)

// active and released start false, so check isActiveSpecified() before taking active() as a real
// answer.
#define PQ7_FIELDS_Company(A, E, O, U) \
    A(Int, id, Id) \
    A(Int, parentId, ParentId) \
    A(Int, advisorId, AdvisorId) \
    A(Int, editor, Editor) \
    A(Int, categoryId, CategoryId) \
    A(Int, keyInstitute, KeyInstitute) \
    A(Int, countryId, CountryId) \
    A(Int, branchId, BranchId) \
    A(Int, keyaccount, Keyaccount) \
    A(Int, logoJobCenter, LogoJobCenter) \
    A(String, name_, Name_) \
    A(String, name2, Name2) \
    A(String, name3, Name3) \
    A(String, abbreviation, Abbreviation) \
    A(String, translation, Translation) \
    A(String, telephone, Telephone) \
    A(String, fax, Fax) \
    A(String, email, Email) \
    A(String, internet, Internet) \
    A(String, street, Street) \
    A(String, street2, Street2) \
    A(String, additionalAddress, AdditionalAddress) \
    A(String, city, City) \
    A(String, zip, Zip) \
    A(String, comment, Comment) \
    A(String, other, Other) \
    A(Boolean, active, Active) \
    A(Boolean, released, Released) \
    A(String, customerIdentity, CustomerIdentity)

// SeminarFilter must follow SeminarFilter2 because a base class must be complete. Classes holding
// nested records through unique_ptr declare their constructor and destructor out of line, so the
// item types need to be complete only where those are defined.
PQ7_RECORD_CLASS(StudyProgram, PQ7_FIELDS_StudyProgram)
PQ7_RECORD_CLASS(Cohort, PQ7_FIELDS_Cohort)
PQ7_RECORD_CLASS(FinancialCurrency, PQ7_FIELDS_FinancialCurrency)
PQ7_RECORD_CLASS(SeminarFile, PQ7_FIELDS_SeminarFile)
PQ7_RECORD_CLASS(SeminarLecturerRole, PQ7_FIELDS_SeminarLecturerRole)
PQ7_RECORD_CLASS(SeminarLecturer, PQ7_FIELDS_SeminarLecturer)
PQ7_RECORD_CLASS(SeminarLocation, PQ7_FIELDS_SeminarLocation)
PQ7_RECORD_CLASS(SeminarPrice, PQ7_FIELDS_SeminarPrice)
PQ7_RECORD_CLASS(SeminarScope, PQ7_FIELDS_SeminarScope)
PQ7_RECORD_CLASS(SeminarStatus, PQ7_FIELDS_SeminarStatus)
PQ7_RECORD_CLASS(SeminarTag, PQ7_FIELDS_SeminarTag)
PQ7_RECORD_CLASS(SeminarType, PQ7_FIELDS_SeminarType)
PQ7_RECORD_CLASS(Seminar, PQ7_FIELDS_Seminar)
PQ7_RECORD_CLASS(SeminarResult, PQ7_FIELDS_SeminarResult)
PQ7_RECORD_CLASS(SeminarFilter2, PQ7_FIELDS_SeminarFilter2)
PQ7_DERIVED_CLASS(SeminarFilter, SeminarFilter2)
PQ7_RECORD_CLASS(KeyValueData, PQ7_FIELDS_KeyValueData)
PQ7_RECORD_CLASS(DataSource, PQ7_FIELDS_DataSource)
PQ7_RECORD_CLASS(DataSourceField, PQ7_FIELDS_DataSourceField)
PQ7_RECORD_CLASS(DataSourceSelectBox, PQ7_FIELDS_DataSourceSelectBox)
PQ7_RECORD_CLASS(Tag, PQ7_FIELDS_Tag)
PQ7_RECORD_CLASS(TagCategory, PQ7_FIELDS_TagCategory)
PQ7_RECORD_CLASS(TagProfile, PQ7_FIELDS_TagProfile)
PQ7_RECORD_CLASS(EntryType, PQ7_FIELDS_EntryType)
PQ7_RECORD_CLASS(ContactHistoryEntry, PQ7_FIELDS_ContactHistoryEntry)
PQ7_RECORD_CLASS(ContactHistoryFile, PQ7_FIELDS_ContactHistoryFile)
PQ7_RECORD_CLASS(ContactHistoryFileDto, PQ7_FIELDS_ContactHistoryFileDto)
PQ7_RECORD_CLASS(InfopoolDirectory, PQ7_FIELDS_InfopoolDirectory)
PQ7_RECORD_CLASS(InfopoolFile, PQ7_FIELDS_InfopoolFile)
PQ7_RECORD_CLASS(MailingList, PQ7_FIELDS_MailingList)
PQ7_RECORD_CLASS(Company, PQ7_FIELDS_Company)

} // namespace kzweb::pq7
