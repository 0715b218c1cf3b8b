// Module libraries, and the build tools that make them, are only used from places that no other
// account can change: the file, its folder and every folder above it belong to the current user
// or root and give group and others no write access (folders above that belong to root and
// carry the sticky bit, such as /tmp, excepted). Files are opened without following links.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>

#include <functional>

namespace zentrive {

// Empty when modules may be loaded from the folder; otherwise a German message naming it and
// the folder that fails.
ZENTRIVE_API QString ModuleFolderRefusal(const QString &mFolder);
// Empty when the library may be loaded; otherwise a German message naming the file and the
// file or folder that fails.
ZENTRIVE_API QString ModuleLibraryRefusal(const QString &mFilename);
// Opens the library for loading after the checks above: a read-only, close-on-exec descriptor
// of the checked file (the caller closes it), or -1 with the message in mError.
ZENTRIVE_API int OpenModuleLibrary(const QString &mFilename, QString *mError);
// The real path of the library after the checks above (the path that was walked from "/":
// folders resolved, the file itself no link), the path to load; empty with the message in
// mError when the library may not be loaded.
ZENTRIVE_API QString CheckedModuleLibraryPath(const QString &mFilename, QString *mError);
// The same checks for a file or folder of the module build tools before it is run or built.
ZENTRIVE_API QString ModuleBuildPathRefusal(const QString &mPath);

// Test seam: maps the owner the checks see for a path (the real owner when no hook is set).
using TModuleOwnerHook = std::function<uint(const QString &mPath, uint mOwner)>;
ZENTRIVE_API void SetModuleOwnerHookForTests(TModuleOwnerHook mHook);

} // namespace zentrive
