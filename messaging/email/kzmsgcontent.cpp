/*
 * Holds the subject, body and recipient text; each setter stores its text and returns the same
 * object through shared_from_this, so calls chain.
 */
#include "messaging/email/kzmsgcontent.h"

namespace kz {

IkzMsgContentPtr TkzMsgContent::Body(const QString &mBody)
{
    FBody = mBody;
    return shared_from_this();
}

IkzMsgContentPtr TkzMsgContent::Recipients(const QString &mList)
{
    FRecipients = mList;
    return shared_from_this();
}

IkzMsgContentPtr TkzMsgContent::Subject(const QString &mSubject)
{
    FSubject = mSubject;
    return shared_from_this();
}

// make_shared provides the owner that shared_from_this needs.
IkzMsgContentPtr kzMsgContent() { return std::make_shared<TkzMsgContent>(); }

} // namespace kz
