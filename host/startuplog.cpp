/*
 * A start-up log dialog, fixed at 545 by 304 pixels and kept on top, showing a read-only,
 * non-wrapping text area and a button box that starts hidden. SetMessage appends a line and
 * SetLastMessage overwrites the last one; either can be formatted through kz::Format. ShowFor
 * shows the dialog until a timer fires DoOnTimer, ShowUntilClosed shows a close button, and
 * ShowModal runs it modally. formInit hands out one shared instance and clears it on each call.
 */
#include "host/startuplog.h"

#include "Common/base/kzexception.h"
#include "Common/base/kzformat.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

namespace zentrive::host {

namespace {
// QPointer becomes null when the dialog is deleted, so formInit then builds a new one.
QPointer<TformInit> gFormInit;
}

TformInit::TformInit(QWidget *mOwner) : QDialog(mOwner)
{
    setObjectName("formInit");
    setWindowTitle(QStringLiteral("Anwendung starten und initialisieren"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(545, 304);

    auto *lLayout = new QVBoxLayout(this);
    lLayout->setContentsMargins(0, 0, 0, 0);
    FMemo = new QPlainTextEdit(this);
    FMemo->setObjectName("Memo1");
    FMemo->setReadOnly(true);
    FMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    FMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lLayout->addWidget(FMemo);
    FButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    FButtons->setObjectName("buttons");
    FButtons->hide();
    lLayout->addWidget(FButtons);
    connect(FButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(FButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The buttons are shown by ShowUntilClosed only.
    connect(this, &QDialog::finished, FButtons, &QWidget::hide);
}

TformInit::~TformInit() = default;

QString TformInit::FormatMessage(const QString &mMessage, const QVariantList &mArgs)
{
    return kz::Format(mMessage, mArgs);
}

void TformInit::SetMessage(const QString &mMessage) { FMemo->appendPlainText(mMessage); }

void TformInit::SetMessage(const QString &mMessage, const QVariantList &mArgs)
{
    SetMessage(FormatMessage(mMessage, mArgs));
}

void TformInit::SetLastMessage(const QString &mMessage)
{
    QTextDocument *lDoc = FMemo->document();
    // An empty log has no line to overwrite, so the message is appended instead.
    if (FMemo->toPlainText().isEmpty()) {
        SetMessage(mMessage);
        return;
    }
    // Selects the whole last block and replaces it: for example, "a\nLoading" with "Loading done"
    // becomes "a\nLoading done".
    QTextCursor lCursor(lDoc->lastBlock());
    lCursor.movePosition(QTextCursor::StartOfBlock);
    lCursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    lCursor.insertText(mMessage);
}

void TformInit::SetLastMessage(const QString &mMessage, const QVariantList &mArgs)
{
    SetLastMessage(FormatMessage(mMessage, mArgs));
}

QTimer *TformInit::GetTimer(int mMSeconds)
{
    if (!FTimer) {
        FTimer = new QTimer(this);
        FTimer->setObjectName("FTimer");
        FTimer->setSingleShot(false);
        connect(FTimer, &QTimer::timeout, this, &TformInit::DoOnTimer);
    }
    // A running timer keeps its interval; a new value is taken only while it is stopped.
    if (!FTimer->isActive())
        FTimer->setInterval(mMSeconds);
    return FTimer;
}

void TformInit::ShowFor(int mMSeconds)
{
    QTimer *lTimer = GetTimer(mMSeconds);
    // A second ShowFor while the first period runs raises rather than restarting the timer.
    if (lTimer->isActive())
        kz::kzRaise(QStringLiteral("Der Timer läuft schon..."));
    lTimer->start();
    show();
}

void TformInit::DoOnTimer()
{
    if (FTimer)
        FTimer->stop();
    hide();
}

void TformInit::ShowUntilClosed()
{
    if (FTimer)
        FTimer->stop();
    // Only OK stays visible, relabelled; it accepts the dialog, and finished then hides the
    // buttons again.
    FButtons->button(QDialogButtonBox::Cancel)->hide();
    CloseButton()->setText(QStringLiteral("Schließen"));
    FButtons->show();
    show();
    raise();
}

QPushButton *TformInit::CloseButton() const { return FButtons->button(QDialogButtonBox::Ok); }

int TformInit::ShowModal()
{
    if (FTimer)
        FTimer->stop();
    return exec();
}

void TformInit::Clear() { FMemo->clear(); }

QStringList TformInit::Lines() const
{
    const QString lText = FMemo->toPlainText();
    if (lText.isEmpty())
        return {};
    // Empty text gives an empty list rather than one empty line.
    return lText.split('\n');
}

TformInit *formInit(QWidget *mOwner)
{
    // The first call fixes the owner; mOwner on later calls is ignored while the dialog exists.
    if (!gFormInit)
        gFormInit = new TformInit(mOwner);
    gFormInit->Clear();
    return gFormInit;
}

TformInit *formInitInstance() { return gFormInit; }

} // namespace zentrive::host
