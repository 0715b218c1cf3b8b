// Senders preset for two public mail services. Their server names are settings of the host's
// settings file, section [Messaging], keys M365Host and TOnlineHost (no built-in default).
#pragma once

#include "messaging/smtp/kzmsgemailsmtpcl.h"
#include "messaging/messagingexport.h"

namespace kz {

// Submission on port 587 with STARTTLS.
class ZT_MESSAGING_EXPORT TkzMsgEmailM365 : public TkzMsgEmailSmtpCl
{
public:
    static constexpr const char *HostKey = "M365Host";
    TkzMsgEmailM365();
};

// Port 465 with TLS from the first byte; UseTls therefore reads False.
class ZT_MESSAGING_EXPORT TkzMsgEmailTOnline : public TkzMsgEmailSmtpCl
{
public:
    static constexpr const char *HostKey = "TOnlineHost";
    TkzMsgEmailTOnline();
};

ZT_MESSAGING_EXPORT IkzMsgPtr kzMsgEmailM365();
ZT_MESSAGING_EXPORT IkzMsgPtr kzMsgEmailTOnline();

} // namespace kz
