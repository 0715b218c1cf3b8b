// The sender contract every e-mail transport implements. Every operation returning IkzMsgPtr
// returns the sender itself, so calls chain. Failures of Send raise EkzException (German text).
#pragma once

#include "messaging/email/kzmsgcontent.h"
#include "messaging/messagingexport.h"

#include <QString>
#include <memory>

namespace kz {

class IkzMsg;
using IkzMsgPtr = std::shared_ptr<IkzMsg>;

inline constexpr const char *IID_IkzMsg = "{618DC996-E111-4E36-97BF-169662C9BB75}";

class ZT_MESSAGING_EXPORT IkzMsg
{
public:
    virtual ~IkzMsg() = default;
    // Username(mUsername), then Password(mPassword).
    virtual IkzMsgPtr Auth(const QString &mUsername, const QString &mPassword) = 0;
    // Keys "Username" and "Password" of mSection; an empty mIniFile means the host's settings
    // file. A missing file or section changes nothing.
    virtual IkzMsgPtr AuthByIniSection(const QString &mSection, const QString &mIniFile = QString()) = 0;
    virtual IkzMsgPtr Debug(bool mDebug) = 0;
    virtual IkzMsgPtr InitByIni(const QString &mSection, const QString &mIniFile = QString()) = 0;
    virtual QString Host() const = 0;
    virtual IkzMsgPtr Host(const QString &mHost) = 0;
    // Write-only: the password cannot be read back.
    virtual IkzMsgPtr Password(const QString &mPassword) = 0;
    virtual int Port() const = 0;
    virtual IkzMsgPtr Port(int mPort) = 0;
    virtual IkzMsgPtr Sender(const QString &mEmail, const QString &mName) = 0;
    virtual QString Username() const = 0;
    virtual IkzMsgPtr Username(const QString &mUsername) = 0;
    // STARTTLS on a plain connection (required, not optional).
    virtual bool UseTls() const = 0;
    virtual IkzMsgPtr UseTls(bool mUseTls) = 0;
    // Subject, body and recipients from the content; an empty part keeps what was set before.
    virtual IkzMsgPtr Content(const IkzMsgContentPtr &mContent) = 0;
    // Opens its own connection, sends, closes. Raises on every failure.
    virtual IkzMsgPtr Send() = 0;
    // A test message to a loopback server; the login is left as it is.
    virtual IkzMsgPtr SetTestValues() = 0;
};

} // namespace kz
