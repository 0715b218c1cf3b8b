// Files that hold secrets in clear (settings files with passwords) should be readable by
// their owner only.
#pragma once

#include "Common/commonexport.h"

#include <QString>

namespace kz {

// Logs a warning when group or others may read the existing file mFilename, which holds
// mContent in clear (for example "ein SMTP-Kennwort"); changes nothing. Returns whether it warned.
ZT_COMMON_EXPORT bool kzWarnWhenOthersMayRead(const QString &mFilename, const QString &mContent);

} // namespace kz
