// The JSON text of a settings row: parsing, typed reads, and the form that may be logged.
#pragma once

#include <QJsonObject>
#include <QString>

namespace zentrive {

// The row's JSON object; raises (German) when the text is not a JSON object.
QJsonObject zentriveParseSettings(const QString &mJsonStr);
// A member as text ("" when missing; numbers and booleans as their text).
QString zentriveSettingsText(const QJsonObject &mObj, const QString &mKey);
// "port" and the like: decimal text (or a JSON number) as integer; anything else raises.
int zentriveSettingsInt(const QJsonObject &mObj, const QString &mKey);
// The settings text without password and pass-phrase members, for the log.
QString zentriveSettingsForLog(const QString &mJsonStr);

} // namespace zentrive
