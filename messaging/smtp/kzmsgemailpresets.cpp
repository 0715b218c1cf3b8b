/*
 * Each preset reads its server name from the [Messaging] section of the host's settings and fixes
 * port and TLS mode in its constructor; the factories hand them out as shared IkzMsg senders.
 */
#include "messaging/smtp/kzmsgemailpresets.h"

#include "Common/ini/kzinifile.h"

namespace kz {

namespace {

QString presetHost(const char *mKey)
{
    return kzIniFile()->ReadString(QString::fromLatin1(TkzMsgEmailSmtp::SettingsSection), QString::fromLatin1(mKey), QString());
}

} // namespace

// Host/Port/UseTls are called on the object directly (no shared_ptr exists yet).
TkzMsgEmailM365::TkzMsgEmailM365()
{
    // A missing key leaves the host empty, so Send raises in CheckSendable until Host is set.
    const QString lHost = presetHost(HostKey);
    TkzMsgEmailSmtpCl::SetPresetServer(lHost, 587, tmExplicitTls);
}

TkzMsgEmailTOnline::TkzMsgEmailTOnline()
{
    const QString lHost = presetHost(HostKey);
    TkzMsgEmailSmtpCl::SetPresetServer(lHost, 465, tmImplicitTls);
}

IkzMsgPtr kzMsgEmailM365() { return std::make_shared<TkzMsgEmailM365>(); }
IkzMsgPtr kzMsgEmailTOnline() { return std::make_shared<TkzMsgEmailTOnline>(); }

} // namespace kz
