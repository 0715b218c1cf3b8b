// Opens a web address of the campus pages or the documentation in the default browser.
// Only http and https addresses are opened; anything else is logged and refused.
#pragma once

#include <QString>

namespace zentrive {

// True when the address was handed to the browser.
bool p7OpenUrl(const QString &mUrl);

} // namespace zentrive
