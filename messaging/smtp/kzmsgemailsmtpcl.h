// SMTP sender on libcurl: smtp:// with STARTTLS required (UseTls True), smtps:// for TLS from the
// first byte (tmImplicitTls), MIME through curl's mime API. Certificates and host names are
// checked, TLS 1.2 or newer. Every failure of Send raises.
#pragma once

#include "messaging/email/kzmsgemailsmtp.h"
#include "messaging/messagingexport.h"

#include <QString>
#include <QStringList>

namespace kz {

// The connection settings, as the SMTP client keeps them.
struct TkzMsgClSmtp
{
    QString Server;
    QString HostName;
    int Port = 25;
    QString UserName;
    QString Password;
    TkzMsgTlsMode TlsMode = tmNoTls;
    // Set by Send together with MailAgent and UseEhlo; TLS itself is always 1.2 or newer.
    int TlsFlags = 0;
    QString MailAgent;
    bool UseEhlo = false;
    QString MailFrom;
};

class ZT_MESSAGING_EXPORT TkzMsgEmailSmtpCl : public TkzMsgEmailSmtp
{
public:
    TkzMsgEmailSmtpCl();
    ~TkzMsgEmailSmtpCl() override;

    IkzMsgPtr InitByIni(const QString &mSection, const QString &mIniFile = QString()) override;
    QString Host() const override { return FSmtp.Server; }
    IkzMsgPtr Host(const QString &mHost) override;
    IkzMsgPtr Password(const QString &mPassword) override;
    int Port() const override { return FSmtp.Port; }
    IkzMsgPtr Port(int mPort) override;
    IkzMsgPtr Sender(const QString &mEmail, const QString &mName) override;
    QString Username() const override { return FSmtp.UserName; }
    IkzMsgPtr Username(const QString &mUsername) override;
    bool UseTls() const override { return FSmtp.TlsMode == tmExplicitTls; }
    IkzMsgPtr UseTls(bool mUseTls) override;
    IkzMsgPtr Send() override;

    IkzMsgPtr Recipients(const QString &mList) override;
    QStringList RecipientList() const override { return FMessage.To; }
    QString Subject() const override { return FMessage.Subject; }
    QString Body() const override { return FMessage.Body; }
    TkzMsgTlsMode TlsMode() const override { return FSmtp.TlsMode; }
    IkzMsgPtr TlsMode(TkzMsgTlsMode mMode) override;

protected:
    void MessageSubject(const QString &mSubject) override { FMessage.Subject = mSubject; }
    void MessageBody(const QString &mBody) override { FMessage.Body = mBody; }
    QString SenderEmail() const override { return FMessage.FromEmail; }
    // For preset constructors, which cannot hand out the object yet.
    void SetPresetServer(const QString &mHost, int mPort, TkzMsgTlsMode mMode)
    {
        FSmtp.Server = mHost;
        FSmtp.HostName = mHost;
        FSmtp.Port = mPort;
        FSmtp.TlsMode = mMode;
    }

private:
    TkzMsgMail FMessage;
    TkzMsgClSmtp FSmtp;
};

ZT_MESSAGING_EXPORT IkzMsgPtr kzMsgEmailSmtpCl();

} // namespace kz
