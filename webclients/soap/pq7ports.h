// The 23 port interfaces of the campus web service (Pq7), every operation in declaration order.
// One table line per operation: OP(result, name, (signature), (arguments), "parameter
// registrations", "result registration", called by the client objects). The registrations read
// `name=schema|core|financial[/items][@element]`: the element's namespace (the schema namespace of
// the port's own segment, of "core" or of "financial"), the element name of array items, and an
// element name other than the parameter's; a result names its element before "=". Parameters
// without a registration travel as unqualified elements named like the parameter.
//
// Usage (the twelve addressed ports come from the factories in pq7factories.h):
//
//   auto lPort = kzweb::pq7::GetProfileAddressPortType(true, {}, lSession);
//   std::unique_ptr<kzweb::pq7::ProfileAddress> lAddr = lPort->fetchProfileAddressById(12);
//   if (lAddr) { lAddr->setZip("12345"); lPort->saveProfileAddress(lAddr.get()); }
//
// Arguments stay the caller's; results belong to the caller. A SOAP fault raises EPq7SoapFault
// (its message is the faultstring); HTTP and transport errors and unreadable answers raise
// kz::EkzException with a German message naming the operation.
#pragma once

#include "webclients/soaptypes/pq7types.h"

#include <QByteArray>
#include <QString>

#include <memory>

// C++ keywords get a trailing "_" (the operation `delete` of the company port is `delete_`).
#define PQ7_PORT_MailingListServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(void, removeRecipients, (const MailingList *mailingList, const ArrayOfInt &recipientIds), (mailingList, recipientIds), "mailingList=schema recipientIds=core/array", "", false) \
    OP(void, addRecipients, (const MailingList *mailingList, const ArrayOfInt &recipientIds), (mailingList, recipientIds), "mailingList=schema recipientIds=core/array", "", false) \
    OP(ArrayOfInt, findRecipients, (const MailingList *findRecipientsRequest), (findRecipientsRequest), "findRecipientsRequest=schema", "findRecipientsResponse=core/array", false) \
    OP(std::unique_ptr<MailingList>, createMailingList, (), (), "", "createMailingListResponse=schema", false) \
    OP(std::unique_ptr<MailingList>, updateMailingList, (const MailingList *updateMailingListRequest), (updateMailingListRequest), "updateMailingListRequest=schema", "updateMailingListResponse=schema", false) \
    OP(void, deleteMailingList, (qint32 deleteMailingListRequest), (deleteMailingListRequest), "", "", false) \
    OP(std::unique_ptr<MailingList>, findMailingListById, (qint32 findMailingListByIdRequest), (findMailingListByIdRequest), "", "findMailingListByIdResponse=schema", false) \
    OP(ArrayOfInt, findAccessGroups, (const MailingList *mailingList), (mailingList), "mailingList=schema", "accessGroupIds=core/array", false) \
    OP(void, addAccessGroups, (const MailingList *mailingList, const ArrayOfInt &accessGroupIds), (mailingList, accessGroupIds), "mailingList=schema accessGroupIds=core/array", "", false) \
    OP(void, removeAccessGroups, (const MailingList *mailingList, const ArrayOfInt &accessGroupIds), (mailingList, accessGroupIds), "mailingList=schema accessGroupIds=core/array", "", false)

// No factory addresses this port, so nothing in these files builds a proxy for it. The C++
// parameter name_ is sent as the unqualified element name (registration name_=@name), so create
// writes a plain <name> element. It reads its Company from createResponse in the company schema
// namespace, while findById reads one from an element named company instead.
#define PQ7_PORT_CompanyServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<Company>, create, (const QString &name_), (name_), "name_=@name", "createResponse=schema", false) \
    OP(void, update, (const Company *company), (company), "company=schema", "", false) \
    OP(std::unique_ptr<Company>, findById, (qint32 companyId), (companyId), "", "company=schema", false) \
    OP(void, delete_, (qint32 companyId), (companyId), "", "", false)

// Core is the only port whose authenticate is not its first entry; because declaration order is
// table order, its virtuals are ping, login, authenticate. login is the one operation here flagged
// as called by the client objects. Its username and password have no registration, so they travel
// as unqualified elements named username and password, and the password element is one whose text
// TPq7Mask hides in debug copies. Neither QString result has a registration.
#define PQ7_PORT_CorePortType(OP) \
    OP(QString, ping, (), (), "", "", false) \
    OP(QString, login, (const QString &username, const QString &password), (username, password), "", "", true) \
    OP(void, authenticate, (), (), "", "", false)

// No factory addresses this port. Its array results name their items with a capital letter
// (/CourseLecture, /CourseLectureParticipant), unlike the lower-case item names of most other
// ports. A fetchCourseLectureByExample answer is therefore expected as a
// fetchCourseLectureByExampleResponse element in the schema namespace holding CourseLecture
// children; XML element names are case-sensitive, so the case written here matters.
#define PQ7_PORT_CourseLecturePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<CourseLecture>, fetchCourseLectureById, (qint32 courseLectureId), (courseLectureId), "", "fetchCourseLectureByIdResponse=schema", false) \
    OP(ArrayOfCourseLecture, fetchCourseLectureByExample, (const CourseLecture *courseLecture), (courseLecture), "courseLecture=schema", "fetchCourseLectureByExampleResponse=schema/CourseLecture", false) \
    OP(ArrayOfCourseLectureParticipant, fetchCourseLectureParticipantByExample, (const CourseLectureParticipant *participant), (participant), "participant=schema", "fetchCourseLectureParticipantByExampleResponse=schema/CourseLectureParticipant", false)

// Addressed by a factory with stem contactHistory. The three create-entry operations take keys of
// different widths: dataId and profileId are qint64, companyId is qint32. None of them has a
// registration, so subject, area and the key go out as unqualified elements named like the
// parameters. Only fetchBase64EncodedContactHistoryFilesByContactHistoryEntryIds sends an array:
// its ArrayOfInt is registered in the core namespace with items named array. Every array result
// names its items in lower camel case, for example contactHistoryFileDto.
#define PQ7_PORT_ContactHistoryServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<ContactHistoryEntry>, createContactHistoryEntry, (const QString &subject, const QString &area, qint64 dataId), (subject, area, dataId), "", "createContactHistoryEntryResponse=schema", false) \
    OP(std::unique_ptr<ContactHistoryEntry>, createContactHistoryEntryProfile, (const QString &subject, qint64 profileId), (subject, profileId), "", "createContactHistoryEntryProfileResponse=schema", false) \
    OP(std::unique_ptr<ContactHistoryEntry>, createContactHistoryEntryCompany, (const QString &subject, qint32 companyId), (subject, companyId), "", "createContactHistoryEntryCompanyResponse=schema", false) \
    OP(std::unique_ptr<ContactHistoryEntry>, fetchContactHistoryEntryById, (qint32 id), (id), "", "fetchContactHistoryEntryByIdResponse=schema", false) \
    OP(ArrayOfContactHistoryEntry, fetchContactHistoryEntryByExample, (const ContactHistoryEntry *fetchContactHistoryEntryByExampleRequest), (fetchContactHistoryEntryByExampleRequest), "fetchContactHistoryEntryByExampleRequest=schema", "fetchContactHistoryEntryByExampleResponse=schema/contactHistoryEntry", false) \
    OP(ArrayOfContactHistoryEntry, fetchContactHistoryEntryByProfile, (qint64 profileId), (profileId), "", "fetchContactHistoryEntryByProfileResponse=schema/contactHistoryEntry", false) \
    OP(ArrayOfContactHistoryEntry, fetchContactHistoryEntryByCompany, (qint32 companyId), (companyId), "", "fetchContactHistoryEntryByCompanyResponse=schema/contactHistoryEntry", false) \
    OP(std::unique_ptr<ContactHistoryEntry>, saveContactHistoryEntry, (const ContactHistoryEntry *saveContactHistoryEntryRequest), (saveContactHistoryEntryRequest), "saveContactHistoryEntryRequest=schema", "saveContactHistoryEntryResponse=schema", false) \
    OP(void, deleteContactHistoryEntry, (const ContactHistoryEntry *deleteContactHistoryEntryRequest), (deleteContactHistoryEntryRequest), "deleteContactHistoryEntryRequest=schema", "", false) \
    OP(void, markDeletedContactHistoryEntry, (const ContactHistoryEntry *markDeletedContactHistoryEntryRequest), (markDeletedContactHistoryEntryRequest), "markDeletedContactHistoryEntryRequest=schema", "", false) \
    OP(std::unique_ptr<ContactHistoryFile>, createContactHistoryFile, (), (), "", "createContactHistoryFileResponse=schema", false) \
    OP(std::unique_ptr<ContactHistoryFile>, fetchContactHistoryFileById, (qint32 id), (id), "", "fetchContactHistoryFileByIdResponse=schema", false) \
    OP(ArrayOfContactHistoryFile, fetchContactHistoryFileByExample, (const ContactHistoryFile *fetchContactHistoryFileByExampleRequest), (fetchContactHistoryFileByExampleRequest), "fetchContactHistoryFileByExampleRequest=schema", "fetchContactHistoryFileByExampleResponse=schema/contactHistoryFile", false) \
    OP(ArrayOfContactHistoryFileDto, fetchBase64EncodedContactHistoryFilesByContactHistoryEntryIds, (const ArrayOfInt &contactHistoryEntryIds), (contactHistoryEntryIds), "contactHistoryEntryIds=core/array", "fetchBase64EncodedContactHistoryFilesByContactHistoryEntryIdsResponse=schema/contactHistoryFileDto", false) \
    OP(ArrayOfContactHistoryFileDto, fetchBase64EncodedFilesByEntryId, (qint32 contactHistoryEntryId), (contactHistoryEntryId), "", "fetchBase64EncodedFilesByEntryIdResponse=schema/contactHistoryFileDto", false) \
    OP(std::unique_ptr<ContactHistoryFile>, saveContactHistoryFile, (const ContactHistoryFile *saveContactHistoryFileRequest), (saveContactHistoryFileRequest), "saveContactHistoryFileRequest=schema", "saveContactHistoryFileResponse=schema", false) \
    OP(void, deleteContactHistoryFile, (const ContactHistoryFile *deleteContactHistoryFileRequest), (deleteContactHistoryFileRequest), "deleteContactHistoryFileRequest=schema", "", false) \
    OP(void, uploadContactHistoryFile, (qint32 contactHistoryId, const QString &fileName, const QString &base64Encode), (contactHistoryId, fileName, base64Encode), "", "", false) \
    OP(ArrayOfEntryType, fetchEntryTypeAll, (), (), "", "fetchEntryTypeAllResponse=schema/entryType", false)

// No factory addresses this port. Both fetches take a qint32 id, sent as an unqualified element,
// and read one record from the schema namespace of segment gradeModule, for example from
// fetchGradeModuleByIdResponse.
#define PQ7_PORT_GradeModulePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<GradeModule>, fetchGradeModuleById, (qint32 gradeModuleId), (gradeModuleId), "", "fetchGradeModuleByIdResponse=schema", false) \
    OP(std::unique_ptr<GradeModuleVersion>, fetchGradeModuleVersionById, (qint32 gradeModuleVersionId), (gradeModuleVersionId), "", "fetchGradeModuleVersionByIdResponse=schema", false)

// Addressed by a factory (service AccessGroupService, stem accessGroup). createAccessGroup's first
// parameter is written System_ in C++ but sent as the element system, while showInTree keeps its
// own name. deleteAccessGroup returns bool yet has no result registration, unlike saveAccessGroup,
// which names saveAccessGroupResponse. Only saveAccessGroupUser and deleteAccessGroupUser are
// flagged as called by the client objects, so changing their signatures affects those callers as
// well as this table.
#define PQ7_PORT_AccessGroupServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<AccessGroup>, createAccessGroup, (bool System_, bool showInTree), (System_, showInTree), "System_=@system", "createAccessGroupResponse=schema", false) \
    OP(std::unique_ptr<AccessGroup>, fetchAccessGroupById, (qint32 id), (id), "", "fetchAccessGroupByIdResponse=schema", false) \
    OP(ArrayOfAccessGroup, fetchAccessGroupAll, (), (), "", "fetchAccessGroupAllResponse=schema/accessGroup", false) \
    OP(ArrayOfAccessGroup, fetchAccessGroupByExample, (const AccessGroup *fetchAccessGroupByExampleRequest), (fetchAccessGroupByExampleRequest), "fetchAccessGroupByExampleRequest=schema", "fetchAccessGroupByExampleResponse=schema/accessGroup", false) \
    OP(std::unique_ptr<AccessGroup>, saveAccessGroup, (const AccessGroup *saveAccessGroupRequest), (saveAccessGroupRequest), "saveAccessGroupRequest=schema", "saveAccessGroupResponse=schema", false) \
    OP(bool, deleteAccessGroup, (const AccessGroup *deleteAccessGroupRequest), (deleteAccessGroupRequest), "deleteAccessGroupRequest=schema", "", false) \
    OP(std::unique_ptr<AccessGroupUser>, createAccessGroupUser, (qint32 groupId, qint32 userId), (groupId, userId), "", "createAccessGroupUserResponse=schema", false) \
    OP(ArrayOfAccessGroupUser, fetchAccessGroupUserAll, (), (), "", "fetchAccessGroupUserAllResponse=schema/accessGroupUser", false) \
    OP(ArrayOfAccessGroupUser, fetchAccessGroupUserByUserId, (qint32 userId), (userId), "", "fetchAccessGroupUserByUserIdResponse=schema/accessGroupUser", false) \
    OP(ArrayOfAccessGroupUser, fetchAccessGroupUserByExample, (const AccessGroupUser *fetchAccessGroupUserByExampleRequest), (fetchAccessGroupUserByExampleRequest), "fetchAccessGroupUserByExampleRequest=schema", "fetchAccessGroupUserByExampleResponse=schema/accessGroupUser", false) \
    OP(std::unique_ptr<AccessGroupUser>, saveAccessGroupUser, (const AccessGroupUser *saveAccessGroupUserRequest), (saveAccessGroupUserRequest), "saveAccessGroupUserRequest=schema", "saveAccessGroupUserResponse=schema", true) \
    OP(void, deleteAccessGroupUser, (const AccessGroupUser *deleteAccessGroupUserRequest), (deleteAccessGroupUserRequest), "deleteAccessGroupUserRequest=schema", "", true)

// No factory addresses this port. Unlike the *Response names of most ports, all three directory
// reads name the result element infopoolDirectory, and uploadInfopoolFile names infopoolFile.
// createInfopoolDirectory sends name_ as the element name. saveInfopoolDirectory and
// deleteInfopoolDirectory answer with a bool and have no result registration.
#define PQ7_PORT_InfopoolPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<InfopoolDirectory>, createInfopoolDirectory, (const QString &name_, qint32 parentFolderId), (name_, parentFolderId), "name_=@name", "infopoolDirectory=schema", false) \
    OP(std::unique_ptr<InfopoolDirectory>, fetchInfopoolDirectoryById, (qint32 infopoolDirectoryId), (infopoolDirectoryId), "", "infopoolDirectory=schema", false) \
    OP(bool, saveInfopoolDirectory, (const InfopoolDirectory *directory), (directory), "directory=schema", "", false) \
    OP(bool, deleteInfopoolDirectory, (const InfopoolDirectory *directory), (directory), "directory=schema", "", false) \
    OP(std::unique_ptr<InfopoolDirectory>, fetchInfopoolDirectoryByProfileId, (qint32 profileId), (profileId), "", "infopoolDirectory=schema", false) \
    OP(std::unique_ptr<InfopoolFile>, uploadInfopoolFile, (qint32 infopoolFolderId, const QString &base64EncodedString, const QString &filename, const QString &description), (infopoolFolderId, base64EncodedString, filename, description), "", "infopoolFile=schema", false)

// No factory addresses this port. Both operations return the text of the element registered as
// @message: there is no namespace part, only the element name message. The date-time arguments are
// plain QStrings sent unqualified as startDateTime and endDateTime, and nothing in this table
// constrains their format. OnlineExamSubjectEnrolmentPortType has the same two operation names,
// with a differently named id parameter.
#define PQ7_PORT_OnlineExamModuleEnrolmentPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(QString, startOnlineExamById, (qint32 onlineExamModuleEnrolmentId, const QString &startDateTime), (onlineExamModuleEnrolmentId, startDateTime), "", "@message", false) \
    OP(QString, endOnlineExamById, (qint32 onlineExamModuleEnrolmentId, const QString &endDateTime), (onlineExamModuleEnrolmentId, endDateTime), "", "@message", false)

// Addressed by a factory whose WSDL service name is GradeSubjectServiceService, doubled as written
// in the port table. That name must match the service in the document, because the WSDL reader
// looks up the soap:address by service and port. The version operations take their record as
// subjectObj for save and delete but as gradeSubjectVersion for the by-example query. Each
// registration follows its own parameter name, so the element names differ between those calls.
#define PQ7_PORT_GradeSubjectServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<GradeSubject>, createGradeSubject, (), (), "", "createGradeSubjectResponse=schema", false) \
    OP(std::unique_ptr<GradeSubject>, fetchGradeSubjectById, (qint32 id), (id), "", "fetchGradeSubjectByIdResponse=schema", false) \
    OP(ArrayOfGradeSubject, fetchGradeSubjectAll, (), (), "", "fetchGradeSubjectAllResponse=schema/gradeSubject", false) \
    OP(ArrayOfGradeSubject, fetchGradeSubjectByExample, (const GradeSubject *fetchGradeSubjectByExampleRequest), (fetchGradeSubjectByExampleRequest), "fetchGradeSubjectByExampleRequest=schema", "fetchGradeSubjectByExampleResponse=schema/gradeSubject", false) \
    OP(std::unique_ptr<GradeSubject>, saveGradeSubject, (const GradeSubject *saveGradeSubjectRequest), (saveGradeSubjectRequest), "saveGradeSubjectRequest=schema", "saveGradeSubjectResponse=schema", false) \
    OP(void, deleteGradeSubject, (const GradeSubject *deleteGradeSubjectRequest), (deleteGradeSubjectRequest), "deleteGradeSubjectRequest=schema", "", false) \
    OP(std::unique_ptr<GradeSubjectVersion>, createGradeSubjectVersion, (qint32 subjectId), (subjectId), "", "createGradeSubjectVersionResponse=schema", false) \
    OP(std::unique_ptr<GradeSubjectVersion>, fetchGradeSubjectVersionById, (qint32 id), (id), "", "fetchGradeSubjectVersionByIdResponse=schema", false) \
    OP(ArrayOfGradeSubjectVersion, fetchGradeSubjectVersionAll, (), (), "", "fetchGradeSubjectVersionAllResponse=schema/gradeSubjectVersion", false) \
    OP(std::unique_ptr<GradeSubjectVersion>, saveGradeSubjectVersion, (const GradeSubjectVersion *subjectObj), (subjectObj), "subjectObj=schema", "saveGradeSubjectVersionResponse=schema", false) \
    OP(void, deleteGradeSubjectVersion, (const GradeSubjectVersion *subjectObj), (subjectObj), "subjectObj=schema", "", false) \
    OP(ArrayOfGradeSubjectVersion, fetchGradeSubjectVersionByExample, (const GradeSubjectVersion *gradeSubjectVersion), (gradeSubjectVersion), "gradeSubjectVersion=schema", "fetchGradeSubjectVersionByExampleResponse=schema/gradeSubjectVersion", false)

// Addressed by a factory with stem grade. Grades can be listed only per booking:
// fetchGradeByProfileBookingId answers with grade items under
// fetchGradeByProfileBookingIdResponse. createGrade has no parameters and reads one Grade from
// createGradeResponse.
#define PQ7_PORT_GradeServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<Grade>, createGrade, (), (), "", "createGradeResponse=schema", false) \
    OP(ArrayOfGrade, fetchGradeByProfileBookingId, (qint32 profileBookingId), (profileBookingId), "", "fetchGradeByProfileBookingIdResponse=schema/grade", false) \
    OP(std::unique_ptr<Grade>, saveGrade, (const Grade *saveGradeRequest), (saveGradeRequest), "saveGradeRequest=schema", "saveGradeResponse=schema", false) \
    OP(void, deleteGrade, (const Grade *deleteGradeRequest), (deleteGradeRequest), "deleteGradeRequest=schema", "", false)

// The largest addressed port. Four operations are flagged as called by the client objects:
// fetchProfileById, saveProfile, fetchProfilePicture and updateProfilePassword. Profile ids are
// qint64 in most operations but qint32 in assignProfilePictureByBase64EncodedString and
// updateProfilePassword, so a value above 2147483647 cannot be passed to those two.
// addSiteToProfile and removeSiteFromProfile list siteId and profileId in opposite orders.
// authenticateUser and updateProfilePassword send an unqualified password element, which TPq7Mask
// hides in debug copies. The two id-list queries differ in type, ArrayOfLong for profiles and
// ArrayOfInt for access groups, and both use core items named array.
#define PQ7_PORT_ProfilePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(void, assignProfilePictureByBase64EncodedString, (const QString &base64EncodedString, qint32 profileId), (base64EncodedString, profileId), "", "", false) \
    OP(std::unique_ptr<Profile>, createProfile, (), (), "", "createProfileResponse=schema", false) \
    OP(std::unique_ptr<Profile>, fetchProfileById, (qint64 profileId), (profileId), "", "fetchProfileByIdResponse=schema", true) \
    OP(ArrayOfProfile, fetchProfileByExample, (const Profile *exampleProfile), (exampleProfile), "exampleProfile=schema", "fetchProfileByExampleResponse=schema/profile", false) \
    OP(std::unique_ptr<Profile>, saveProfile, (const Profile *profile), (profile), "profile=schema", "saveProfileResponse=schema", true) \
    OP(void, deleteProfile, (const Profile *profile), (profile), "profile=schema", "", false) \
    OP(std::unique_ptr<ProfileBooking>, createBooking, (qint64 profileId, qint32 statusId), (profileId, statusId), "", "createBookingResponse=schema", false) \
    OP(ArrayOfProfileBooking, fetchBookingsByProfileId, (qint64 profileId), (profileId), "", "fetchBookingsByProfileIdResponse=schema/profileBooking", false) \
    OP(ArrayOfProfileBooking, fetchBookingsByExample, (const ProfileBooking *exampleBooking), (exampleBooking), "exampleBooking=schema", "fetchBookingsByExampleResponse=schema/profileBooking", false) \
    OP(std::unique_ptr<ProfileBooking>, fetchBookingById, (qint32 bookingId), (bookingId), "", "fetchBookingByIdResponse=schema", false) \
    OP(std::unique_ptr<ProfileBooking>, saveBooking, (const ProfileBooking *booking), (booking), "booking=schema", "saveBookingResponse=schema", false) \
    OP(void, deleteBooking, (const ProfileBooking *booking), (booking), "booking=schema", "", false) \
    OP(QString, addSiteToProfile, (qint32 siteId, qint64 profileId), (siteId, profileId), "", "", false) \
    OP(QString, removeSiteFromProfile, (qint64 profileId, qint32 siteId), (profileId, siteId), "", "", false) \
    OP(ArrayOfProfile, fetchProfileByProfileIds, (const ArrayOfLong &profileIds), (profileIds), "profileIds=core/array", "fetchProfileByProfileIdsResponse=schema/profile", false) \
    OP(QByteArray, fetchProfilePicture, (qint64 profileId), (profileId), "", "", true) \
    OP(ArrayOfProfile, fetchProfileByAccessGroupIds, (const ArrayOfInt &accessGroupIds), (accessGroupIds), "accessGroupIds=core/array", "fetchProfileByAccessGroupIdsResponse=schema/profile", false) \
    OP(std::unique_ptr<ProfileResult>, fetchProfileByFilter, (const ProfileFilter *filter), (filter), "filter=schema", "fetchProfileByFilterResponse=schema", false) \
    OP(std::unique_ptr<ProfileAuthenticationResult>, authenticateUser, (const QString &username, const QString &password), (username, password), "", "profileAuthenticationResult=schema", false) \
    OP(QString, updateProfilePassword, (qint32 profileId, const QString &password), (profileId, password), "", "@message", true)

// No factory addresses this port. The inquiry source and route lookups take a qint32 whose
// parameter name ends in ById, and that name, unqualified, is the element that is sent. The
// interest-site operations mirror the interest ones but create from a profileBookingId and a
// siteId. deleteProspectiveInterestSite returns nothing, so the only sign of failure is a raised
// fault or exception.
#define PQ7_PORT_ProspectivePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<ProspectiveInterest>, createProspectiveInterest, (qint32 profileBookingId, qint32 studyProgramId), (profileBookingId, studyProgramId), "", "createProspectiveInterestResponse=schema", false) \
    OP(ArrayOfProspectiveInterest, fetchProspectiveInterestByProfileBookingId, (qint32 profileBookingId), (profileBookingId), "", "fetchProspectiveInterestByProfileBookingIdResponse=schema/prospectiveInterest", false) \
    OP(ArrayOfProspectiveInterest, fetchProspectiveInterestByExample, (const ProspectiveInterest *example), (example), "example=schema", "fetchProspectiveInterestByExampleResponse=schema/prospectiveInterest", false) \
    OP(std::unique_ptr<ProspectiveInterest>, saveProspectiveInterest, (const ProspectiveInterest *prospectiveInterest), (prospectiveInterest), "prospectiveInterest=schema", "saveProspectiveInterestResponse=schema", false) \
    OP(void, deleteProspectiveInterest, (const ProspectiveInterest *prospectiveInterest), (prospectiveInterest), "prospectiveInterest=schema", "", false) \
    OP(std::unique_ptr<ProspectiveInquirySource>, fetchProspectiveInquirySourceById, (qint32 prospectiveInquirySourceById), (prospectiveInquirySourceById), "", "fetchProspectiveInquirySourceByIdResponse=schema", false) \
    OP(ArrayOfProspectiveInquirySource, fetchProspectiveInquirySourceAll, (), (), "", "fetchProspectiveInquirySourceAllResponse=schema/prospectiveInquirySource", false) \
    OP(std::unique_ptr<ProspectiveInquiryRoute>, fetchProspectiveInquiryRouteById, (qint32 prospectiveInquiryRouteById), (prospectiveInquiryRouteById), "", "fetchProspectiveInquiryRouteByIdResponse=schema", false) \
    OP(ArrayOfProspectiveInquiryRoute, fetchProspectiveInquiryRouteAll, (), (), "", "fetchProspectiveInquiryRouteAllResponse=schema/prospectiveInquiryRoute", false) \
    OP(std::unique_ptr<ProspectiveInterestSite>, createProspectiveInterestSite, (qint32 profileBookingId, qint32 siteId), (profileBookingId, siteId), "", "createProspectiveInterestSiteResponse=schema", false) \
    OP(std::unique_ptr<ProspectiveInterestSite>, saveProspectiveInterestSite, (const ProspectiveInterestSite *prospectiveInterestSite), (prospectiveInterestSite), "prospectiveInterestSite=schema", "saveProspectiveInterestSiteResponse=schema", false) \
    OP(ArrayOfProspectiveInterestSite, fetchProspectiveInterestSiteByProfileBooking, (qint32 profileBookingId), (profileBookingId), "", "fetchProspectiveInterestSiteByProfileBookingResponse=schema/prospectiveInterestSite", false) \
    OP(void, deleteProspectiveInterestSite, (const ProspectiveInterestSite *prospectiveInterestSite), (prospectiveInterestSite), "prospectiveInterestSite=schema", "", false)

// Addressed by a factory. DataSourceEntity carries an item registration (/fieldValues in the
// schema namespace) like an array type, and is taken by const reference and returned by value
// instead of through pointers. createEntityByDataSource reads from dataSourceEntity and
// fetchDataSourceRowById from the singular dataSourceField. fetchDataSourceFields and
// fetchDataSourceRowAll both read from dataSourceFields, the first with dataSourceField items and
// the second with items named array. The three entity operations are flagged as called by the
// client objects.
#define PQ7_PORT_DataSourcePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(DataSourceEntity, createEntityByDataSource, (qint32 dataSourceId), (dataSourceId), "", "dataSourceEntity=schema/fieldValues", true) \
    OP(bool, saveEntityByDataSource, (const DataSourceEntity &dataSourceEntity, qint32 dataSourceId), (dataSourceEntity, dataSourceId), "dataSourceEntity=schema/fieldValues", "", true) \
    OP(ArrayOfDataSource, fetchDataSourceAll, (), (), "", "dataSources=schema/dataSource", false) \
    OP(ArrayOfDataSourceField, fetchDataSourceFields, (qint32 dataSourceId), (dataSourceId), "", "dataSourceFields=schema/dataSourceField", false) \
    OP(ArrayOfDataSourceEntity, fetchDataSourceRowAll, (qint32 dataSourceId), (dataSourceId), "", "dataSourceFields=schema/array", false) \
    OP(ArrayOfDataSourceSelectBox, fetchDataSourceSelectBoxValuesByDataSourceIdAndFieldId, (qint32 dataSourceId, qint32 fieldId), (dataSourceId, fieldId), "", "dataSourceSelectBoxValues=schema/dataSourceSelectBox", false) \
    OP(DataSourceEntity, fetchDataSourceRowById, (qint32 dataSourceId, qint32 rowId), (dataSourceId, rowId), "", "dataSourceField=schema/fieldValues", true)

// Addressed by a factory under the segment and stem profileSemester, not a name derived from
// StudentService. Without WSDL it therefore posts to base + "/soap/profileSemester"; with WSDL it
// reads "/soap/profileSemester.wsdl" and looks for service StudentService. createProfileSemester
// takes four qint32 values, all unqualified elements, listed in the order profileId,
// profileBookingId, year, term.
#define PQ7_PORT_StudentServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(ArrayOfProfileSemester, fetchProfileSemestersByProfileBookingId, (qint32 profileBookingId), (profileBookingId), "", "fetchProfileSemestersByProfileBookingIdResponse=schema/profileSemester", false) \
    OP(void, deleteProfileSemester, (const ProfileSemester *profileSemester), (profileSemester), "profileSemester=schema", "", false) \
    OP(std::unique_ptr<ProfileSemester>, createProfileSemester, (qint32 profileId, qint32 profileBookingId, qint32 year, qint32 term), (profileId, profileBookingId, year, term), "", "createProfileSemesterResponse=schema", false) \
    OP(std::unique_ptr<ProfileSemester>, saveProfileSemester, (const ProfileSemester *profileSemester), (profileSemester), "profileSemester=schema", "saveProfileSemesterResponse=schema", false)

// Addressed by a factory. The parameter of saveProfileUniversityStatistic has the same name as its
// type. Both that parameter and the fetch result use the capitalised element
// ProfileUniversityStatistic in the schema namespace, not a *Response wrapper name. Within the
// function, the name refers to the parameter, which is what the arguments column passes on. Both
// operations are flagged as called by the client objects, and the save answers with a bool and has
// no result registration.
#define PQ7_PORT_ProfileUniversityStatisticPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<ProfileUniversityStatistic>, fetchProfileUniversityStatistic, (qint32 profileId), (profileId), "", "ProfileUniversityStatistic=schema", true) \
    OP(bool, saveProfileUniversityStatistic, (const ProfileUniversityStatistic *ProfileUniversityStatistic), (ProfileUniversityStatistic), "ProfileUniversityStatistic=schema", "", true)

// Addressed by a factory, though apart from authenticate it offers one query. fetchCohortByExample
// sends the example as cohort in the schema namespace and reads cohort items from
// fetchCohortByExampleResponse.
#define PQ7_PORT_CohortPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(ArrayOfCohort, fetchCohortByExample, (const Cohort *cohort), (cohort), "cohort=schema", "fetchCohortByExampleResponse=schema/cohort", false)

// No factory addresses this port. It is the only port that uses the financial namespace:
// fetchFinancialCurrencyAll reads financialCurrency items from financialCurrencyArray there, while
// the other list results use *Array element names in the port's own schema namespace.
// fetchSeminarFileContent returns QByteArray with no result registration, like fetchProfilePicture
// in the profile port; TPq7ResponseReader::Bytes reads such content as the base64 text of the
// wrapper's first child.
#define PQ7_PORT_SeminarPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<SeminarResult>, fetchByFilter, (const SeminarFilter *filter), (filter), "filter=schema", "seminarResult=schema", false) \
    OP(ArrayOfSeminarType, fetchSeminarTypeAll, (), (), "", "seminarTypeArray=schema/seminarType", false) \
    OP(ArrayOfSeminarStatus, fetchSeminarStatusAll, (), (), "", "seminarStatusArray=schema/seminarStatus", false) \
    OP(ArrayOfSeminarTag, fetchSeminarTagAll, (), (), "", "seminarTagArray=schema/seminarTag", false) \
    OP(ArrayOfFinancialCurrency, fetchFinancialCurrencyAll, (), (), "", "financialCurrencyArray=financial/financialCurrency", false) \
    OP(ArrayOfSeminarLecturer, fetchSeminarLecturerAll, (), (), "", "seminarLecturerArray=schema/seminarLecturer", false) \
    OP(ArrayOfSeminarLocation, fetchSeminarLocationAll, (), (), "", "seminarLocationArray=schema/seminarLocation", false) \
    OP(QByteArray, fetchSeminarFileContent, (qint32 seminarFileId), (seminarFileId), "", "", false) \
    OP(ArrayOfSeminarScope, fetchSeminarScopeAll, (), (), "", "seminarScopeArray=schema/seminarScope", false)

// Addressed by a factory with stem tag. It covers three record kinds, TagCategory, Tag and
// TagProfile, each with its own create, fetch, save and delete operations. createTagCategory and
// createTag take no parameters, whereas createTagProfile takes a profileId and a keywordId. The
// TagProfile operations come in a different order (delete before save, create last). Because the
// interface follows table order, moving any line changes the virtual table layout that compiled
// callers depend on.
#define PQ7_PORT_TagServicePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<TagCategory>, createTagCategory, (), (), "", "createTagCategoryResponse=schema", false) \
    OP(std::unique_ptr<TagCategory>, fetchTagCategoryById, (qint32 id), (id), "", "fetchTagCategoryByIdResponse=schema", false) \
    OP(ArrayOfTagCategory, fetchTagCategoryAll, (), (), "", "fetchTagCategoryAllResponse=schema/tagCategory", false) \
    OP(ArrayOfTagCategory, fetchTagCategoryByExample, (const TagCategory *fetchTagCategoryByExampleRequest), (fetchTagCategoryByExampleRequest), "fetchTagCategoryByExampleRequest=schema", "fetchTagCategoryByExampleResponse=schema/tagCategory", false) \
    OP(std::unique_ptr<TagCategory>, saveTagCategory, (const TagCategory *saveTagCategoryRequest), (saveTagCategoryRequest), "saveTagCategoryRequest=schema", "saveTagCategoryResponse=schema", false) \
    OP(void, deleteTagCategory, (const TagCategory *deleteTagCategoryRequest), (deleteTagCategoryRequest), "deleteTagCategoryRequest=schema", "", false) \
    OP(std::unique_ptr<Tag>, createTag, (), (), "", "createTagResponse=schema", false) \
    OP(std::unique_ptr<Tag>, fetchTagById, (qint32 id), (id), "", "fetchTagByIdResponse=schema", false) \
    OP(ArrayOfTag, fetchTagAll, (), (), "", "fetchTagAllResponse=schema/tag", false) \
    OP(ArrayOfTag, fetchTagByExample, (const Tag *fetchTagByExampleRequest), (fetchTagByExampleRequest), "fetchTagByExampleRequest=schema", "fetchTagByExampleResponse=schema/tag", false) \
    OP(std::unique_ptr<Tag>, saveTag, (const Tag *saveTagRequest), (saveTagRequest), "saveTagRequest=schema", "saveTagResponse=schema", false) \
    OP(void, deleteTag, (const Tag *deleteTagRequest), (deleteTagRequest), "deleteTagRequest=schema", "", false) \
    OP(ArrayOfTagProfile, fetchTagProfileByExample, (const TagProfile *fetchTagProfileByExampleRequest), (fetchTagProfileByExampleRequest), "fetchTagProfileByExampleRequest=schema", "fetchTagProfileByExampleResponse=schema/tagProfile", false) \
    OP(std::unique_ptr<TagProfile>, fetchTagProfileById, (qint32 id), (id), "", "fetchTagProfileByIdResponse=schema", false) \
    OP(ArrayOfTagProfile, fetchTagProfileAll, (), (), "", "fetchTagProfileAllResponse=schema/tagProfile", false) \
    OP(void, deleteTagProfile, (const TagProfile *deleteTagProfileRequest), (deleteTagProfileRequest), "deleteTagProfileRequest=schema", "", false) \
    OP(std::unique_ptr<TagProfile>, saveTagProfile, (const TagProfile *saveTagProfileRequest), (saveTagProfileRequest), "saveTagProfileRequest=schema", "saveTagProfileResponse=schema", false) \
    OP(std::unique_ptr<TagProfile>, createTagProfile, (qint32 profileId, qint32 keywordId), (profileId, keywordId), "", "createTagProfileResponse=schema", false)

// Addressed by a factory. Four operations are flagged as called by the client objects: save, fetch
// by example, fetch by id and delete of addresses. These cover the address record itself, not its
// groups or types, and not createProfileAddress. fetchProfileAddressById takes a qint32 id, while
// profile ids in the profile port are mostly qint64. Group and type lookups read
// profileAddressGroup and profileAddressType items from their *AllResponse elements.
#define PQ7_PORT_ProfileAddressPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<ProfileAddress>, createProfileAddress, (), (), "", "createProfileAddressResponse=schema", false) \
    OP(std::unique_ptr<ProfileAddress>, saveProfileAddress, (const ProfileAddress *profileAddress), (profileAddress), "profileAddress=schema", "saveProfileAddressResponse=schema", true) \
    OP(ArrayOfProfileAddress, fetchProfileAddressByExample, (const ProfileAddress *example), (example), "example=schema", "fetchProfileAddressByExampleResponse=schema/profileAddress", true) \
    OP(std::unique_ptr<ProfileAddress>, fetchProfileAddressById, (qint32 profileAddressId), (profileAddressId), "", "fetchProfileAddressByIdResponse=schema", true) \
    OP(void, deleteProfileAddress, (const ProfileAddress *profileAddress), (profileAddress), "profileAddress=schema", "", true) \
    OP(ArrayOfProfileAddressGroup, fetchProfileAddressGroupAll, (), (), "", "fetchProfileAddressGroupAllResponse=schema/profileAddressGroup", false) \
    OP(ArrayOfProfileAddressType, fetchProfileAddressTypeAll, (), (), "", "fetchProfileAddressTypeAllResponse=schema/profileAddressType", false) \
    OP(std::unique_ptr<ProfileAddressGroup>, fetchProfileAddressGroupById, (qint32 profileAddressGroupId), (profileAddressGroupId), "", "fetchProfileAddressGroupByIdResponse=schema", false) \
    OP(std::unique_ptr<ProfileAddressType>, fetchProfileAddressTypeById, (qint32 profileAddressTypeId), (profileAddressTypeId), "", "fetchProfileAddressTypeByIdResponse=schema", false)

// No factory addresses this port. It has the same operation names, argument order and @message
// result as OnlineExamModuleEnrolmentPortType, but the id is named onlineExamSubjectEnrolmentId.
// Because its segment is onlineExamSubjectEnrolment, the requests of the two ports differ both in
// namespace and in the id element name.
#define PQ7_PORT_OnlineExamSubjectEnrolmentPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(QString, startOnlineExamById, (qint32 onlineExamSubjectEnrolmentId, const QString &startDateTime), (onlineExamSubjectEnrolmentId, startDateTime), "", "@message", false) \
    OP(QString, endOnlineExamById, (qint32 onlineExamSubjectEnrolmentId, const QString &endDateTime), (onlineExamSubjectEnrolmentId, endDateTime), "", "@message", false)

// No factory addresses this port. updateExamLicenseForCourseTicket sends a bool hasExamLicense as
// an unqualified element and returns result text that has no registration. getCourseInfoByUser
// takes a qint32 profileId and reads one record from profileCourseInfoResult. Course tickets can
// be queried by example only, and come back as courseTicket items.
#define PQ7_PORT_CoursePortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<Course>, fetchCourseById, (qint32 courseId), (courseId), "", "fetchCourseByIdResponse=schema", false) \
    OP(ArrayOfCourse, fetchCourseByExample, (const Course *course), (course), "course=schema", "fetchCourseByExampleResponse=schema/course", false) \
    OP(ArrayOfCourseTicket, fetchCourseTicketByExample, (const CourseTicket *courseTicket), (courseTicket), "courseTicket=schema", "fetchCourseTicketByExampleResponse=schema/courseTicket", false) \
    OP(QString, updateExamLicenseForCourseTicket, (qint32 courseTicketId, bool hasExamLicense), (courseTicketId, hasExamLicense), "", "", false) \
    OP(std::unique_ptr<ProfileCourseInfoResult>, getCourseInfoByUser, (qint32 profileId), (profileId), "", "profileCourseInfoResult=schema", false)

// No factory addresses this port. It offers four read-only lookups: by id, all, by example (sent
// as example) and by site. Each array result has studyProgram items under its own *Response
// element.
#define PQ7_PORT_StudyProgramPortType(OP) \
    OP(void, authenticate, (), (), "", "", false) \
    OP(std::unique_ptr<StudyProgram>, fetchStudyProgramById, (qint32 studyProgramId), (studyProgramId), "", "fetchStudyProgramByIdResponse=schema", false) \
    OP(ArrayOfStudyProgram, fetchStudyProgramAll, (), (), "", "fetchStudyProgramAllResponse=schema/studyProgram", false) \
    OP(ArrayOfStudyProgram, fetchStudyProgramByExample, (const StudyProgram *example), (example), "example=schema", "fetchStudyProgramByExampleResponse=schema/studyProgram", false) \
    OP(ArrayOfStudyProgram, fetchStudyProgramBySiteId, (qint32 siteId), (siteId), "", "fetchStudyProgramBySiteIdResponse=schema/studyProgram", false)

// Every port: PORT(interface, segment, factory, service, stem); "" where no factory addresses it.
#define PQ7_PORTS(PORT) \
    PORT(MailingListServicePortType, "mailingList", none, "", "") \
    PORT(CompanyServicePortType, "company", none, "", "") \
    PORT(CorePortType, "core", GetCorePortType, "CoreService", "core") \
    PORT(CourseLecturePortType, "courseLecture", none, "", "") \
    PORT(ContactHistoryServicePortType, "contactHistory", GetContactHistoryServicePortType, "ContactHistoryService", "contactHistory") \
    PORT(GradeModulePortType, "gradeModule", none, "", "") \
    PORT(AccessGroupServicePortType, "accessGroup", GetAccessGroupServicePortType, "AccessGroupService", "accessGroup") \
    PORT(InfopoolPortType, "infopool", none, "", "") \
    PORT(OnlineExamModuleEnrolmentPortType, "onlineExamModuleEnrolment", none, "", "") \
    PORT(GradeSubjectServicePortType, "gradeSubject", GetGradeSubjectServicePortType, "GradeSubjectServiceService", "gradeSubject") \
    PORT(GradeServicePortType, "grade", GetGradeServicePortType, "GradeService", "grade") \
    PORT(ProfilePortType, "profile", GetProfilePortType, "ProfileService", "profile") \
    PORT(ProspectivePortType, "prospective", none, "", "") \
    PORT(DataSourcePortType, "dataSource", GetDataSourcePortType, "DataSourceService", "dataSource") \
    PORT(StudentServicePortType, "profileSemester", GetStudentServicePortType, "StudentService", "profileSemester") \
    PORT(ProfileUniversityStatisticPortType, "profileUniversityStatistic", GetProfileUniversityStatisticPortType, "ProfileUniversityStatisticService", "profileUniversityStatistic") \
    PORT(CohortPortType, "cohort", GetCohortPortType, "CohortService", "cohort") \
    PORT(SeminarPortType, "seminar", none, "", "") \
    PORT(TagServicePortType, "tag", GetTagServicePortType, "TagService", "tag") \
    PORT(ProfileAddressPortType, "profileAddress", GetProfileAddressPortType, "ProfileAddressService", "profileAddress") \
    PORT(OnlineExamSubjectEnrolmentPortType, "onlineExamSubjectEnrolment", none, "", "") \
    PORT(CoursePortType, "course", none, "", "") \
    PORT(StudyProgramPortType, "studyProgram", none, "", "")

// Turns one table line into a pure virtual member. Of the seven columns only the result, name and
// signature are used here; the argument list, the registrations and the client flag matter only to
// other expanders of the same table, such as the proxy operations in pq7factories.cpp.
#define PQ7_DECLARE_OP(R, name, SIG, ARGS, PARAMS, RESULT, USED) virtual R name SIG = 0;
// Builds one abstract interface per port: a virtual destructor, declared but not defined in this
// header, followed by the port's operations in table order. Segment, Factory, Service and Stem are
// unused in this expansion. The classes hold no data, so a proxy brings its own state, as the
// generated proxies do with their TPq7PortProxy member.
#define PQ7_DECLARE_PORT(Port, Segment, Factory, Service, Stem)                                                    \
    class ZT_WEBCLIENTS_EXPORT Port                                                                                \
    {                                                                                                              \
    public:                                                                                                        \
        virtual ~Port();                                                                                           \
        PQ7_PORT_##Port(PQ7_DECLARE_OP)                                                                            \
    };

namespace kzweb::pq7 {

PQ7_PORTS(PQ7_DECLARE_PORT)

} // namespace kzweb::pq7
