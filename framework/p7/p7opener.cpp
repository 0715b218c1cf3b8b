#include "framework/p7/p7opener.h"

#include "Common/log/kzlog.h"

#include "Common/system/kzopener.h"

#include <QUrl>

namespace zentrive {

bool p7OpenUrl(const QString &mUrl)
{
    // Tolerant parsing: campus addresses carry a second "#" inside their fragment.
    const QUrl lUrl(mUrl, QUrl::TolerantMode);
    const QString lScheme = lUrl.scheme().toLower();
    if (!lUrl.isValid() || lUrl.host().isEmpty()
        || (lScheme != QLatin1String("http") && lScheme != QLatin1String("https"))) {
        kz::TkzOpener::ReportFailure(QStringLiteral("Adresse wird nicht geöffnet (nur http und https): ") + mUrl,
                                     QStringLiteral("Die Campus-Seite kann nicht geöffnet werden: \"%1\" ist keine "
                                                    "http- oder https-Adresse. Bitte die Campus-Webadresse in den "
                                                    "Einstellungen prüfen.").arg(lUrl.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)));
        return false;
    }
    return kz::TkzOpener::OpenUrl(lUrl);
}

} // namespace zentrive
