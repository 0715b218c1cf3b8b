#include "framework/p7/zentrivesettings.h"

#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"

namespace zentrive {

namespace {
QString readSetting(const char *mKey, const char *mDefault)
{
    try {
        const QString lValue = kz::kzIniFile()->ReadString(QStringLiteral("Settings"), QString::fromLatin1(mKey),
                                                          QString::fromLatin1(mDefault));
        return lValue.trimmed().isEmpty() ? QString::fromLatin1(mDefault) : lValue.trimmed();
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("Einstellung ") + QString::fromLatin1(mKey), e);
        return QString::fromLatin1(mDefault);
    }
}
} // namespace

QString TzentriveSettings::CampusWebRoot()
{
    return readSetting(cCampusWebRootKey, cCampusWebRootDefault);
}

QString TzentriveSettings::DocumentationRoot()
{
    return readSetting(cDocumentationRootKey, cDocumentationRootDefault);
}

} // namespace zentrive
