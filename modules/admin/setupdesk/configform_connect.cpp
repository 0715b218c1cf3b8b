// "Verbindung testen" of both editors: a throw-away connection with the values shown, the
// outcome in the status bar; the SSH test is where a new server key is confirmed and recorded.
#include "modules/admin/setupdesk/configform.h"

#include "framework/connection/zentriveconnection.h"
#include "framework/connection/zentrivesettingsjson.h"
#include "framework/forms/zentrivedialogs.h"
#include "framework/helpers/tcommon.h"
#include "framework/ssh/zentrivessh.h"
#include "framework/ssh/zentrivesshtunnel.h"

#include "Common/base/kzexception.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzmemdata.h"
#include "Common/grid/kzcombo.h"
#include "Common/log/kzlog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

namespace setupdesk {

namespace {
// These texts are compared as well as shown: ShowStatusError looks for the cException prefix to
// decide whether the message also becomes the tooltip, so changing that prefix changes which
// messages keep their reason.
const char *const cTrying = "trying to connect...";
const char *const cException = "exception when connecting: ";
const char *const cConnected = "successfully connected";
const char *const cFailed = "failed to connect";
// Both tests block the window: they give up after this many seconds.
constexpr int cTestTimeoutSeconds = 10;

// Holds the wait cursor for the whole scope of a test click and restores it on every exit, early
// returns included; each override pushed here is popped exactly once by the destructor.
class TWaitCursor
{
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Trims before parsing, so " 22 " gives 22; an empty field or "22a" raises through kzRaise, which
// the SSH test catches and shows like a failed connect. Only the number format is checked, not the
// range, so "70000" passes.
int portOf(const QString &mText)
{
    bool lOk = false;
    const int lPort = mText.trimmed().toInt(&lOk);
    if (!lOk)
        kz::kzRaise(QStringLiteral("Der Port „%1“ ist keine Zahl.").arg(mText));
    return lPort;
}
} // namespace

// ---- status --------------------------------------------------------------------------------

void TformConfigForm::ShowStatusOk(const QString &mText)
{
    // Status 1 marks success here, 2 an error and 3 busy, while -1 clears the bar in Timer1Timer.
    // Starting Timer1 arranges for the result to be cleared later. processEvents paints the bar at
    // once because the tests block the event loop; user input is excluded so no click can start
    // another test meanwhile.
    RzGlyphStatus1->SetStatus(1, mText);
    Timer1->start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TformConfigForm::ShowStatusError(const QString &mText)
{
    // The reason stays readable as the tip after "failed to connect" replaced it.
    if (mText.startsWith(QLatin1String(cException)))
        RzGlyphStatus1->setToolTip(mText);
    // The tooltip set above is cleared only by ShowStatusBusy, so it outlives the later "failed to
    // connect" text.
    RzGlyphStatus1->SetStatus(2, mText);
    Timer1->start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TformConfigForm::ShowStatusBusy(const QString &mText)
{
    // Stopping the timer keeps an earlier result's pending clear from wiping the "trying" text
    // while the blocking test runs.
    Timer1->stop();
    RzGlyphStatus1->setToolTip(QString());
    RzGlyphStatus1->SetStatus(3, mText);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TformConfigForm::Timer1Timer()
{
    // Clears the bar and stops the timer, so each result is cleared once per start.
    RzGlyphStatus1->SetStatus(-1, QString());
    Timer1->stop();
}

// ---- database test ---------------------------------------------------------------------------

void TformConfigForm::ShowConnectException(const QString &mTitle, const std::exception &mError)
{
    kz::TkzLog::SendException(mTitle, mError);
    // The cException prefix is what makes ShowStatusError keep this full reason as the tooltip.
    ShowStatusError(QString::fromLatin1(cException) + QString::fromUtf8(mError.what()));
}

void TformConfigForm::InitTestConnection(const kz::TkzConnectionPtr &mConnection)
{
    // The connection itself is the host's for the stored row (zentriveDatabaseConnection);
    // a test only waits less and never creates a database file.
    mConnection->LoginPrompt = false;
    mConnection->ConnectTimeoutSeconds = cTestTimeoutSeconds;
    // Runs on the freshly built connection before TestConnection connects it; the prompt is off
    // because a login dialog would stall a test that already blocks the window.
    if (mConnection->isSQLite())
        mConnection->SpecificOptions.insert(QStringLiteral("QSQLITE_OPEN_READONLY"), QString());
}

void TformConfigForm::TestConnection(const kz::TkzConnectionPtr &mConnection)
{
    try {
        // Errors end here as a status message only; the outcome itself is judged afterwards by
        // TestConnectionIsConnected.
        mConnection->Connect();
    } catch (const std::exception &e) {
        ShowConnectException(QStringLiteral("TestConnection"), e);
    }
}

void TformConfigForm::TestConnectionIsConnected(const kz::TkzConnectionPtr &mConnection)
{
    // The connection is null when building it failed in btnTestConnectionClick, which then counts
    // as "failed to connect".
    if (mConnection && mConnection->Connected())
        ShowStatusOk(QString::fromLatin1(cConnected));
    else
        ShowStatusError(QString::fromLatin1(cFailed));
}

void TformConfigForm::btnTestConnectionClick()
{
    // The editor row is saved first and the test then uses the stored row, not the widgets, so it
    // checks what the host will actually read. An optional SSH tunnel comes from the chosen SSH
    // row, and everything is torn down at the end.
    TWaitCursor lCursor;
    ShowStatusBusy(QString::fromLatin1(cTrying));
    bool lSaved = false;
    try {
        // SaveCurrent can return false or throw; either way no test is made.
        lSaved = SaveCurrent(stDB);
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("btnTestConnectionClick"), e);
        ShowError(QStringLiteral("Die Einstellung kann nicht gespeichert werden: ") + QString::fromUtf8(e.what()));
    }
    // Nothing is tested; the bar does not go on claiming an attempt.
    if (!lSaved) {
        ShowStatusError(QString::fromLatin1(cFailed));
        return;
    }

    // Declared outside the try block so the teardown below runs whichever step failed.
    kz::TkzConnectionPtr lConnection;
    zentrive::TzentriveSSHClientPtr lClient;
    zentrive::TzentriveSSHIOHandlerPtr lHandler;
    zentrive::TzentriveSSHForwardPtr lForward;
    bool lReady = false;
    try {
        // The stored row as the host reads it (its CA file included).
        kz::IkzDatasetPtr lSaved = kz::kzDSByID(Db(), QStringLiteral("settings"), TreeI(QStringLiteral("recordid")));
        // Any count other than one means the row was deleted after saving, and it is treated as a
        // failed connect.
        if (lSaved->RecordCount() != 1)
            kz::kzRaise(QStringLiteral("Die Einstellung ist nicht mehr gespeichert."));
        const QJsonObject lRow = zentrive::zentriveParseSettings(lSaved->AsS(QStringLiteral("data")));
        if (UseSSH()) {
            const int lIndex = cxComboBox1->currentIndex();
            // With no selection the index is -1, which gives ID 0 and raises below.
            const int lID = lIndex >= 0 ? cxComboBox1->ItemID(lIndex) : 0;
            if (lID <= 0)
                kz::kzRaise(QStringLiteral("Für „SSH verwenden“ ist keine SSH-Verbindung ausgewählt."));
            kz::IkzDatasetPtr lSSHRow = kz::kzDSByID(Db(), QStringLiteral("settings"), lID);
            if (lSSHRow->RecordCount() != 1)
                kz::kzRaise(QStringLiteral("Die gewählte SSH-Verbindung ist nicht mehr gespeichert."));
            const QJsonObject lSSH = zentrive::zentriveParseSettings(lSSHRow->AsS(QStringLiteral("data")));
            // The tunnel uses the stored SSH row's values, not whatever the SSH editor currently
            // shows.
            lClient = zentrive::TzentriveSSHClient::Create();
            lClient->ConnectTimeoutSeconds = cTestTimeoutSeconds;
            const QString lKeyFile = zentrive::zentriveSettingsText(lSSH, QStringLiteral("privatekeyfile"));
            const QString lPassword = zentrive::zentriveSettingsText(lSSH, QStringLiteral("password"));
            lClient->PrivateKeyName = lKeyFile;
            lClient->HostName = zentrive::zentriveSettingsText(lSSH, QStringLiteral("host"));
            lClient->Port = zentrive::zentriveSettingsInt(lSSH, QStringLiteral("port"));
            lClient->Password = lPassword;
            lClient->User = zentrive::zentriveSettingsText(lSSH, QStringLiteral("username"));
            zentrive::TCommon::GetKeyConnectionForSSHClient(lClient, lKeyFile, lPassword);
            lClient->Connect();
            // The handler wraps the connected client; lForward is still empty when it is passed
            // on.
            lHandler = zentrive::TzentriveSSHIOHandler::Create(lClient);
        }
        // A port that is not a whole number fails here as in the host: never a success for a row the host refuses.
        lConnection = zentrive::zentriveDatabaseConnection(lRow, lHandler, lForward);
        InitTestConnection(lConnection);
        lReady = true;
    } catch (const std::exception &e) {
        // A row the host cannot read, or a tunnel that cannot be opened, ends the test like a
        // failed connect.
        ShowConnectException(QStringLiteral("TestConnection"), e);
    }
    // Connect only when the connection was built; the result check runs in every case so a failed
    // build still ends with "failed to connect".
    if (lReady)
        TestConnection(lConnection);
    TestConnectionIsConnected(lConnection);
    // The connection goes before the forward and handler, and the handler before its client is
    // disconnected, so nothing still uses the tunnel when the SSH session closes.
    lConnection.reset();
    lForward.reset();
    lHandler.reset();
    if (lClient)
        lClient->Disconnect();
    // Restarted last so the final message is cleared after one full interval from now.
    Timer1->start();
}

// ---- SSH test ------------------------------------------------------------------------------

void TformConfigForm::TestSSHConnection(const zentrive::TzentriveSSHClientPtr &mClient)
{
    // The outer try turns every remaining failure into a status message; the inner catch gives an
    // unknown host key exactly one chance to be accepted.
    try {
        try {
            mClient->Connect();
        } catch (const std::exception &) {
            // Only a server never seen before may be accepted, and only once a person confirmed its key.
            const QString lFingerprint = mClient->ServerKeyFingerprint();
            // A bare throw rethrows the original connect error, so a known key that no longer
            // matches, or a missing fingerprint, fails as before.
            if (mClient->HostKeyState() != zentrive::TzentriveHostKeyState::Unknown || lFingerprint.isEmpty())
                throw;
            zentrive::TzentriveDialogRequest lRequest;
            lRequest.Kind = zentrive::TzentriveDialogKind::Question;
            lRequest.Caption = QStringLiteral("Unbekannter SSH-Server");
            lRequest.Text = QStringLiteral("Der Host-Schlüssel des SSH-Servers %1:%2 ist noch nicht bekannt.\n\n"
                                           "Fingerabdruck: %3\n\n"
                                           "Stimmt er mit dem Fingerabdruck überein, den der Betreiber des Servers "
                                           "nennt? Nur dann wird der Schlüssel gespeichert und die Verbindung "
                                           "aufgebaut.")
                                .arg(mClient->HostName)
                                .arg(mClient->Port)
                                .arg(lFingerprint);
            lRequest.Value = lFingerprint;
            // The lambda shows a plain-text warning with No as the default button, so pressing
            // Enter declines; only Yes counts as Accepted.
            const bool lConfirmed = zentrive::TzentriveDialogs::Ask(lRequest, [&] {
                                        QMessageBox lBox(QMessageBox::Warning, lRequest.Caption, lRequest.Text,
                                                         QMessageBox::Yes | QMessageBox::No, this);
                                        // Plain text keeps a host name or fingerprint from ever
                                        // being rendered as rich text.
                                        lBox.setTextFormat(Qt::PlainText);
                                        lBox.setDefaultButton(QMessageBox::No);
                                        return zentrive::TzentriveDialogReply{lBox.exec() == QMessageBox::Yes, {}, -1};
                                    }).Accepted;
            if (!lConfirmed)
                throw;
            // The key is written to the client's known-hosts file before the single retry; if the
            // retry fails, that error reaches the outer catch.
            zentrive::zentriveRecordServerKey(mClient->HostName, mClient->Port, lFingerprint,
                                              mClient->KnownHostsPath(), cTestTimeoutSeconds);
            mClient->Connect();
        }
    } catch (const std::exception &e) {
        ShowConnectException(QStringLiteral("TestSSHConnection"), e);
    }
}

void TformConfigForm::TestSSHConnectionIsConnected(const zentrive::TzentriveSSHClientPtr &mClient)
{
    // No null check is needed because btnTestSSHConnectionClick always creates the client.
    if (mClient->Connected())
        ShowStatusOk(QString::fromLatin1(cConnected));
    else
        ShowStatusError(QString::fromLatin1(cFailed));
}

void TformConfigForm::btnTestSSHConnectionClick()
{
    TWaitCursor lCursor;
    ShowStatusBusy(QString::fromLatin1(cTrying));
    // This tests the values shown in the SSH editor and saves nothing.
    zentrive::TzentriveSSHClientPtr lClient = zentrive::TzentriveSSHClient::Create();
    lClient->ConnectTimeoutSeconds = cTestTimeoutSeconds;
    bool lReady = false;
    try {
        // If this call or the port parse throws, lReady stays false and the client is never
        // connected.
        zentrive::TCommon::GetKeyConnectionForSSHClient(lClient, FSSHKeyFile->text().trimmed(), FSSHPassword->text());
        lClient->PrivateKeyName = FSSHKeyFile->text().trimmed();
        lClient->HostName = FSSHHost->text().trimmed();
        lClient->Port = portOf(FSSHPort->text());
        // The password is taken untrimmed, since spaces may belong to it; the host, user and key
        // file are trimmed.
        lClient->Password = FSSHPassword->text();
        lClient->User = FSSHUser->text().trimmed();
        lReady = true;
    } catch (const std::exception &e) {
        // A port that is no number ends the test like a failed connect.
        ShowConnectException(QStringLiteral("TestSSHConnection"), e);
    }
    if (lReady)
        TestSSHConnection(lClient);
    TestSSHConnectionIsConnected(lClient);
    // Called even when the client never connected.
    lClient->Disconnect();
    lClient.reset();
    Timer1->start();
}

} // namespace setupdesk
