// The twelve port factories of the campus web service. Each builds a proxy of its port:
// with useWsdl it reads Pq7BaseAddress (or the session's base address) + "/soap/<stem>.wsdl"
// now and posts to the document's soap:address for its service and port; without, it posts to
// base + "/soap/<stem>". A non-empty address is used as given (as WSDL address or as endpoint).
// Without a session the process session (Pq7BaseAddress, Pq7LoginToken) is used.
//
//   auto lSession = kzweb::pq7::TPq7Session::Create("https://campus.example.org");
//   std::shared_ptr<kzweb::pq7::ProfilePortType> lProfiles = kzweb::pq7::GetProfilePortType(true, {}, lSession);
//
// Each proxy keeps one HTTP connection open; a proxy is not shared by threads calling at once.
// Failures (unreadable WSDL, foreign soap:address, http to a host that is no loopback
// address) raise kz::EkzException with a German message.
#pragma once

#include "webclients/soap/pq7envelope.h"
#include "webclients/soap/pq7ports.h"
#include "webclients/soap/pq7session.h"

#include <memory>

namespace kzweb::pq7 {

#define PQ7_FACTORY(Port)                                                                                          \
    ZT_WEBCLIENTS_EXPORT std::shared_ptr<Port> Get##Port(bool useWsdl = true, const QString &address = {},         \
                                                         std::shared_ptr<TPq7Session> session = {});
#define PQ7_FACTORIES(F)                                                                                           \
    F(CorePortType)                                                                                                \
    F(ContactHistoryServicePortType)                                                                               \
    F(AccessGroupServicePortType)                                                                                  \
    F(GradeSubjectServicePortType)                                                                                 \
    F(GradeServicePortType)                                                                                        \
    F(ProfilePortType)                                                                                             \
    F(DataSourcePortType)                                                                                          \
    F(StudentServicePortType)                                                                                      \
    F(ProfileUniversityStatisticPortType)                                                                          \
    F(CohortPortType)                                                                                              \
    F(TagServicePortType)                                                                                          \
    F(ProfileAddressPortType)

PQ7_FACTORIES(PQ7_FACTORY)

} // namespace kzweb::pq7
