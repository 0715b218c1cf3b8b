// Files that hold secrets in clear (settings files with passwords) should be readable by
// their owner only; files the program trusts (CA files) may be changed by nobody else.
#pragma once

#include "Common/commonexport.h"

#include <QString>

namespace kz {

// Logs a warning when group or others may read the existing file mFilename, which holds
// mContent in clear (for example "ein SMTP-Kennwort"); changes nothing. Returns whether it warned.
ZT_COMMON_EXPORT bool kzWarnWhenOthersMayRead(const QString &mFilename, const QString &mContent);

// Why a file or folder with this owner and mode (st_mode) may not be trusted: "gehört einem
// anderen Konto" unless the current user or root owns it, "ist für Gruppe oder andere
// beschreibbar" when group or others may write it (a sticky folder of root excepted when
// mStickyOfRootAllowed). Empty when it may be trusted.
ZT_COMMON_EXPORT QString kzOwnerModeRefusal(uint mOwner, uint mMode, bool mStickyOfRootAllowed);
// The rule above for an existing file (links followed) and the folder it lies in: empty when
// both may be trusted, otherwise "„path“ reason" for the one that fails.
ZT_COMMON_EXPORT QString kzTrustedFileRefusal(const QString &mFilename);

} // namespace kz
