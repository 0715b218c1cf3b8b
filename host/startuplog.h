// The start-up log window: the host writes its progress here while it starts;
// the window closes itself shortly after, unless it shows an error: then it stays open, with a
// close button, until the user closes it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class QPlainTextEdit;
class QPushButton;
class QTimer;
class QDialogButtonBox;

namespace zentrive::host {

class TformInit : public QDialog
{
    Q_OBJECT
public:
    explicit TformInit(QWidget *mOwner = nullptr);
    ~TformInit() override;

    // Appends a new last line.
    void SetMessage(const QString &mMessage);
    // Formats first (Delphi-style placeholders: %s, %d, %%, ...).
    void SetMessage(const QString &mMessage, const QVariantList &mArgs);
    // Replaces the last line; on an empty log the line is appended.
    void SetLastMessage(const QString &mMessage);
    void SetLastMessage(const QString &mMessage, const QVariantList &mArgs);

    // Shows the window and hides it again after mMSeconds. Raises "Der Timer läuft schon..."
    // while an earlier ShowFor has not run out yet.
    void ShowFor(int mMSeconds);
    // Timer handler: stops the timer and hides the window.
    void DoOnTimer();
    // Shows the window (not modal) with the button "Schließen" until the user closes it; a
    // running ShowFor timer is stopped.
    void ShowUntilClosed();
    QPushButton *CloseButton() const;
    // Shows the window modally with the lines written so far ("Startprotokoll anzeigen").
    int ShowModal();

    void Clear();
    QStringList Lines() const;
    QPlainTextEdit *Memo() const { return FMemo; }
    // The timer, or none before the first ShowFor.
    QTimer *Timer() const { return FTimer; }

    static QString FormatMessage(const QString &mMessage, const QVariantList &mArgs);

private:
    QTimer *GetTimer(int mMSeconds);

    QPlainTextEdit *FMemo = nullptr;
    QDialogButtonBox *FButtons = nullptr;
    QTimer *FTimer = nullptr;
};

// The one start-up log window of the host: created on the first request (owned by
// mOwner), its memo emptied on every request.
TformInit *formInit(QWidget *mOwner = nullptr);
// The window as it is (lines kept); none before the first formInit.
TformInit *formInitInstance();

} // namespace zentrive::host
