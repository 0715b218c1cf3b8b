// Files that hold secrets in clear (settings files with passwords) should be readable by
// their owner only; files the program trusts (CA files, module and program libraries) may be
// changed by nobody else.
#pragma once

#include "Common/commonexport.h"

#include <QString>

#include <functional>

namespace kz {

// Logs a warning when group or others may read the existing file mFilename, which holds
// mContent in clear (for example "ein SMTP-Kennwort"); changes nothing. Returns whether it warned.
ZT_COMMON_EXPORT bool kzWarnWhenOthersMayRead(const QString &mFilename, const QString &mContent);

// Why a file or folder with this owner and mode (st_mode) may not be trusted: "gehört einem
// anderen Konto" unless the current user or root owns it, "ist für Gruppe oder andere
// beschreibbar" when group or others may write it (a sticky folder of root excepted when
// mStickyOfRootAllowed). Empty when it may be trusted.
ZT_COMMON_EXPORT QString kzOwnerModeRefusal(uint mOwner, uint mMode, bool mStickyOfRootAllowed);

// What kzOpenTrustedPath opens at the end of the path.
enum class TkzTrustedKind {
    Folder,     // a folder (an O_PATH descriptor)
    File,       // a regular file, read-only; a link at the end is followed like any other
    FileNoLink, // a regular file, read-only; a link at the end is refused
};

// What failed on the way, for the wording of a message.
enum class TkzTrustedPart { Folder, Link, File, Other };

// The outcome of the walk: the real path when the path may be trusted, otherwise the file,
// folder or link that fails and why.
struct TkzTrustedPath
{
    QString RealPath;     // the path that was walked from "/", every link resolved
    QString Culprit;      // the real path of what fails
    QString Reason;       // "ist für Gruppe oder andere beschreibbar", "fehlt", ...
    TkzTrustedPart Part = TkzTrustedPart::Other;
    bool AtEnd = false;   // the culprit is the file or folder at the end of the path
    bool Missing = false; // the file or a folder on the way does not exist
};

// Walks mPath down from "/" (a relative path from the working folder) one name at a time,
// never following a link by name: a link is read and its target walked the same way. Every
// folder on the way and every link belong to the current user or root; the folders give group
// and others no write access, root's sticky folders such as /tmp excepted (not the file's own
// folder, nor the folder at the end); the file or folder at the end belongs to the user or root
// and gives group and others no write access. Returns a close-on-exec descriptor of what was
// checked (read-only for a file, O_PATH for a folder; the caller closes it) with
// mResult.RealPath set, or -1 with the culprit and reason in mResult. Once this holds, no
// other account can put another file at RealPath. RealPath is the walked path byte for byte: a
// name on the way (given, or read from a link) that is no valid UTF-8 is refused ("hat einen
// Namen, der kein gültiges UTF-8 ist", its bytes shown as \xFF), as is a path holding U+0000.
ZT_COMMON_EXPORT int kzOpenTrustedPath(const QString &mPath, TkzTrustedKind mKind, TkzTrustedPath &mResult);
// The culprit of a failed walk in a sentence: "Der Ordner „/a/b“ ist für Gruppe oder andere
// beschreibbar", "Die Datei „…“ gehört einem anderen Konto", "Der symbolische Verweis „…“ …".
ZT_COMMON_EXPORT QString kzTrustedPathRefusal(const TkzTrustedPath &mResult);
// The walk above for an existing file (a link at its end followed): its checked real path, or
// empty with the sentence above in mRefusal.
ZT_COMMON_EXPORT QString kzTrustedFilePath(const QString &mFilename, QString *mRefusal);

// Test seam: maps the owner the walk sees for a path (the real owner when no hook is set).
using TkzOwnerHook = std::function<uint(const QString &mPath, uint mOwner)>;
ZT_COMMON_EXPORT void kzSetOwnerHookForTests(TkzOwnerHook mHook);

} // namespace kz
