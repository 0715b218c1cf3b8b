// SMTP sender on VMime: STARTTLS required through its TLS session (UseTls True), or TLS from
// the first byte (tmImplicitTls). Certificates and host names are checked, TLS 1.2 or newer.
// Every failure of Send raises.
#pragma once

#include "messaging/email/kzmsgemailsmtp.h"
#include "messaging/messagingexport.h"

#include <QString>
#include <QStringList>

namespace kz {

// The connection settings of the SMTP client.
struct TkzMsgIndySmtp
{
    QString Host;
    int Port = 25;
    QString Username;
    QString Password;
    TkzMsgTlsMode UseTLS = tmNoTls;
    QString MailAgent;
    bool HasIOHandler = false;
};

// The TLS side of the connection.
struct TkzMsgIndyIOHandler
{
    QString Host;
    int Port = 25;
    QString Destination;
    QString MinVersion;
};

class ZT_MESSAGING_EXPORT TkzMsgEmailSmtpIndy : public TkzMsgEmailSmtp
{
public:
    TkzMsgEmailSmtpIndy();
    ~TkzMsgEmailSmtpIndy() override;

    IkzMsgPtr InitByIni(const QString &mSection, const QString &mIniFile = QString()) override;
    QString Host() const override { return FSmtp.Host; }
    IkzMsgPtr Host(const QString &mHost) override;
    IkzMsgPtr Password(const QString &mPassword) override;
    int Port() const override { return FSmtp.Port; }
    IkzMsgPtr Port(int mPort) override;
    IkzMsgPtr Sender(const QString &mEmail, const QString &mName) override;
    QString Username() const override { return FSmtp.Username; }
    IkzMsgPtr Username(const QString &mUsername) override;
    bool UseTls() const override { return FSmtp.UseTLS == tmExplicitTls; }
    IkzMsgPtr UseTls(bool mUseTls) override;
    IkzMsgPtr Send() override;

    IkzMsgPtr Recipients(const QString &mList) override;
    QStringList RecipientList() const override { return FMessage.To; }
    QString Subject() const override { return FMessage.Subject; }
    QString Body() const override { return FMessage.Body; }
    TkzMsgTlsMode TlsMode() const override { return FSmtp.UseTLS; }
    IkzMsgPtr TlsMode(TkzMsgTlsMode mMode) override;
    // "host:port", following Host and Port whichever is set last.
    QString Destination() const { return FIOHandler.Destination; }

protected:
    void MessageSubject(const QString &mSubject) override { FMessage.Subject = mSubject; }
    void MessageBody(const QString &mBody) override { FMessage.Body = mBody; }
    QString SenderEmail() const override { return FMessage.FromEmail; }

private:
    void UpdateDestination();

    TkzMsgIndyIOHandler FIOHandler;
    TkzMsgMail FMessage;
    TkzMsgIndySmtp FSmtp;
};

ZT_MESSAGING_EXPORT IkzMsgPtr kzMsgEmailSmtpIndy();

} // namespace kz
