// What the admin modules' main classes share.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>

namespace zentrive::admin {

// The module's info (id, category, caption, versions 1.0, file name and size of the library
// this code is linked into) and view (grid, no data pane, preset pane 200 wide, tree shown).
void SetAdminModuleInfo(TzentriveModuleInfo &mInfo, TzentriveModuleView &mView, qint32 mID, qint32 mCategoryID,
                        const QString &mCaption);

} // namespace zentrive::admin
