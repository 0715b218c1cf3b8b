// Module libraries are only loaded from places that no other user can write to.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>

namespace zentrive {

// Empty when the folder may be used; otherwise a German message naming it
// (the folder is writable by group or others).
ZENTRIVE_API QString ModuleFolderRefusal(const QString &mFolder);
// Empty when the library may be loaded; otherwise a German message naming the file
// (the file or its folder is writable by group or others).
ZENTRIVE_API QString ModuleLibraryRefusal(const QString &mFilename);

} // namespace zentrive
