/*
 * Reads regionroll's settings from the ini file's section, checks service roots and prepares the
 * working folder; each reader trims its value and treats a missing key as empty.
 */
#include "modules/campus/regionroll/core/settings.h"

#include "Common/base/kzexception.h"
#include "Common/ini/kzinifile.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace regionroll {

namespace {
QString readCampus(const QString &mKey)
{
    return kz::kzIniFile()->ReadString(QString::fromLatin1(cSettingsSection), mKey, QString()).trimmed();
}

void makePrivateFolder(const QString &mPath)
{
    // mkpath also succeeds when the folder already exists; the permissions are set to owner-only
    // on every call.
    if (!QDir().mkpath(mPath))
        kz::kzRaise(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(mPath));
    QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
} // namespace

QString TRegionSettings::PostalCodeServiceRoot()
{
    return readCampus(QStringLiteral("PostalCodeServiceRoot"));
}

QString TRegionSettings::StatisticsOfficeRoot()
{
    return readCampus(QStringLiteral("StatisticsOfficeRoot"));
}

int TRegionSettings::ApplicationYear()
{
    const QString lText = readCampus(QStringLiteral("ApplicationYear"));
    // A missing or blank setting falls back to the default; anything else must be exactly four
    // digits, so "24" or "20245" raise.
    if (lText.isEmpty())
        return cApplicationYearDefault;
    static const QRegularExpression cYear(QStringLiteral("^\\d{4}$"));
    if (!cYear.match(lText).hasMatch())
        kz::kzRaise(QStringLiteral("Die Einstellung [Campus] ApplicationYear ist keine gültige Jahreszahl: \"%1\"")
                        .arg(lText));
    return lText.toInt();
}

QString TRegionSettings::CheckedServiceRoot(const QString &mRoot, const QString &mWhat)
{
    if (mRoot.isEmpty())
        kz::kzRaise(QStringLiteral("Die Adresse %1 ist nicht eingestellt.").arg(mWhat));
    const QUrl lUrl(mRoot, QUrl::StrictMode);
    if (!lUrl.isValid() || lUrl.host().isEmpty())
        kz::kzRaise(QStringLiteral("Die Adresse %1 ist ungültig: %2").arg(mWhat, mRoot));
    const QString lScheme = lUrl.scheme().toLower();
    const QHostAddress lHost(lUrl.host());
    // A loopback host is either the name localhost or a literal loopback IP; other names are not
    // resolved.
    const bool lLoopback = lUrl.host() == QLatin1String("localhost") || (!lHost.isNull() && lHost.isLoopback());
    // https is accepted for any host, plain http only for loopback; the root is returned as given,
    // not normalized.
    if (lScheme == QLatin1String("https") || (lScheme == QLatin1String("http") && lLoopback))
        return mRoot;
    kz::kzRaise(QStringLiteral("Die Adresse %1 muss mit https:// beginnen: %2").arg(mWhat, mRoot));
    return {};
}

QString TRegionSettings::WorkingFolder(const QString &mModuleName)
{
    // Falls back to the home folder's .local/share when XDG_DATA_HOME is unset or empty.
    QString lRoot = qEnvironmentVariable("XDG_DATA_HOME");
    if (lRoot.isEmpty())
        lRoot = QDir::homePath() + QStringLiteral("/.local/share");
    const QString lZentrive = lRoot + QStringLiteral("/zentrive");
    makePrivateFolder(lZentrive);
    // Each level is created and made owner-only, so the returned Temp folder and its parents are
    // private to the user.
    makePrivateFolder(lZentrive + QLatin1Char('/') + mModuleName);
    const QString lTemp = lZentrive + QLatin1Char('/') + mModuleName + QStringLiteral("/Temp");
    makePrivateFolder(lTemp);
    return lTemp;
}

} // namespace regionroll
