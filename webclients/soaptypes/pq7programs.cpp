// Descriptors of the record types declared in pq7programs.h.
#include "webclients/soaptypes/pq7programs.h"

#include "webclients/soaptypes/pq7codec_p.h"

namespace kzweb::pq7 {

// Defines the descriptors for the study program, cohort, seminar, financial, data source, tag,
// contact history, infopool, mailing list and company records. Each call uses the same argument
// order as pq7people.cpp, ending with the PQ7_FIELDS table brought in by pq7programs.h.
// SeminarFilter2 is again described under the type name SeminarFilter, with SeminarFilter derived
// from it. Seminar, FinancialCurrency and the seminar detail types pass false for both flags.
// SeminarResult and SeminarFilter2 pass false then true. The data source types, EntryType and
// ContactHistoryFileDto pass true then false, and all the others pass true for both.
PQ7_RECORD_DEFINE(StudyProgram, "StudyProgram", "StudyProgram", "studyProgram", true, true, PQ7_FIELDS_StudyProgram)
PQ7_RECORD_DEFINE(Cohort, "Cohort", "Cohort", "cohort", true, true, PQ7_FIELDS_Cohort)
PQ7_RECORD_DEFINE(Seminar, "Seminar", "Seminar", "seminar", false, false, PQ7_FIELDS_Seminar)
PQ7_RECORD_DEFINE(SeminarResult, "SeminarResult", "SeminarResult", "seminar", false, true, PQ7_FIELDS_SeminarResult)
PQ7_RECORD_DEFINE(SeminarFilter2, "SeminarFilter2", "SeminarFilter", "seminar", false, true, PQ7_FIELDS_SeminarFilter2)
PQ7_DERIVED_DEFINE(SeminarFilter, SeminarFilter2, "SeminarFilter", "SeminarFilter", "seminar")
PQ7_RECORD_DEFINE(SeminarType, "SeminarType", "SeminarType", "seminar", false, false, PQ7_FIELDS_SeminarType)
PQ7_RECORD_DEFINE(SeminarStatus, "SeminarStatus", "SeminarStatus", "seminar", false, false, PQ7_FIELDS_SeminarStatus)
PQ7_RECORD_DEFINE(SeminarTag, "SeminarTag", "SeminarTag", "seminar", false, false, PQ7_FIELDS_SeminarTag)
PQ7_RECORD_DEFINE(SeminarPrice, "SeminarPrice", "SeminarPrice", "seminar", false, false, PQ7_FIELDS_SeminarPrice)
PQ7_RECORD_DEFINE(SeminarFile, "SeminarFile", "SeminarFile", "seminar", false, false, PQ7_FIELDS_SeminarFile)
PQ7_RECORD_DEFINE(SeminarScope, "SeminarScope", "SeminarScope", "seminar", false, false, PQ7_FIELDS_SeminarScope)
PQ7_RECORD_DEFINE(SeminarLocation, "SeminarLocation", "SeminarLocation", "seminar", false, false, PQ7_FIELDS_SeminarLocation)
PQ7_RECORD_DEFINE(SeminarLecturer, "SeminarLecturer", "SeminarLecturer", "seminar", false, false, PQ7_FIELDS_SeminarLecturer)
PQ7_RECORD_DEFINE(SeminarLecturerRole, "SeminarLecturerRole", "SeminarLecturerRole", "seminar", false, false, PQ7_FIELDS_SeminarLecturerRole)
PQ7_RECORD_DEFINE(FinancialCurrency, "FinancialCurrency", "FinancialCurrency", "financial", false, false, PQ7_FIELDS_FinancialCurrency)
PQ7_RECORD_DEFINE(KeyValueData, "KeyValueData", "KeyValueData", "dataSource", true, false, PQ7_FIELDS_KeyValueData)
PQ7_RECORD_DEFINE(DataSource, "DataSource", "DataSource", "dataSource", true, false, PQ7_FIELDS_DataSource)
PQ7_RECORD_DEFINE(DataSourceField, "DataSourceField", "DataSourceField", "dataSource", true, false, PQ7_FIELDS_DataSourceField)
PQ7_RECORD_DEFINE(DataSourceSelectBox, "DataSourceSelectBox", "DataSourceSelectBox", "dataSource", true, false, PQ7_FIELDS_DataSourceSelectBox)
PQ7_RECORD_DEFINE(Tag, "Tag", "Tag", "tag", true, true, PQ7_FIELDS_Tag)
PQ7_RECORD_DEFINE(TagCategory, "TagCategory", "TagCategory", "tag", true, true, PQ7_FIELDS_TagCategory)
PQ7_RECORD_DEFINE(TagProfile, "TagProfile", "TagProfile", "tag", true, true, PQ7_FIELDS_TagProfile)
PQ7_RECORD_DEFINE(EntryType, "EntryType", "EntryType", "contactHistory", true, false, PQ7_FIELDS_EntryType)
PQ7_RECORD_DEFINE(ContactHistoryEntry, "ContactHistoryEntry", "ContactHistoryEntry", "contactHistory", true, true, PQ7_FIELDS_ContactHistoryEntry)
PQ7_RECORD_DEFINE(ContactHistoryFile, "ContactHistoryFile", "ContactHistoryFile", "contactHistory", true, true, PQ7_FIELDS_ContactHistoryFile)
PQ7_RECORD_DEFINE(ContactHistoryFileDto, "ContactHistoryFileDto", "ContactHistoryFileDto", "contactHistory", true, false, PQ7_FIELDS_ContactHistoryFileDto)
PQ7_RECORD_DEFINE(InfopoolDirectory, "InfopoolDirectory", "InfopoolDirectory", "infopool", true, true, PQ7_FIELDS_InfopoolDirectory)
PQ7_RECORD_DEFINE(InfopoolFile, "InfopoolFile", "InfopoolFile", "infopool", true, true, PQ7_FIELDS_InfopoolFile)
PQ7_RECORD_DEFINE(MailingList, "MailingList", "MailingList", "mailingList", true, true, PQ7_FIELDS_MailingList)
PQ7_RECORD_DEFINE(Company, "Company", "Company", "company", true, true, PQ7_FIELDS_Company)

} // namespace kzweb::pq7
