// Files that hold passwords in clear (zentrive.db) stay readable by their owner only.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>

namespace zentrive {

enum class TzentrivePrivateFile {
    Private,   // no group or other bits, nothing changed
    Tightened, // group or other bits were set and are taken off (warning logged)
    Open,      // group or other bits are set and could not be taken off (warning logged)
    Missing    // no such file
};

// Takes every group and other bit off an existing file (0644 becomes 0600); the warning
// names only the file.
ZENTRIVE_API TzentrivePrivateFile zentriveKeepFilePrivate(const QString &mFilename);

} // namespace zentrive
