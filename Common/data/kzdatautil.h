// Helpers shared inside the data layer: date conversions, text parsing, name lists, masking.
#pragma once

#include "Common/base/kzformat.h"
#include "Common/base/kztypes.h"
#include "Common/datetime/kzdatetime.h"
#include "Common/strings/kzstr.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kz::data {

// Date-times are held as naive values (date and time as written, no zone); Qt::UTC is only
// the carrier so that no daylight-saving rule shifts them. TkzDateTime's conversions work in
// local time instead, hence these two.
QDateTime ToQDateTime(TDateTime mValue);
TDateTime FromQDateTime(const QDateTime &mValue);
QDateTime Naive(const QDateTime &mValue);
// "yyyy-mm-dd[ T]hh:nn[:ss[.zzz]]", "yyyy-mm-dd", "dd.mm.yyyy[ hh:nn[:ss]]", "hh:nn[:ss]";
// more forms than TkzDateTime's fixed-length readers take (typed-in values).
bool ParseDateTimeText(const QString &mText, QDateTime &mValue);
// "yyyy-mm-dd hh:nn:ss"
QString DbDateTimeText(const QDateTime &mValue);
// German display form "dd.mm.yyyy hh:nn:ss", the time left out below one second past midnight.
QString DisplayDateTimeText(const QDateTime &mValue);

// Decimal integer texts only (TryStrToInt64 also reads "$" and "0x" hex): optional sign and blanks.
bool ParseInt64(const QString &mText, qint64 &mValue);
// Floats with "." or "," (the latter only alone, without ".") as decimal separator.
bool ParseDouble(const QString &mText, double &mValue);
// Shortest round-trip digits with "." (FloatToStr keeps 15 digits): values survive text and SQL.
QString FloatText(double mValue);
// Comma-separated names, trimmed, folded A-Z, empty items dropped.
QStringList NameList(const QString &mCommaList);
bool NameListContains(const QStringList &mFolded, const QString &mName);

// Column names that hold secrets (password, passwort, pwd, secret, token, ...); the log masks
// texts, not columns.
bool IsSecretName(const QString &mName);
// A text value as a dump shows it: secret columns masked, the rest as TkzLog::Mask masks it.
QString MaskedValue(const QString &mFieldName, const QString &mValue);

} // namespace kz::data
