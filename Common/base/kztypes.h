// Basic types shared by every part of the system.
#pragma once

#include <QtGlobal>

namespace kz {

// Days since 1899-12-30, the time of day as fraction, local time.
using TDateTime = double;

// A module library's handle: pointer-sized.
using Handle = quintptr;

} // namespace kz
