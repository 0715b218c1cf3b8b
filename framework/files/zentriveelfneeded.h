// The libraries an ELF shared object names as needed (DT_NEEDED), read from the file that was
// checked before it is loaded.
#pragma once

#include "framework/frameworkexport.h"

#include <QString>
#include <QStringList>

namespace zentrive {

// The DT_NEEDED names of the ELF shared object open at mFd (64- or 32-bit, little-endian), in
// their order: the dynamic segment's string table is found through the load segments. False
// with a short German cause in mError ("Stringtabelle fehlt") when the file is no such object,
// anything in it lies outside the file or its segments, it needs more than 1024 libraries
// (refused before more entries are read), or a name is longer than 4096 bytes, is no valid
// UTF-8 or holds a slash (a path the dynamic loader would open as it stands).
ZT_FRAMEWORK_EXPORT bool ElfNeededLibraries(int mFd, QStringList &mNeeded, QString *mError);

} // namespace zentrive
