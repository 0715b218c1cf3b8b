/*
 * Reads the JSON text of a settings row in three ways: as an object for typed reads, member by
 * member as text or integer, and as a compact copy for the log with secret-named members removed.
 * zentriveSettingsInt falls back on zentriveSettingsText. zentriveSettingsForLog relies on
 * isSecretKey and withoutSecrets, which recurse through nested objects and arrays.
 */
#include "framework/connection/zentrivesettingsjson.h"

#include "Common/base/kzexception.h"
#include "Common/strings/kzstr.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

namespace zentrive {

namespace {

bool isSecretKey(const QString &mKey)
{
    // Matching is on the lowered key and by substring, so "DbPassword" and "ssh_passphrase_file"
    // are both dropped.
    const QString k = kz::kzLowerAZ(mKey);
    return k.contains("password") || k.contains("passwort") || k.contains("passphrase") || k.contains("secret");
}

QJsonValue withoutSecrets(const QJsonValue &mValue)
{
    if (mValue.isObject()) {
        QJsonObject lObj = mValue.toObject();
        // keys() is a copy taken before the loop, so removing or replacing members inside it does
        // not disturb the iteration.
        for (const QString &k : lObj.keys()) {
            if (isSecretKey(k))
                lObj.remove(k);
            else
                lObj.insert(k, withoutSecrets(lObj.value(k)));
        }
        return lObj;
    }
    if (mValue.isArray()) {
        QJsonArray lArr = mValue.toArray();
        for (int i = 0; i < lArr.size(); ++i)
            lArr[i] = withoutSecrets(lArr[i]);
        return lArr;
    }
    return mValue;
}

} // namespace

QJsonObject zentriveParseSettings(const QString &mJsonStr)
{
    const kz::IkzJsonPtr lJson = kz::kzJson(mJsonStr);
    const kz::TkzJsonNodePtr lNode = lJson->AsSO();
    if (!lNode || !lNode->IsType(kz::jtObject))
        kz::kzRaise(QStringLiteral("Die Verbindungseinstellungen sind kein gültiges JSON-Objekt."));
    return lJson->AsJsonObject();
}

QString zentriveSettingsText(const QJsonObject &mObj, const QString &mKey)
{
    const QJsonValue v = mObj.value(mKey);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

int zentriveSettingsInt(const QJsonObject &mObj, const QString &mKey)
{
    const QJsonValue v = mObj.value(mKey);
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers are returned directly; 5432.5 fails this test, then fails toInt on
        // "5432.5" and raises.
        if (d == double(int(d)))
            return int(d);
    }
    // A string such as " 8080 " is trimmed and parsed; a missing key, a boolean or any other text
    // is rejected by toInt, so the call raises.
    const QString lText = zentriveSettingsText(mObj, mKey);
    bool lOk = false;
    const int lValue = lText.trimmed().toInt(&lOk, 10);
    if (!lOk)
        kz::kzRaise(QStringLiteral("„%1“ ist kein gültiger ganzzahliger Wert für „%2“.").arg(lText, mKey));
    return lValue;
}

QString zentriveSettingsForLog(const QString &mJsonStr)
{
    QJsonParseError lError;
    const QJsonDocument lDoc = QJsonDocument::fromJson(mJsonStr.toUtf8(), &lError);
    // Unparseable text is reported only by its length, so none of its content reaches the log.
    if (lError.error != QJsonParseError::NoError)
        return QStringLiteral("(kein gültiges JSON, %1 Zeichen)").arg(mJsonStr.size());
    const QJsonValue lClean = withoutSecrets(lDoc.isObject() ? QJsonValue(lDoc.object()) : QJsonValue(lDoc.array()));
    const QJsonDocument lOut = lClean.isObject() ? QJsonDocument(lClean.toObject()) : QJsonDocument(lClean.toArray());
    return QString::fromUtf8(lOut.toJson(QJsonDocument::Compact));
}

} // namespace zentrive
