// The content of a plain e-mail: subject, body text and the recipients as one text ("a;b").
#pragma once

#include "messaging/messagingexport.h"

#include <QString>
#include <memory>

namespace kz {

class IkzMsgContent;
using IkzMsgContentPtr = std::shared_ptr<IkzMsgContent>;

inline constexpr const char *IID_IkzMsgContent = "{9D0C5267-F7B6-45C1-A542-5FF998D70209}";

class ZT_MESSAGING_EXPORT IkzMsgContent
{
public:
    virtual ~IkzMsgContent() = default;
    virtual QString Body() const = 0;
    virtual IkzMsgContentPtr Body(const QString &mBody) = 0;
    // The addresses in one text, separated by ";".
    virtual QString Recipients() const = 0;
    virtual IkzMsgContentPtr Recipients(const QString &mList) = 0;
    virtual QString Subject() const = 0;
    virtual IkzMsgContentPtr Subject(const QString &mSubject) = 0;
};

// Setters store the text as given and return the object itself.
class ZT_MESSAGING_EXPORT TkzMsgContent : public IkzMsgContent, public std::enable_shared_from_this<TkzMsgContent>
{
public:
    QString Body() const override { return FBody; }
    IkzMsgContentPtr Body(const QString &mBody) override;
    QString Recipients() const override { return FRecipients; }
    IkzMsgContentPtr Recipients(const QString &mList) override;
    QString Subject() const override { return FSubject; }
    IkzMsgContentPtr Subject(const QString &mSubject) override;

private:
    QString FSubject;
    QString FBody;
    QString FRecipients;
};

ZT_MESSAGING_EXPORT IkzMsgContentPtr kzMsgContent();

} // namespace kz
