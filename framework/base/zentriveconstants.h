// Values that host, framework and modules share: one place for each.
#pragma once

#include "framework/frameworkexport.h"

#include <QFont>
#include <QString>

namespace zentrive {

// Registry key of the host database (zentrive.db of the program folder).
inline constexpr char ZentriveHostDatabaseKey[] = "db:sqlite:zentrive";
inline QString zentriveHostDatabaseKey() { return QString::fromLatin1(ZentriveHostDatabaseKey); }

// The header row's font: bold "Segoe UI" (DejaVu Sans where it is missing), 21 px.
ZT_FRAMEWORK_EXPORT QFont zentriveHeaderFont();

} // namespace zentrive
