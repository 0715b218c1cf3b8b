// One way for module forms to ask the user: questions, text prompts, choices and file dialogs
// go through an answerer when one is installed (tests), else through the real dialog.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace zentrive {

enum class TzentriveDialogKind { Question, Input, Choice, SaveFile, OpenFile, Message };

struct TzentriveDialogRequest
{
    TzentriveDialogKind Kind = TzentriveDialogKind::Question;
    QString Caption;
    QString Text;
    QString Value;       // pre-filled text, proposed file name
    QStringList Items;   // choices
    QString Folder;      // file dialogs
    QString Filter;      // file dialogs, "Name (*.ext)"
};

struct TzentriveDialogReply
{
    bool Accepted = false;
    QString Value;  // text entered, file chosen
    int Index = -1; // choice made (-1 = none)
};

using TzentriveDialogAnswerer = std::function<TzentriveDialogReply(const TzentriveDialogRequest &)>;

class ZENTRIVE_API TzentriveDialogs
{
public:
    TzentriveDialogs() = delete;
    // Installs (or with an empty function removes) the answerer; returns the previous one.
    static TzentriveDialogAnswerer SetAnswerer(TzentriveDialogAnswerer mAnswerer);
    static bool HasAnswerer();
    // The answerer's reply when one is installed, else mRealDialog().
    static TzentriveDialogReply Ask(const TzentriveDialogRequest &mRequest,
                                    const std::function<TzentriveDialogReply()> &mRealDialog);
};

} // namespace zentrive
