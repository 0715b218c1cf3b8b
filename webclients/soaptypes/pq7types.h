// Every record and array type of the campus web service, and their registry.
//
//   for (const kzweb::pq7::TPq7TypeInfo *t : kzweb::pq7::TPq7Types::Records()) ...
//   const kzweb::pq7::TPq7TypeInfo *p = kzweb::pq7::TPq7Types::Find("ProfileAddress");
#pragma once

#include "webclients/soaptypes/pq7courses.h"
#include "webclients/soaptypes/pq7people.h"
#include "webclients/soaptypes/pq7programs.h"

namespace kzweb::pq7 {

class ZT_WEBCLIENTS_EXPORT TPq7Types
{
public:
    // The 64 record types and the 51 array types, in the order the service documents them.
    static const std::vector<const TPq7TypeInfo *> &Records();
    static const std::vector<TPq7ArrayInfo> &Arrays();
    // By class name; nullptr when unknown.
    static const TPq7TypeInfo *Find(QStringView mName);
};

} // namespace kzweb::pq7
