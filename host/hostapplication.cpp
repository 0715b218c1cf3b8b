#include "host/hostapplication.h"

#include "Common/log/kzlog.h"

#include <QMessageBox>

namespace zentrive::host {

TzentriveApplication::TzentriveApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Zentrive"));
}

bool TzentriveApplication::notify(QObject *mReceiver, QEvent *mEvent)
{
    try {
        return QApplication::notify(mReceiver, mEvent);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("Fehler"), lError);
        QMessageBox::critical(activeWindow(), QStringLiteral("Zentrive"), QString::fromUtf8(lError.what()));
    }
    return false;
}

} // namespace zentrive::host
