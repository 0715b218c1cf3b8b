// Descriptors of the record types declared in pq7people.h.
#include "webclients/soaptypes/pq7people.h"

#include "webclients/soaptypes/pq7codec_p.h"

namespace kzweb::pq7 {

// Defines one descriptor per record type from its field table, using the macros brought in by
// pq7codec_p.h. Each call passes the class, two type names, a group name, two flags and the table.
// ProfileFilter2 is described under the type name ProfileFilter, and PQ7_DERIVED_DEFINE then
// describes ProfileFilter on top of ProfileFilter2, so the filter fields are defined only once.
// Several types share the group "profile", including ProfileBooking, the filter, the result and
// the authentication types. The first flag is false only for the filter, result and authentication
// types, and the three ProfileAuthentication child types pass false for both flags.
PQ7_RECORD_DEFINE(Profile, "Profile", "Profile", "profile", true, true, PQ7_FIELDS_Profile)
PQ7_RECORD_DEFINE(ProfileBooking, "ProfileBooking", "ProfileBooking", "profile", true, true, PQ7_FIELDS_ProfileBooking)
PQ7_RECORD_DEFINE(ProfileSemester, "ProfileSemester", "ProfileSemester", "profileSemester", true, true, PQ7_FIELDS_ProfileSemester)
PQ7_RECORD_DEFINE(ProfileAddress, "ProfileAddress", "ProfileAddress", "profileAddress", true, true, PQ7_FIELDS_ProfileAddress)
PQ7_RECORD_DEFINE(ProfileAddressGroup, "ProfileAddressGroup", "ProfileAddressGroup", "profileAddress", true, true, PQ7_FIELDS_ProfileAddressGroup)
PQ7_RECORD_DEFINE(ProfileAddressType, "ProfileAddressType", "ProfileAddressType", "profileAddress", true, true, PQ7_FIELDS_ProfileAddressType)
PQ7_RECORD_DEFINE(ProfileUniversityStatistic, "ProfileUniversityStatistic", "ProfileUniversityStatistic", "profileUniversityStatistic", true, true, PQ7_FIELDS_ProfileUniversityStatistic)
PQ7_RECORD_DEFINE(ProfileFilter2, "ProfileFilter2", "ProfileFilter", "profile", false, true, PQ7_FIELDS_ProfileFilter2)
PQ7_DERIVED_DEFINE(ProfileFilter, ProfileFilter2, "ProfileFilter", "ProfileFilter", "profile")
PQ7_RECORD_DEFINE(ProfileResult, "ProfileResult", "ProfileResult", "profile", false, true, PQ7_FIELDS_ProfileResult)
PQ7_RECORD_DEFINE(ProfileAuthenticationResult, "ProfileAuthenticationResult", "ProfileAuthenticationResult", "profile", false, true, PQ7_FIELDS_ProfileAuthenticationResult)
PQ7_RECORD_DEFINE(ProfileAuthenticationProfileInfo, "ProfileAuthenticationProfileInfo", "ProfileAuthenticationProfileInfo", "profile", false, false, PQ7_FIELDS_ProfileAuthenticationProfileInfo)
PQ7_RECORD_DEFINE(ProfileAuthenticationAccessGroup, "ProfileAuthenticationAccessGroup", "ProfileAuthenticationAccessGroup", "profile", false, false, PQ7_FIELDS_ProfileAuthenticationAccessGroup)
PQ7_RECORD_DEFINE(ProfileAuthenticationSite, "ProfileAuthenticationSite", "ProfileAuthenticationSite", "profile", false, false, PQ7_FIELDS_ProfileAuthenticationSite)
PQ7_RECORD_DEFINE(AccessGroup, "AccessGroup", "AccessGroup", "accessGroup", true, true, PQ7_FIELDS_AccessGroup)
PQ7_RECORD_DEFINE(AccessGroupUser, "AccessGroupUser", "AccessGroupUser", "accessGroup", true, true, PQ7_FIELDS_AccessGroupUser)
PQ7_RECORD_DEFINE(ProspectiveInterest, "ProspectiveInterest", "ProspectiveInterest", "prospective", true, true, PQ7_FIELDS_ProspectiveInterest)
PQ7_RECORD_DEFINE(ProspectiveInterestSite, "ProspectiveInterestSite", "ProspectiveInterestSite", "prospective", true, true, PQ7_FIELDS_ProspectiveInterestSite)
PQ7_RECORD_DEFINE(ProspectiveInquirySource, "ProspectiveInquirySource", "ProspectiveInquirySource", "prospective", true, true, PQ7_FIELDS_ProspectiveInquirySource)
PQ7_RECORD_DEFINE(ProspectiveInquiryRoute, "ProspectiveInquiryRoute", "ProspectiveInquiryRoute", "prospective", true, true, PQ7_FIELDS_ProspectiveInquiryRoute)

} // namespace kzweb::pq7
