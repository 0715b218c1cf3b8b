// Control lines for the network log viewer.
#pragma once

#include "Common/commonexport.h"

namespace kz {

// Asks the viewer to empty its list: one line of level "clear" (title "Log-Anzeige geleert").
// The log is a stream of lines, so what was sent before stays in files and in viewers that do
// not know the level; the test sink receives the line as every other.
ZT_COMMON_EXPORT void kzLogViewerClear();

} // namespace kz
