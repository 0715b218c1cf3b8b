// Loading and unloading module libraries: one loaded library per handle, the export
// resolved by name, failures carried as German text naming the file and the cause.
// The one loader of the system: the host's module manager and TCommon both load through it.
#pragma once

#include "framework/contract/zentrivemodule.h"
#include "framework/frameworkexport.h"

#include <QString>

namespace zentrive {

struct ZT_FRAMEWORK_EXPORT TModuleLoadResult
{
    IzentriveModulePtr Module; // none when loading failed
    kz::Handle Handle = 0;     // 0 when loading failed
    QString Error;             // why there is no module
};

class ZT_FRAMEWORK_EXPORT TModuleLoader
{
public:
    TModuleLoader() = delete;

    // The library path of a module file name: <program folder>/moduledir/<mFilename>.so.
    // Empty for names that are no plain file names (letters, digits, "_", "." and "-").
    static QString LibraryPath(const QString &mProgramFolder, const QString &mFilename);
    // Checks the library (ModuleLibraryRefusal), loads the real path that was checked,
    // resolves CreateZentriveModule and calls it once. Binds nothing.
    static TModuleLoadResult Load(const QString &mLibraryPath);
    // Unloads the library of a handle given out by Load; unknown handles do nothing.
    static bool Unload(kz::Handle mHandle);
    static bool IsLoaded(kz::Handle mHandle);
    // File of a loaded handle, empty when unknown.
    static QString FileOf(kz::Handle mHandle);
    static int LoadedCount();
};

} // namespace zentrive
