// The host's application object: errors escaping an event handler are shown in the
// standard error dialog and logged; the program goes on.
#pragma once

#include <QApplication>

namespace zentrive::host {

class TzentriveApplication : public QApplication
{
    Q_OBJECT
public:
    TzentriveApplication(int &argc, char **argv);
    bool notify(QObject *mReceiver, QEvent *mEvent) override;
};

} // namespace zentrive::host
