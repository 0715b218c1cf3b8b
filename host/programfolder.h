// The host's program folder and settings file (the executable's folder unless a test
// sets another one).
#pragma once

#include <QString>

namespace zentrive::host {

QString HostProgramFolder();
// <program folder>/<executable name>.ini
QString HostSettingsFile();
// Tests: act as if the program ran from mFolder as mExeName; empty restores the real one.
void SetHostProgramFolder(const QString &mFolder, const QString &mExeName = QStringLiteral("Zentrive"));

} // namespace zentrive::host
