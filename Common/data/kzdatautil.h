// Helpers shared inside the data layer: date conversions, text parsing, name lists, masking.
#pragma once

#include "Common/base/kztypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kz::data {

QDateTime ToQDateTime(TDateTime mValue);
TDateTime FromQDateTime(const QDateTime &mValue);
// "yyyy-mm-dd[ T]hh:nn[:ss[.zzz]]", "yyyy-mm-dd", "dd.mm.yyyy[ hh:nn[:ss]]", "hh:nn[:ss]".
bool ParseDateTimeText(const QString &mText, QDateTime &mValue);
// Date-times are held as naive values (date and time as written, no zone); Qt::UTC is only
// the carrier so that no daylight-saving rule shifts them.
QDateTime Naive(const QDateTime &mValue);
// "yyyy-mm-dd hh:nn:ss"
QString DbDateTimeText(const QDateTime &mValue);
// German display form "dd.mm.yyyy hh:nn:ss", the time left out at midnight.
QString DisplayDateTimeText(const QDateTime &mValue);
// Date-time format codes (dd mm yyyy hh nn ss zzz, "literal" and 'literal').
QString FormatDateTimeCodes(const QString &mFormat, const QDateTime &mValue);

// Integer texts: optional sign and blanks; false for anything else.
bool ParseInt64(const QString &mText, qint64 &mValue);
// Floats with "." or "," as decimal separator.
bool ParseDouble(const QString &mText, double &mValue);
QString FloatText(double mValue);

QString FoldAZ(const QString &mText);
bool SameTextAZ(QStringView a, QStringView b);
bool StartsWithAZ(const QString &mText, const QString &mPrefix);
// Comma-separated names, trimmed, folded A-Z, empty items dropped.
QStringList NameList(const QString &mCommaList);
bool NameListContains(const QStringList &mFolded, const QString &mName);

// Field names that hold secrets (password, passwort, pwd, secret, token, ...).
bool IsSecretName(const QString &mName);
// A text value as a dump shows it: secret fields masked, "password" members in JSON masked.
QString MaskedValue(const QString &mFieldName, const QString &mValue);

// Minimal formatter for SQL formats: %s %d %u %x %% (values as text; strings unquoted).
QString FormatSQL(const QString &mFormat, const QVariantList &mArgs);

} // namespace kz::data
