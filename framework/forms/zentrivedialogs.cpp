/*
 * Routes every dialog request through one process-wide answerer held in a function-local static.
 * Ask uses the answerer when one is set and otherwise runs the real dialog; SetAnswerer swaps
 * answerers in and out.
 */
#include "framework/forms/zentrivedialogs.h"

namespace zentrive {

namespace {
TzentriveDialogAnswerer &answerer()
{
    static TzentriveDialogAnswerer lAnswerer;
    return lAnswerer;
}
} // namespace

TzentriveDialogAnswerer TzentriveDialogs::SetAnswerer(TzentriveDialogAnswerer mAnswerer)
{
    TzentriveDialogAnswerer lOld = std::move(answerer());
    answerer() = std::move(mAnswerer);
    return lOld;
}

bool TzentriveDialogs::HasAnswerer() { return bool(answerer()); }

TzentriveDialogReply TzentriveDialogs::Ask(const TzentriveDialogRequest &mRequest,
                                           const std::function<TzentriveDialogReply()> &mRealDialog)
{
    if (answerer())
        return answerer()(mRequest);
    // With no real dialog given, the reply is a default one: not accepted, with Index -1.
    return mRealDialog ? mRealDialog() : TzentriveDialogReply{};
}

} // namespace zentrive
