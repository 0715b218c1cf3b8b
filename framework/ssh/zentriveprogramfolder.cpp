#include "framework/ssh/zentriveprogramfolder.h"

#include "Common/path/kzpath.h"

namespace zentrive {

QString zentriveProgramFolder() { return kz::kzPath()->AppDir(false); }

void zentriveSetProgramFolderForTests(const QString &mFolder) { kz::TkzPath::SetProgramDirForTests(mFolder); }

QString zentriveResolveInFolder(const QString &mFolder, const QString &mRelative)
{
    return kz::TkzPath::ResolveName(mFolder, QString(mRelative).replace('\\', '/'));
}

} // namespace zentrive
