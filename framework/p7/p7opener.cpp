/*
 * Passes the address to kz::TkzOpener::OpenWebUrl with a German message for addresses that are not
 * http or https, and returns its result unchanged.
 */
#include "framework/p7/p7opener.h"

#include "Common/system/kzopener.h"

namespace zentrive {

bool p7OpenUrl(const QString &mUrl)
{
    return kz::TkzOpener::OpenWebUrl(mUrl, QStringLiteral("Die Campus-Seite kann nicht geöffnet werden: \"%1\" ist keine "
                                                          "http- oder https-Adresse. Bitte die Campus-Webadresse in den "
                                                          "Einstellungen prüfen."));
}

} // namespace zentrive
