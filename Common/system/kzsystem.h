// Facts about the machine and the logged-on user, GUIDs, process memory, starting
// programs without a shell, and the hourglass-cursor guard. Failures give "", 0 or false.
#pragma once

#include "Common/commonexport.h"

#include <QColor>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <memory>

namespace kz {

// Shows the hourglass while held; nested guards count, the outermost one restores the cursor.
class ZT_COMMON_EXPORT IkzSystemHourglassCursor
{
public:
    virtual ~IkzSystemHourglassCursor() = default;
};
using IkzSystemHourglassCursorPtr = std::shared_ptr<IkzSystemHourglassCursor>;

class ZT_COMMON_EXPORT TkzSystem
{
public:
    // mFormat 2 = "domain\user"; the other formats give the plain user name here.
    static QString Username(int mFormat);
    // Without a domain part: mDomain empty, mUsername the whole name.
    static void Username(QString &mDomain, QString &mUsername);
    static QString Computername();
    // First IPv4 of an up, non-loopback interface; an override set for tests wins.
    static QString IPAddress();
    static void SetIPAddressOverride(const QString &mAddress);
    static void ClearIPAddressOverride();
    static bool CtrlDown();
    static bool ShiftDown();
    static bool AltDown();
    static QColor ColorOfPixel(int mXPos, int mYPos);
    static QUuid CreateGUID();
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case, 38 characters.
    static QString CreateGUIDStr();
    // Resident set size in bytes; 0 when unreadable.
    static quint64 CurrentProcessMemory();
    static IkzSystemHourglassCursorPtr HourglassCursorWhileInMethod();
    // Sends nine memory counters as "1".."9" to the log; 1 on success, 0 otherwise.
    static int MemoryOfApp();
    // A URL or document goes to the opener (http, https, file, mailto); a program is started
    // directly with mParams split into arguments, never through a shell. False on failure.
    static bool OpenApp(const QString &mCommand, const QString &mParams);
    static bool OpenApp(const QString &mCommand, const QString &mParams, const QVariantList &mArgs);
    static bool ExecuteHidden(const QString &mCommand, const QString &mParams);

    // Nesting depth of the hourglass guards (for tests).
    static int HourglassDepth();
};

} // namespace kz
