// The abstract SMTP sender: the login handling, content transfer, checks and error texts
// that every transport shares. Transports derive from it and are created through factories
// (objects live in std::shared_ptr).
#pragma once

#include "messaging/email/kzmsg.h"
#include "messaging/email/kzmsgcontent.h"
#include "messaging/messagingexport.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace kz {

// How the connection is secured: not at all, TLS from the first byte, or STARTTLS (required).
enum TkzMsgTlsMode { tmNoTls = 0, tmImplicitTls = 1, tmExplicitTls = 3 };

// The message as a transport keeps it until it is sent.
struct TkzMsgMail
{
    QString FromEmail;
    QString FromName;
    QString Subject;
    QString Body;
    QStringList To;
};

class ZT_MESSAGING_EXPORT TkzMsgEmailSmtp : public IkzMsg, public std::enable_shared_from_this<TkzMsgEmailSmtp>
{
public:
    // Settings of the messaging library in the host's settings file.
    static constexpr const char *SettingsSection = "Messaging";
    // Key of the CA file (PEM) that server certificates are checked against; empty or
    // missing means the system's trusted certificates.
    static constexpr const char *CAFileKey = "CAFile";

    TkzMsgEmailSmtp();
    ~TkzMsgEmailSmtp() override;

    IkzMsgPtr Auth(const QString &mUsername, const QString &mPassword) final;
    IkzMsgPtr AuthByIniSection(const QString &mSection, const QString &mIniFile = QString()) override;
    IkzMsgPtr Debug(bool mDebug) override;
    bool Debug() const { return FDebug; }
    IkzMsgPtr SetTestValues() override;
    IkzMsgPtr Content(const IkzMsgContentPtr &mContent) override;

    // Empties the recipient list, then adds one address per piece of mList split at ";"
    // (blank pieces are skipped). Invalid addresses raise and leave the list as it was.
    virtual IkzMsgPtr Recipients(const QString &mList) = 0;
    virtual QStringList RecipientList() const = 0;
    virtual QString Subject() const = 0;
    virtual QString Body() const = 0;
    // UseTls(True) is tmExplicitTls, UseTls(False) tmNoTls; port 465 needs tmImplicitTls.
    virtual TkzMsgTlsMode TlsMode() const = 0;
    virtual IkzMsgPtr TlsMode(TkzMsgTlsMode mMode) = 0;

    // CA file for the certificate check (PEM); empty: the system's trusted certificates.
    // Starts as the setting [Messaging] CAFile of the host's settings file.
    QString CAFile() const { return FCAFile; }
    IkzMsgPtr CAFile(const QString &mFile);

    // Raises when mText holds a line break or another control character (header injection).
    static void CheckHeaderText(const QString &mText);
    // Raises unless mAddress is a plain address (local@domain, no blanks, brackets or controls).
    static void CheckAddress(const QString &mAddress);
    // The pieces of mList split at ";", trimmed, blank ones left out, each checked.
    static QStringList SplitRecipients(const QString &mList, bool mLogPieces);
    // An unstructured header text: as it is when plain ASCII (and nothing in it reads as an
    // encoded word), else RFC 2047 encoded words (UTF-8, base64), folded between the words.
    static QByteArray EncodeHeaderText(const QString &mText);
    // A new Message-ID, "<unique@domain>" with the domain of mFromEmail ("localhost" without one).
    static QByteArray NewMessageId(const QString &mFromEmail);
    // "Name <address>" with the name quoted or encoded as needed; just the address without name.
    static QByteArray EncodeMailbox(const QString &mEmail, const QString &mName);

protected:
    IkzMsgPtr Self() { return shared_from_this(); }
    virtual void MessageSubject(const QString &mSubject) = 0;
    virtual void MessageBody(const QString &mBody) = 0;
    virtual QString SenderEmail() const = 0;

    // What must hold before a connection is opened (recipients first); raises otherwise.
    void CheckSendable();
    enum TkzMsgFailure { mfConnect, mfTls, mfLogin, mfRejected, mfOther };
    [[noreturn]] void RaiseSendError(TkzMsgFailure mKind, const QString &mDetail);
    // Debug entries of the message and connection objects; never holds the password.
    static QString DescribeMail(const TkzMsgMail &mMail);

    bool FDebug = false;

private:
    QString FCAFile;
};

using TkzMsgEmailSmtpPtr = std::shared_ptr<TkzMsgEmailSmtp>;

} // namespace kz
