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
        kz::TkzLog::SendWarning(QStringLiteral("Adresse wird nicht geöffnet (nur http und https): ") + mUrl);
        return false;
    }
    return kz::TkzOpener::OpenUrl(lUrl);
}

} // namespace zentrive
