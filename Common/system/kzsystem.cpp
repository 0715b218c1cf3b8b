/*
 * Answers questions about the user, the machine and the process from POSIX and Qt sources: the
 * passwd entry of the effective user, the host name, the network interfaces, /proc/self/status and
 * getrusage. Starting a program goes through startProgram. It hands URLs and existing
 * non-executable files to TkzOpener and starts executables detached with QProcess, their arguments
 * split without a shell. The shared state is an IP override guarded by gIpLock and an hourglass
 * counter raised and lowered by guard objects. GUI queries give neutral values when no
 * QGuiApplication runs.
 */
#include "Common/system/kzsystem.h"

#include "Common/base/kzformat.h"
#include "Common/log/kzlog.h"
#include "Common/strings/kzstring.h"
#include "Common/system/kzopener.h"

#include <QAtomicInt>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkInterface>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace kz {

namespace {

QMutex gIpLock;
QString gIpOverride;
bool gIpOverridden = false;
// Counts live hourglass guards. The first guard sets the override cursor and the last one to go
// restores it.
int gHourglassDepth = 0;

struct TkzPasswdEntry
{
    QString Name;
    QString Gecos;
};

// Uses the reentrant getpwuid_r for the effective user. Both fields stay empty when there is no
// entry or the call fails.
TkzPasswdEntry passwdEntry()
{
    TkzPasswdEntry lEntry;
    long lSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the limit is indeterminate, and then 16384 bytes are used. A buffer
    // that is too small makes getpwuid_r fail, which leaves the entry empty.
    std::vector<char> lBuf(lSize > 0 ? size_t(lSize) : 16384);
    passwd lPw{};
    passwd *lResult = nullptr;
    if (getpwuid_r(geteuid(), &lPw, lBuf.data(), lBuf.size(), &lResult) == 0 && lResult) {
        lEntry.Name = QString::fromLocal8Bit(lPw.pw_name);
        // Only the first comma-separated part of the GECOS field is kept: "A,B,C" gives "A".
        lEntry.Gecos = QString::fromLocal8Bit(lPw.pw_gecos ? lPw.pw_gecos : "").section(QLatin1Char(','), 0, 0);
    }
    return lEntry;
}

// kB figures of /proc/self/status, in bytes; 0 when missing.
quint64 procStatus(const QByteArray &mKey)
{
    QFile lFile(QStringLiteral("/proc/self/status"));
    if (!lFile.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lLines = lFile.readAll().split('\n');
    for (const QByteArray &l : lLines) {
        // The colon belongs to the match, so a key matches only the exact field name and not a
        // longer name that starts the same.
        if (!l.startsWith(mKey + ':'))
            continue;
        // For example, "VmRSS:\t 123456 kB" trims to "123456 kB", the number before the blank is
        // 123456, and the result is 123456 * 1024 = 126418944 bytes.
        QByteArray lValue = l.mid(mKey.size() + 1).trimmed();
        qsizetype lBlank = lValue.indexOf(' ');
        bool ok = false;
        quint64 v = (lBlank < 0 ? lValue : lValue.left(lBlank)).toULongLong(&ok);
        return ok ? v * 1024 : 0;
    }
    return 0;
}

class TkzSystemHourglassCursor : public IkzSystemHourglassCursor
{
public:
    TkzSystemHourglassCursor()
    {
        // The depth is counted even without a GUI application, so constructor and destructor stay
        // balanced. Only the outermost guard touches the cursor.
        if (gHourglassDepth++ == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TkzSystemHourglassCursor() override
    {
        if (--gHourglassDepth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

Qt::KeyboardModifiers modifiers()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Qt::NoModifier;
    // queryKeyboardModifiers asks the window system for the current state, not the state of the
    // last event.
    return QGuiApplication::queryKeyboardModifiers();
}

bool startProgram(const QString &mCommand, const QString &mParams, bool mHidden)
{
    static const QRegularExpression lScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (lScheme.match(mCommand).hasMatch())
        return TkzOpener::OpenUrl(mCommand);
    QFileInfo lInfo(mCommand);
    QString lProgram;
    // The order decides what happens. An executable file is started, any other existing path goes
    // to the opener, and a bare name without "/" is looked up in PATH. A missing path containing
    // "/" leaves lProgram empty.
    if (lInfo.isFile() && lInfo.isExecutable())
        lProgram = lInfo.absoluteFilePath();
    else if (lInfo.exists())
        return TkzOpener::OpenUrl(mCommand);
    else if (!mCommand.contains(QLatin1Char('/')))
        lProgram = QStandardPaths::findExecutable(mCommand);
    if (lProgram.isEmpty()) {
        TkzLog::SendWarning(QStringLiteral("Programm nicht gefunden: ") + mCommand);
        return false;
    }
    QProcess lProcess;
    lProcess.setProgram(lProgram);
    // splitCommand honours quotes, so `a "b c"` gives two arguments, and nothing is expanded by a
    // shell.
    lProcess.setArguments(QProcess::splitCommand(mParams));
    if (mHidden) {
        lProcess.setStandardOutputFile(QProcess::nullDevice());
        lProcess.setStandardErrorFile(QProcess::nullDevice());
    }
    // The redirections set above apply to the detached child, which outlives lProcess.
    if (!lProcess.startDetached()) {
        TkzLog::SendWarning(QStringLiteral("Programm konnte nicht gestartet werden: ") + lProgram);
        return false;
    }
    return true;
}

} // namespace

QString TkzSystem::Username(int mFormat)
{
    const TkzPasswdEntry lEntry = passwdEntry();
    switch (mFormat) {
    case 2:
        return lEntry.Name;
    case 3:
        // Format 3 gives the GECOS name, or the login name when that is empty. Any format other
        // than 2 and 3 gives an empty string.
        return lEntry.Gecos.isEmpty() ? lEntry.Name : lEntry.Gecos;
    default:
        return QString();
    }
}

void TkzSystem::Username(QString &mDomain, QString &mUsername)
{
    const QString lName = Username(2);
    if (!lName.contains(QLatin1Char('\\'))) {
        mDomain.clear();
        mUsername = lName;
        return;
    }
    TkzString::Split(lName, QStringLiteral("\\"), mDomain, mUsername);
}

QString TkzSystem::Computername()
{
    char lBuf[256] = {};
    // One byte is held back in a zeroed buffer, so the name stays NUL-terminated even when
    // gethostname truncates it.
    if (gethostname(lBuf, sizeof(lBuf) - 1) != 0)
        return QString();
    return QString::fromLocal8Bit(lBuf);
}

QString TkzSystem::IPAddress()
{
    {
        QMutexLocker lLock(&gIpLock);
        // Once set, the override is returned instead of probing the interfaces, even when it is
        // empty. Only ClearIPAddressOverride ends it.
        if (gIpOverridden)
            return gIpOverride;
    }
    const auto lInterfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &lIf : lInterfaces) {
        const auto lFlags = lIf.flags();
        // Interfaces are checked in Qt's order, and the first up, non-loopback one with an IPv4
        // address wins.
        if (!(lFlags & QNetworkInterface::IsUp) || (lFlags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &lEntry : lIf.addressEntries()) {
            const QHostAddress lAddr = lEntry.ip();
            if (lAddr.protocol() == QAbstractSocket::IPv4Protocol && !lAddr.isLoopback())
                return lAddr.toString();
        }
    }
    return QString();
}

void TkzSystem::SetIPAddressOverride(const QString &mAddress)
{
    QMutexLocker lLock(&gIpLock);
    gIpOverride = mAddress;
    gIpOverridden = true;
}

void TkzSystem::ClearIPAddressOverride()
{
    QMutexLocker lLock(&gIpLock);
    gIpOverride.clear();
    gIpOverridden = false;
}

bool TkzSystem::CtrlDown() { return modifiers() & Qt::ControlModifier; }
bool TkzSystem::ShiftDown() { return modifiers() & Qt::ShiftModifier; }
bool TkzSystem::AltDown() { return modifiers() & Qt::AltModifier; }

QColor TkzSystem::ColorOfPixel(int mXPos, int mYPos)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QColor();
    QScreen *lScreen = QGuiApplication::screenAt(QPoint(mXPos, mYPos));
    if (!lScreen)
        lScreen = QGuiApplication::primaryScreen();
    if (!lScreen)
        return QColor();
    // Grabs a 1×1 area at the position. A failed grab gives a null image and so an invalid QColor.
    const QImage lImage = lScreen->grabWindow(0, mXPos, mYPos, 1, 1).toImage();
    if (lImage.isNull())
        return QColor();
    return lImage.pixelColor(0, 0);
}

QUuid TkzSystem::CreateGUID() { return QUuid::createUuid(); }

QString TkzSystem::CreateGUIDStr() { return CreateGUID().toString(QUuid::WithBraces).toUpper(); }

quint64 TkzSystem::CurrentProcessMemory() { return procStatus("VmRSS"); }

IkzSystemHourglassCursorPtr TkzSystem::HourglassCursorWhileInMethod()
{
    // Each call makes a new guard. Dropping the last shared_ptr to it lowers the depth again.
    return std::make_shared<TkzSystemHourglassCursor>();
}

int TkzSystem::HourglassDepth() { return gHourglassDepth; }

int TkzSystem::MemoryOfApp()
{
    rusage lUsage{};
    if (getrusage(RUSAGE_SELF, &lUsage) != 0)
        return 0;
    const quint64 lRss = procStatus("VmRSS");
    if (lRss == 0)
        return 0;
    // Page faults, peak working set, working set, paged pool (peak, now), non-paged pool
    // (peak, now), commit (now, peak); Linux has no pool counters.
    const quint64 lCounters[9] = {quint64(lUsage.ru_minflt + lUsage.ru_majflt), procStatus("VmHWM"), lRss,
                                  0, 0, 0, 0, procStatus("VmSize"), procStatus("VmPeak")};
    for (int i = 0; i < 9; ++i)
        TkzLog::Send(QString::number(i + 1), QString::number(lCounters[i]));
    return 1;
}

bool TkzSystem::OpenApp(const QString &mCommand, const QString &mParams)
{
    return startProgram(mCommand, mParams, false);
}

bool TkzSystem::OpenApp(const QString &mCommand, const QString &mParams, const QVariantList &mArgs)
{
    // Format fills mParams before the split, so a substituted value containing blanks becomes
    // several arguments.
    return startProgram(mCommand, Format(mParams, mArgs), false);
}

bool TkzSystem::ExecuteHidden(const QString &mCommand, const QString &mParams)
{
    // stdout and stderr go to the null device. The program is still started detached.
    return startProgram(mCommand, mParams, true);
}

} // namespace kz
