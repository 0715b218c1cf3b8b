// Test seam of the HTTP client: a hook called with the declared length of an answer just before
// its body is reserved. A hook that throws std::bad_alloc stands for a reservation that failed.
//
//   kzweb::SetHttpReserveHook([](qint64) { throw std::bad_alloc(); });
//   ... c->Get() fails with a German error text ...
//   kzweb::SetHttpReserveHook({});
#pragma once

#include "webclients/webclientsexport.h"

#include <QtGlobal>

#include <functional>

namespace kzweb {

// An empty function removes the hook. For tests only; not thread-safe.
ZT_WEBCLIENTS_EXPORT void SetHttpReserveHook(std::function<void(qint64)> mHook);

} // namespace kzweb
