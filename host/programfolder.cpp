#include "host/programfolder.h"

#include "Common/path/kzpath.h"
#include "framework/ssh/zentriveprogramfolder.h"

namespace zentrive::host {

// Thin wrappers that pass the host's program folder, settings file and test override on to the
// framework and path helpers.
QString HostProgramFolder()
{
    return zentriveProgramFolder();
}

QString HostSettingsFile()
{
    return kz::kzPath()->AppIniFilename();
}

void SetHostProgramFolder(const QString &mFolder, const QString &mExeName)
{
    kz::TkzPath::SetProgramDirForTests(mFolder, mExeName);
}

} // namespace zentrive::host
