// Main window: presets of the current module (stored configuration JSON per module).
#include "host/formmain.h"
#include "host/hostsql.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzmessagebox.h"

#include <QDateTime>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

namespace zentrive::host {

namespace {

// List item roles for a preset: its row id and the JSON text stored for it.
constexpr int cPresetIdRole = Qt::UserRole;
constexpr int cPresetDataRole = Qt::UserRole + 1;

// Indented JSON with every non-ASCII character written as \uXXXX.
QString indentedAsciiJson(const QJsonObject &mObject)
{
    const QString lText = QString::fromUtf8(QJsonDocument(mObject).toJson(QJsonDocument::Indented));
    QString lOut;
    lOut.reserve(lText.size());
    for (QChar lChar : lText) {
        if (lChar.unicode() < 0x80)
            lOut += lChar;
        else
            lOut += QStringLiteral("\\u%1").arg(lChar.unicode(), 4, 16, QLatin1Char('0'));
    }
    return lOut;
}

QString stampNow()
{
    // Local time is stored as text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}


} // namespace

TformMain::TInputSink &TformMain::InputSink()
{
    // The sink starts empty, and while it stays empty askText shows a real input dialog.
    static TInputSink lSink;
    return lSink;
}

TformMain::TConfirmSink &TformMain::ConfirmSink()
{
    static TConfirmSink lSink;
    return lSink;
}

namespace {

// Returns nullopt on Cancel. An empty input confirmed with OK comes back as an empty string, not
// as nullopt.
std::optional<QString> askText(QWidget *mOwner, const QString &mCaption, const QString &mPrompt, const QString &mDefault)
{
    if (TformMain::InputSink())
        return TformMain::InputSink()(mOwner, mCaption, mPrompt, mDefault);
    bool lOk = false;
    const QString lText = QInputDialog::getText(mOwner, mCaption, mPrompt, QLineEdit::Normal, mDefault, &lOk);
    if (!lOk)
        return std::nullopt;
    return lText;
}

bool confirm(QWidget *mOwner, const QString &mCaption, const QString &mText)
{
    if (TformMain::ConfirmSink())
        return TformMain::ConfirmSink()(mOwner, mCaption, mText);
    // Cancel is the default button, and only Ok counts as confirmation.
    return kz::kzMessageBox(mOwner, QMessageBox::Question, mCaption, mText, QMessageBox::Ok | QMessageBox::Cancel,
                            QMessageBox::Cancel)
           == QMessageBox::Ok;
}

} // namespace

void TformMain::ReloadPresets()
{
    // The list is cleared first, so it ends up empty without a database or a current module. Items
    // come in id order and each holds its id and raw JSON.
    FPresetList->clear();
    kz::TkzConnectionPtr lDb = FServices ? FServices->HostConnection() : nullptr;
    if (!lDb || !FModules.Current())
        return;
    QSqlQuery lQuery = HostSql(lDb, QStringLiteral("SELECT id, caption, data FROM presets WHERE moduleid = :moduleid ORDER BY id"),
                                {{QStringLiteral("moduleid"), FModules.Current()->ID()}});
    while (lQuery.next()) {
        auto *lItem = new QListWidgetItem(lQuery.value(1).toString(), FPresetList);
        lItem->setData(cPresetIdRole, lQuery.value(0));
        lItem->setData(cPresetDataRole, lQuery.value(2));
    }
}

void TformMain::NewPreset()
{
    // Presets can only be saved when the module's FActivePresets is exactly 1.
    if (!FModules.Current() || FModules.Current()->Info().FActivePresets != 1)
        return;
    try {
        const std::optional<QString> lCaption =
            askText(this, QStringLiteral("Aktuelle Einstellungen speichern"),
                    QStringLiteral("Bezeichnung der gespeicherten Einstellungen"), QStringLiteral("Preset1"));
        if (!lCaption)
            return;
        kz::TkzConnectionPtr lDb = dbZentrive();
        // FID is reset to 0 so the serialised configuration describes an unsaved preset. The real
        // id is filled in once the insert has created the row.
        FModules.Current()->Preset().FID = 0;
        FModules.Current()->Preset().FCaption = *lCaption;
        // Text that is not a JSON object parses to an empty object, which is then stored as such.
        QJsonObject lJson = QJsonDocument::fromJson(FModules.Current()->CurrentConfigToJson().toUtf8()).object();
        QSqlQuery lInsert = HostSql(lDb,
                                     QStringLiteral("INSERT INTO presets (moduleid, caption, data, stamp) "
                                                    "VALUES (:moduleid, :caption, :data, :stamp)"),
                                     {{QStringLiteral("moduleid"), FModules.Current()->ID()},
                                      {QStringLiteral("caption"), *lCaption},
                                      {QStringLiteral("data"), indentedAsciiJson(lJson)},
                                      {QStringLiteral("stamp"), stampNow()}});
        // The stored JSON carries the preset's own id, known once the row exists.
        const QVariant lID = lInsert.lastInsertId();
        // When the configuration has no "preset" object, a new one holding just id and caption is
        // created.
        QJsonObject lPreset = lJson.value(QStringLiteral("preset")).toObject();
        lPreset.insert(QStringLiteral("id"), lID.toInt());
        lPreset.insert(QStringLiteral("caption"), *lCaption);
        lJson.insert(QStringLiteral("preset"), lPreset);
        // The second write replaces the data of the row just inserted with JSON that carries its
        // id.
        HostSql(lDb, QStringLiteral("UPDATE presets SET data = :data WHERE id = :id"),
                 {{QStringLiteral("data"), indentedAsciiJson(lJson)}, {QStringLiteral("id"), lID}});
        ReloadPresets();
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("NewPreset"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformMain::OverwritePreset()
{
    QListWidgetItem *lItem = FPresetList->currentItem();
    if (!FModules.Current() || FModules.Current()->Info().FActivePresets != 1 || !lItem || !lItem->isSelected())
        return;
    try {
        const std::optional<QString> lCaption =
            askText(this, QStringLiteral("Aktuelle Einstellungen speichern"),
                    QStringLiteral("Bezeichnung der gespeicherten Einstellungen"), lItem->text());
        if (!lCaption)
            return;
        kz::TkzConnectionPtr lDb = dbZentrive();
        const int lID = lItem->data(cPresetIdRole).toInt();
        // Setting FID and FCaption first makes the serialised configuration name this preset. This
        // text is stored as returned, without the re-indenting and escaping that NewPreset
        // applies.
        FModules.Current()->Preset().FID = lID;
        FModules.Current()->Preset().FCaption = *lCaption;
        HostSql(lDb,
                 QStringLiteral("UPDATE presets SET stamp = :stamp, moduleid = :moduleid, caption = :caption, "
                                "data = :data WHERE id = :id"),
                 {{QStringLiteral("stamp"), stampNow()},
                  {QStringLiteral("moduleid"), FModules.Current()->ID()},
                  {QStringLiteral("caption"), *lCaption},
                  {QStringLiteral("data"), FModules.Current()->CurrentConfigToJson()},
                  {QStringLiteral("id"), lID}});
        ReloadPresets();
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("OverwritePreset"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformMain::DeletePreset()
{
    QListWidgetItem *lItem = FPresetList->currentItem();
    if (!FModules.Current() || FModules.Current()->Info().FActivePresets != 1 || !lItem || !lItem->isSelected())
        return;
    // The question comes before any database work, so Cancel leaves the row untouched.
    if (!confirm(this, QStringLiteral("Einstellungen löschen"),
                 QStringLiteral("Sollen die Voreinstellungen wirklich gelöscht werden?")))
        return;
    try {
        HostSql(dbZentrive(), QStringLiteral("DELETE FROM presets WHERE id = :id"),
                 {{QStringLiteral("id"), lItem->data(cPresetIdRole)}});
        ReloadPresets();
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("DeletePreset"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

void TformMain::RestorePreset(int mRow, bool mCtrl)
{
    // Unlike saving and deleting, restoring does not check FActivePresets.
    QListWidgetItem *lItem = FPresetList->item(mRow);
    if (!FModules.Current() || !lItem)
        return;
    kz::TkzLog::Send(QStringLiteral("restore"), lItem->text());
    try {
        // The JSON applied is the copy kept in the list item since the last ReloadPresets; the
        // database is not read again.
        FModules.Current()->CurrentConfigFromJson(lItem->data(cPresetDataRole).toString());
        if (mCtrl)
            FModules.Current()->RefreshData();
    } catch (const std::exception &lError) {
        kz::TkzLog::SendException(QStringLiteral("RestorePreset"), lError);
        ShowError(QString::fromUtf8(lError.what()));
    }
}

} // namespace zentrive::host
