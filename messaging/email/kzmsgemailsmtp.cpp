/*
 * Shared part of the SMTP senders. It checks and encodes header texts and addresses, reads the
 * login from a settings file, and copies a content object in through the virtual setters each
 * transport implements. CheckSendable guards the state before a transport connects, and
 * RaiseSendError turns a failure kind plus detail into the German text that is raised.
 */
#include "messaging/email/kzmsgemailsmtp.h"

#include "Common/base/kzexception.h"
#include "Common/ini/kzinifile.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"
#include "Common/path/kzpath.h"
#include "Common/system/kzfilemode.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace kz {

TkzMsgEmailSmtp::TkzMsgEmailSmtp()
{
    // A missing key gives an empty CA file; CAFile can still change it per sender.
    FCAFile = kzIniFile()->ReadString(QString::fromLatin1(SettingsSection), QString::fromLatin1(CAFileKey), QString());
}

TkzMsgEmailSmtp::~TkzMsgEmailSmtp() = default;

IkzMsgPtr TkzMsgEmailSmtp::Auth(const QString &mUsername, const QString &mPassword)
{
    // Goes through the virtual setters, so the derived transport decides where the login is kept.
    Username(mUsername);
    Password(mPassword);
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtp::AuthByIniSection(const QString &mSection, const QString &mIniFile)
{
    const QString lFilename = mIniFile.isEmpty() ? kzPath()->AppIniFilename() : mIniFile;
    if (FDebug)
        TkzLog::Send(QStringLiteral("lFilename"), lFilename);
    // A missing file, like a missing section below, returns with the login untouched.
    if (!QFileInfo(lFilename).isFile())
        return Self();
    // The plain file, without the per-machine redirection.
    const TkzIniStorePtr lIni = TkzIniStore::Open(lFilename);
    if (!lIni->SectionExists(mSection))
        return Self();
    if (FDebug)
        TkzLog::Send(QStringLiteral("Section exists"), mSection);
    // An existing section overwrites both values: a missing key yields an empty username or
    // password and replaces one set earlier.
    const QString lPassword = lIni->ReadString(mSection, QStringLiteral("Password"), QString());
    const QString lUsername = lIni->ReadString(mSection, QStringLiteral("Username"), QString());
    if (!lPassword.isEmpty())
        kz::kzWarnWhenOthersMayRead(lFilename, QStringLiteral("ein SMTP-Kennwort"));
    Username(lUsername);
    Password(lPassword);
    if (FDebug)
        TkzLog::Send(QStringLiteral("Username"), lUsername);
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtp::Debug(bool mDebug)
{
    FDebug = mDebug;
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtp::SetTestValues()
{
    Content(kzMsgContent()
                ->Subject(QStringLiteral("Zentrive: Testnachricht"))
                ->Body(QStringLiteral("Dies ist eine Testnachricht von Zentrive.\r\n"))
                ->Recipients(QStringLiteral("test@localhost")));
    Host(QStringLiteral("localhost"));
    Port(587);
    UseTls(true);
    Sender(QStringLiteral("zentrive@localhost"), QStringLiteral("Zentrive"));
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtp::Content(const IkzMsgContentPtr &mContent)
{
    if (!mContent)
        return Self();
    const QString lSubject = mContent->Subject();
    const QString lBody = mContent->Body();
    const QString lRecipients = mContent->Recipients();
    // Everything is checked before anything changes.
    CheckHeaderText(lSubject);
    if (!lRecipients.isEmpty())
        SplitRecipients(lRecipients, false);
    // An empty part keeps the earlier value: content with only a body leaves subject and
    // recipients unchanged.
    if (!lSubject.isEmpty())
        MessageSubject(lSubject);
    if (!lBody.isEmpty())
        MessageBody(lBody);
    if (!lRecipients.isEmpty())
        Recipients(lRecipients);
    return Self();
}

IkzMsgPtr TkzMsgEmailSmtp::CAFile(const QString &mFile)
{
    FCAFile = mFile;
    return Self();
}

void TkzMsgEmailSmtp::CheckHeaderText(const QString &mText)
{
    // Each UTF-16 unit is checked: C0 controls other than tab, DEL, NEL and the Unicode line and
    // paragraph separators raise, so a subject holding CR or LF fails.
    for (const QChar c : mText) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t')
            kzRaise(QStringLiteral("Betreff, Namen und Adressen dürfen keine Zeilenumbrüche oder Steuerzeichen enthalten."));
        if (u == 0x7f || u == 0x2028 || u == 0x2029 || u == 0x85)
            kzRaise(QStringLiteral("Betreff, Namen und Adressen dürfen keine Zeilenumbrüche oder Steuerzeichen enthalten."));
    }
}

void TkzMsgEmailSmtp::CheckAddress(const QString &mAddress)
{
    CheckHeaderText(mAddress);
    // Exactly one @ with a non-empty part on each side and no whitespace, brackets, comma,
    // semicolon, colon, quote or backslash: "a@b" passes, while "a b@c", "a@b@c" and "Ann <a@b>"
    // raise.
    static const QRegularExpression lPlain(QStringLiteral("^[^\\s<>()\\[\\],;:\"\\\\@]+@[^\\s<>()\\[\\],;:\"\\\\@]+$"));
    if (!lPlain.match(mAddress).hasMatch())
        kzRaise(QStringLiteral("Ungültige E-Mail-Adresse: \"%1\"").arg(mAddress));
}

QStringList TkzMsgEmailSmtp::SplitRecipients(const QString &mList, bool mLogPieces)
{
    QStringList lResult;
    // The whole list is checked first, so a control character raises even inside a piece that
    // would be skipped as blank.
    CheckHeaderText(mList);
    // "a@x; ;b@y" gives "a@x" and "b@y"; a bad address raises out of the lambda and the partial
    // result is discarded.
    kzSListSplit(mList, QLatin1Char(';'))->ForEach([&](const QString &mStr) {
        if (mLogPieces)
            TkzLog::Send(QStringLiteral("mStr"), mStr);
        const QString lAddress = mStr.trimmed();
        if (lAddress.isEmpty())
            return;
        CheckAddress(lAddress);
        lResult << lAddress;
    });
    return lResult;
}

namespace {

bool isPlainAscii(const QString &mText)
{
    for (const QChar c : mText)
        if (c.unicode() > 0x7e)
            return false;
    return true;
}

// Base64 words of at most 45 bytes each (60 characters), cut between UTF-8 characters.
QList<QByteArray> encodedWords(const QString &mText)
{
    QList<QByteArray> lWords;
    const QByteArray lUtf8 = mText.toUtf8();
    int lStart = 0;
    while (lStart < lUtf8.size()) {
        // 45 bytes encode to 60 Base64 characters, 72 with the "=?UTF-8?B?" and "?=" frame around
        // them.
        int lEnd = qMin(lStart + 45, int(lUtf8.size()));
        // Steps back over UTF-8 continuation bytes: with 44 ASCII bytes and then a two-byte
        // letter, lEnd moves from 45 to 44 and the letter opens the next word.
        while (lEnd < lUtf8.size() && lEnd > lStart && (uchar(lUtf8.at(lEnd)) & 0xC0) == 0x80)
            --lEnd;
        lWords << "=?UTF-8?B?" + lUtf8.mid(lStart, lEnd - lStart).toBase64() + "?=";
        lStart = lEnd;
    }
    return lWords;
}

} // namespace

QByteArray TkzMsgEmailSmtp::EncodeHeaderText(const QString &mText)
{
    // "=?" as it stands would be decoded by the reader.
    if (isPlainAscii(mText) && mText.size() <= 900 && !mText.contains(QLatin1String("=?")))
        return mText.toLatin1();
    // CRLF plus a space between the words folds the header; under RFC 2047 a reader ignores that
    // whitespace between adjacent encoded words.
    return encodedWords(mText).join("\r\n ");
}

QByteArray TkzMsgEmailSmtp::NewMessageId(const QString &mFromEmail)
{
    // The part after the first @, converted to ACE form for international domains; an address
    // without @ gives an empty domain and so "localhost".
    const QByteArray lDomain = QUrl::toAce(mFromEmail.section(QLatin1Char('@'), 1));
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
           (lDomain.isEmpty() ? QByteArray("localhost") : lDomain) + ">";
}

QByteArray TkzMsgEmailSmtp::EncodeMailbox(const QString &mEmail, const QString &mName)
{
    const QByteArray lAddress = "<" + mEmail.toUtf8() + ">";
    if (mName.trimmed().isEmpty())
        return lAddress;
    if (!isPlainAscii(mName))
        return encodedWords(mName).join(' ') + ' ' + lAddress;
    QByteArray lQuoted = mName.toLatin1();
    // Backslashes are escaped before quotes, so the backslash added for a quote is not doubled
    // again: the name Ann "A" becomes "Ann \"A\"" followed by the address.
    lQuoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + lQuoted + "\" " + lAddress;
}

void TkzMsgEmailSmtp::CheckSendable()
{
    // The checks run in this order, so with no recipients and no host the recipient error is the
    // one raised.
    if (RecipientList().isEmpty())
        kzRaise(QStringLiteral("Die Empfängerliste ist leer."));
    const QString lHost = Host();
    if (lHost.isEmpty())
        kzRaise(QStringLiteral("Es ist kein SMTP-Server angegeben."));
    static const QRegularExpression lHostName(QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.)*"
                                                             "[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.?$"
                                                             "|^\\[[0-9A-Fa-f:.]+\\]$"));
    if (!lHostName.match(lHost).hasMatch())
        kzRaise(QStringLiteral("Der Name des SMTP-Servers ist ungültig: \"%1\"").arg(lHost));
    if (Port() < 1 || Port() > 65535)
        kzRaise(QStringLiteral("Der Port des SMTP-Servers ist ungültig: %1").arg(Port()));
    if (SenderEmail().isEmpty())
        kzRaise(QStringLiteral("Es ist keine Absenderadresse angegeben."));
    // A login is refused only without TLS; implicit TLS and STARTTLS both allow it.
    if (TlsMode() == tmNoTls && !Username().isEmpty())
        kzRaise(QStringLiteral("Die Anmeldung am SMTP-Server ist nur über eine TLS-Verbindung erlaubt."));
}

void TkzMsgEmailSmtp::RaiseSendError(TkzMsgFailure mKind, const QString &mDetail)
{
    const QString lServer = QStringLiteral("%1:%2").arg(Host()).arg(Port());
    QString lText;
    switch (mKind) {
    case mfConnect:
        lText = QStringLiteral("Keine Verbindung zum SMTP-Server %1: %2");
        break;
    case mfTls:
        lText = QStringLiteral("Keine sichere Verbindung zum SMTP-Server %1 (Zertifikat oder TLS): %2");
        break;
    case mfLogin:
        lText = QStringLiteral("Die Anmeldung am SMTP-Server %1 ist fehlgeschlagen: %2");
        break;
    case mfRejected:
        lText = QStringLiteral("Der SMTP-Server %1 hat die Nachricht abgelehnt: %2");
        break;
    case mfOther:
        lText = QStringLiteral("Die E-Mail konnte nicht über %1 gesendet werden: %2");
        break;
    }
    // The detail is trimmed and passed through TkzLog::Mask before it enters the message; every
    // path ends in kzRaise.
    const QString lMessage = lText.arg(lServer, TkzLog::Mask(mDetail.trimmed()));
    if (FDebug)
        TkzLog::SendError(lMessage);
    kzRaise(lMessage);
}

QString TkzMsgEmailSmtp::DescribeMail(const TkzMsgMail &mMail)
{
    // TkzMsgMail has no password field, so this JSON cannot carry one.
    QJsonObject o;
    o[QStringLiteral("FromEmail")] = mMail.FromEmail;
    o[QStringLiteral("FromName")] = mMail.FromName;
    o[QStringLiteral("Subject")] = mMail.Subject;
    o[QStringLiteral("To")] = QJsonArray::fromStringList(mMail.To);
    o[QStringLiteral("Body")] = mMail.Body;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace kz
