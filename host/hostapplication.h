// The host's application object: errors escaping an event handler are shown in the
// standard error dialog and logged; the program goes on. Qt's own texts (standard buttons,
// file dialogs) are German.
#pragma once

#include <QApplication>
#include <QTranslator>

namespace zentrive::host {

class TzentriveApplication : public QApplication
{
    Q_OBJECT
public:
    TzentriveApplication(int &argc, char **argv);
    bool notify(QObject *mReceiver, QEvent *mEvent) override;

private:
    QTranslator FQtTranslator;
};

// Loads Qt's German translations into mTranslator and installs it; false (and a log line) when
// they are not installed, and Qt's texts stay English.
bool InstallGermanQtTranslations(QTranslator &mTranslator);

} // namespace zentrive::host
