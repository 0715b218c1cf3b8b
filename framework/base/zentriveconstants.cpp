/*
 * Builds the shared header font; setFamilies supplies the fallback family after the preferred one.
 */
#include "framework/base/zentriveconstants.h"

#include <QStringList>

namespace zentrive {

QFont zentriveHeaderFont()
{
    QFont lFont(QStringLiteral("Segoe UI"));
    lFont.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans")});
    lFont.setPixelSize(21);
    lFont.setBold(true);
    return lFont;
}

} // namespace zentrive
