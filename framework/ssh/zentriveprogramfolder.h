// The program folder as the connection layer sees it (keys/, known_hosts, key files).
#pragma once

#include <QString>

namespace zentrive {

// The folder of the running program (the test override when set).
QString zentriveProgramFolder();
// Tests: act as if the program ran from mFolder; empty restores the real one.
void zentriveSetProgramFolderForTests(const QString &mFolder);
// mRelative below mFolder; each name matched ignoring A-Z case when the exact one is missing.
QString zentriveResolveInFolder(const QString &mFolder, const QString &mRelative);

} // namespace zentrive
