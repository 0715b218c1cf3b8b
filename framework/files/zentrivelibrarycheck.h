// Module libraries, the program libraries they need, and the build tools that make them, are
// only used from places that no other account can change: the file, its folder and every
// folder above it belong to the current user or root and give group and others no write access
// (folders above that belong to root and carry the sticky bit, such as /tmp, excepted). The
// real path is walked from "/" (kzOpenTrustedPath of the core library): links are resolved
// while walking, so the folders a link lies in and leads to are all checked.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include "Common/system/kzfilemode.h"

#include <QList>
#include <QString>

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
// A library of the program folder that a module needs: the name the module gives it
// (DT_NEEDED) and the real path that was checked.
struct TProgramLibrary
{
    QString Name;
    QString Path;
};
// The real path of the library after the checks above (the path that was walked from "/":
// folders resolved, the file itself no link), the path to load; empty with the message in
// mError when the library may not be loaded. With mProgramLibraries also the program
// libraries it needs: its DT_NEEDED entries (read from the checked file) found in the program
// folder, the folder above the library's folder that the modules' RUNPATH $ORIGIN/.. names,
// and theirs in turn, each checked the same way (a link there followed); each comes after
// those it needs. Libraries not in the program folder at all (the system's) are not checked
// here; a name there that leads nowhere (a link to a missing file) refuses the module. A
// library that is no readable ELF object, or a program library that fails the check, refuses
// the module with a German message naming the file.
ZENTRIVE_API QString CheckedModuleLibraryPath(const QString &mFilename, QString *mError,
                                              QList<TProgramLibrary> *mProgramLibraries = nullptr);
// The same checks for a file or folder of the module build tools before it is run or built.
ZENTRIVE_API QString ModuleBuildPathRefusal(const QString &mPath);

// Test seam: maps the owner the checks see for a path (the real owner when no hook is set);
// the same seam as kzSetOwnerHookForTests, so it covers CA files as well.
using TModuleOwnerHook = kz::TkzOwnerHook;
ZENTRIVE_API void SetModuleOwnerHookForTests(TModuleOwnerHook mHook);

} // namespace zentrive
