#include "host/programfolder.h"

#include "Common/path/kzpath.h"

namespace zentrive::host {

QString HostProgramFolder()
{
    return kz::TkzPath::ExecutableDir();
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
