/*
 * Sets up the host's QApplication subclass: the constructor names the application and installs
 * Qt's German translations, and notify wraps every event delivery in a catch for std::exception.
 */
#include "host/hostapplication.h"

#include "Common/log/kzlog.h"
#include "Common/system/kzmessagebox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>

namespace zentrive::host {

TzentriveApplication::TzentriveApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Zentrive"));
    InstallGermanQtTranslations(FQtTranslator);
}

bool InstallGermanQtTranslations(QTranslator &mTranslator)
{
    // Searches Qt's own translations folder for qtbase files of the German locale, with "_"
    // between file name and locale.
    const QString lDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!mTranslator.load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                          lDir)) {
        kz::TkzLog::Send(QStringLiteral("Die deutschen Texte von Qt fehlen in %1.").arg(lDir));
        return false;
    }
    // An installed translator must outlive its installation, which is why the application holds it
    // as a member.
    return QCoreApplication::installTranslator(&mTranslator);
}

bool TzentriveApplication::notify(QObject *mReceiver, QEvent *mEvent)
{
    try {
        return QApplication::notify(mReceiver, mEvent);
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("Fehler"), lError);
        kz::kzMessageBox(activeWindow(), QMessageBox::Critical, QStringLiteral("Zentrive"),
                         QString::fromUtf8(lError.what()));
    }
    return false;
}

} // namespace zentrive::host
