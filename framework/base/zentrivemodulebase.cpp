/*
 * Implements the module base template shared by ordinary and P7 modules: ownership of the config
 * form, connection lookup by key in the registry FConnections, the module's own SQLite database,
 * host-database tables and the event callbacks. dbModule makes the module database on first use
 * and registers it, so later calls find it in the registry. The current config is a JSON object in
 * FCurrentConfig, replaced by {} whenever the input is not a JSON object. The template is
 * explicitly instantiated for both interfaces at the end, which lets its definitions live in this
 * file.
 */
#include "framework/base/zentrivemodulebase.h"

#include "framework/base/zentriveconstants.h"
#include "framework/connection/zentriveconnection.h"
#include "framework/helpers/tcommon.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdataset.h"
#include "Common/data/kzdbsqlite.h"
#include "Common/data/kzsqlquery.h"
#include "Common/data/kzsqlstr.h"
#include "Common/json/kzjson.h"
#include "Common/json/kzjsonnode.h"
#include "Common/log/kzlog.h"

#include <QDir>
#include <QRegularExpression>

namespace zentrive {

namespace {
// Computed once during static initialisation and used as the host database's registry key.
const QString cZentriveKey = zentriveHostDatabaseKey();

bool isIdentifier(const QString &mName)
{
    // Table names must match this identifier pattern before they are used in CREATE TABLE.
    static const QRegularExpression lIdent(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return lIdent.match(mName).hasMatch();
}
} // namespace

QString ModuleConnectionKey(const QString &mModuleName)
{
    // For example module "grades" gets "db:sqlite:module:grades"; the name is not checked.
    return QStringLiteral("db:sqlite:module:") + mModuleName;
}

template <class TInterface>
TzentriveModuleBaseT<TInterface>::TzentriveModuleBaseT() : FCurrentConfig(kz::kzJson(QStringLiteral("{}")))
{
    // The holders' own defaults are the documented ones: view 200 / false / true / vtEmpty,
    // descriptor with ActivePresets 0, preset 0 with an empty caption.
}

template <class TInterface>
TzentriveModuleBaseT<TInterface>::~TzentriveModuleBaseT()
{
    delete FBaseConfigForm.data();
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::SetConfigForm(QWidget *mForm)
{
    // From here on the base owns the form: FreeEveryThing or the destructor deletes it.
    FBaseConfigForm = mForm;
}

template <class TInterface>
QWidget *TzentriveModuleBaseT<TInterface>::GetConfigForm()
{
    return FBaseConfigForm;
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::FreeEveryThing()
{
    // The member is cleared before deleting, so the destructor does not delete the same form again
    // and code run during the delete sees null.
    QWidget *lForm = FBaseConfigForm;
    FBaseConfigForm = nullptr;
    delete lForm;
}

template <class TInterface>
IzentriveModulePtr TzentriveModuleBaseT<TInterface>::Init()
{
    // shared_from_this needs the object to be owned by a shared_ptr already; otherwise it throws
    // std::bad_weak_ptr.
    return this->shared_from_this();
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::RefreshData()
{
    // Modules that refresh must override this; the base only raises.
    kz::kzRaise(QStringLiteral("Abstrakte Methode aufgerufen: RefreshData"));
}

template <class TInterface>
kz::TkzConnectionPtr TzentriveModuleBaseT<TInterface>::GetUniConnection(const QString &mCaption)
{
    // A missing registry or a missing holder for the caption gives null instead of raising.
    if (!FConnections)
        return nullptr;
    const IzentriveConnectionPtr lHolder = FConnections->Value(mCaption);
    if (!lHolder)
        return nullptr;
    return lHolder->Connection();
}

template <class TInterface>
kz::TkzConnectionPtr TzentriveModuleBaseT<TInterface>::dbZentrive()
{
    return GetUniConnection(cZentriveKey);
}

template <class TInterface>
QString TzentriveModuleBaseT<TInterface>::ActiveConnectionStrByIndex(const QString &mShort, qint32 mIndex)
{
    const kz::TkzConnectionPtr lDB = dbZentrive();
    if (!lDB || mIndex < 0)
        return {};
    // The named statement supports two placeholder styles: text containing ":short" gets a bound
    // parameter, any other text has #short# replaced by the quoted value.
    const kz::IkzSqlStrPtr lSql = TCommon::Sql(QString(), QStringLiteral("ActiveConnectionStrByIndex"));
    QVariantMap lParams;
    if (lSql->AsString().contains(QLatin1String(":short")))
        lParams.insert(QStringLiteral("short"), mShort);
    else
        lSql->ParamQuoted(QStringLiteral("#short#"), mShort, lDB);
    const kz::IkzDatasetPtr lDS = kz::kzDSFromSQL(lDB, lSql->AsString(), false, lParams);
    lDS->First();
    // Steps forward mIndex rows, so index 0 is the first row; index 2 needs at least three rows,
    // and fewer give an empty string.
    for (int i = 0; i < mIndex && !lDS->Eof(); ++i)
        lDS->Next();
    if (lDS->Eof())
        return {};
    return lDS->AsS(QStringLiteral("short"));
}

template <class TInterface>
QString TzentriveModuleBaseT<TInterface>::CurrentConfigToJson()
{
    // Preset id and caption are written into the config before formatting, so the JSON always
    // carries the current preset; output is indented by two spaces.
    FCurrentConfig->SetI(QStringLiteral("preset.id"), FPreset.FID);
    FCurrentConfig->SetS(QStringLiteral("preset.caption"), FPreset.FCaption);
    return FCurrentConfig->Format(QStringLiteral("  "));
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::CurrentConfigFromJson(const QString &mJson)
{
    kz::IkzJsonPtr lJson;
    try {
        lJson = kz::kzJson(mJson);
    } catch (const std::exception &e) {
        // Invalid JSON only logs a warning; lJson stays null and the config becomes {} below.
        kz::TkzLog::SendWarning(QStringLiteral("Die Modulkonfiguration ist kein gültiges JSON: ") + QString::fromUtf8(e.what()));
    }
    const kz::TkzJsonNodePtr lNode = lJson ? lJson->AsSO() : nullptr;
    FCurrentConfig = (lNode && lNode->IsType(kz::jtObject)) ? lJson : kz::kzJson(QStringLiteral("{}"));
}

template <class TInterface>
IzentriveModuleFilesPtr TzentriveModuleBaseT<TInterface>::ModuleFiles()
{
    // The module files object is made once, from FInfo.FFilename, on first use.
    if (!FModuleFiles)
        FModuleFiles = zentriveModuleFiles(FInfo.FFilename);
    return FModuleFiles;
}

template <class TInterface>
kz::TkzConnectionPtr TzentriveModuleBaseT<TInterface>::dbModule()
{
    const QString lKey = ModuleConnectionKey(ModuleName());
    // With a registry only the registered holder counts, even when FModuleConnection is already
    // set; the cached connection is used only when there is no registry.
    if (FConnections) {
        if (const IzentriveConnectionPtr lHolder = FConnections->Value(lKey))
            return lHolder->Connection();
    } else if (FModuleConnection) {
        return FModuleConnection;
    }
    const IzentriveModuleFilesPtr lFiles = ModuleFiles();
    // A data folder that cannot be made raises before any connection is tried.
    if (!QDir().mkpath(lFiles->DataDir()))
        kz::kzRaise(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(lFiles->DataDir()));
    // The options of a new module database, as Qt's SQLite driver has them:
    // - direct access: the driver always links SQLite itself, there is no client library to skip;
    // - create a missing database: the driver opens with create by default (the folder is made above);
    // - normal locking mode: SQLite's default, set once more below so that a file is never held
    //   exclusively by one program.
    kz::TkzConnectionPtr lConn = kz::TkzConnection::Create();
    lConn->Caption = lKey;
    lConn->ProviderName = QStringLiteral("SQLite");
    lConn->Database = lFiles->DataFilename();
    lConn->LoginPrompt = false;
    lConn->Connect();
    kz::TkzSqlQuery::ExecSQL(lConn, QStringLiteral("PRAGMA locking_mode = NORMAL"));
    FModuleConnection = lConn;
    // The new connection is registered as a ctDB holder under the module key, so the next call
    // returns it from the registry.
    if (FConnections) {
        IzentriveConnectionPtr lHolder = zentriveConnection();
        lHolder->Caption(lKey)->ConnType(ctDB)->Connection(lConn);
        FConnections->Add(lKey, lHolder);
    }
    return lConn;
}

template <class TInterface>
bool TzentriveModuleBaseT<TInterface>::TableExists(const QString &mTablename)
{
    const kz::TkzConnectionPtr lDB = dbZentrive();
    // False when there is no host database.
    return lDB && kz::kzDBSQLite(lDB)->TableExists(mTablename);
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::CreateTableByDefs(const QString &mTablename, const QString &mTableDefs)
{
    if (!isIdentifier(mTablename))
        kz::kzRaise(QStringLiteral("Ungültiger Tabellenname: \"%1\"").arg(mTablename));
    const kz::TkzConnectionPtr lDB = dbZentrive();
    if (!lDB)
        kz::kzRaise(QStringLiteral("Keine Verbindung zur Datenbank zentrive.db."));
    // An existing table is left as it is; its columns are not compared with mTableDefs.
    if (!TableExists(mTablename))
        kz::kzDBSQLite(lDB)->CreateTable(mTablename, mTableDefs);
}

template <class TInterface>
bool TzentriveModuleBaseT<TInterface>::AddTableToTables(const QString &mTablename, const QString &mWhere,
                                                        const QString &mOrderBy)
{
    // False when there is no table map, the name is already in it, or the table does not exist;
    // mWhere and mOrderBy are pasted as SQL text on their own lines and may be empty, while the
    // table name is quoted.
    if (!FTables || FTables->contains(mTablename) || !TableExists(mTablename))
        return false;
    const kz::TkzConnectionPtr lDB = dbZentrive();
    const QString lSql = QStringLiteral("SELECT * FROM ") + kz::TkzSqlQuery::QuoteIdent(lDB, mTablename)
                         + QLatin1Char('\n') + mWhere + QLatin1Char('\n') + mOrderBy;
    FTables->insert(mTablename, kz::kzDSFromSQL(lDB, lSql));
    return true;
}

template <class TInterface>
bool TzentriveModuleBaseT<TInterface>::CreateAndAddToTables(const QString &mTablename, const QString &mTableDefs)
{
    CreateTableByDefs(mTablename, mTableDefs);
    // Also false when the table was already in the map, even if it was just created.
    return AddTableToTables(mTablename);
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::ReadLastSettings()
{
    if (const kz::TkzConnectionPtr lDB = dbZentrive())
        kz::kzDSFromSQL(lDB, QStringLiteral("SELECT * FROM lastsettings WHERE id = :id"), false,
                        {{QStringLiteral("id"), FInfo.FID}});
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::WriteLastSettings()
{
    // INSERT OR IGNORE adds a row with empty data only when none exists for FInfo.FID; an existing
    // row keeps its data.
    if (const kz::TkzConnectionPtr lDB = dbZentrive())
        kz::TkzSqlQuery::ExecSQL(lDB, QStringLiteral("INSERT OR IGNORE INTO lastsettings (id, data) VALUES (:id, '')"),
                                 {{QStringLiteral("id"), FInfo.FID}});
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::FireResultSetChanged()
{
    // Each Fire method calls its callback with this only when one is set.
    if (FEvents.FOnResultSetChanged)
        FEvents.FOnResultSetChanged(this);
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::FireViewChange()
{
    if (FEvents.FOnViewChange)
        FEvents.FOnViewChange(this);
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::FireDataViewConfig()
{
    if (FEvents.FOnDataViewConfig)
        FEvents.FOnDataViewConfig(this);
}

template <class TInterface>
void TzentriveModuleBaseT<TInterface>::FireModuleListChanged()
{
    if (FEvents.FOnModuleListChanged)
        FEvents.FOnModuleListChanged(this);
}

// Explicit instantiation for the two interfaces the modules use.
template class TzentriveModuleBaseT<IzentriveModule>;
template class TzentriveModuleBaseT<IzentriveModuleP7>;

kz::TkzConnectionPtr TzentriveModuleP7::dbP7()
{
    // The first active connection for the short value "db:mysql:p7:%"; no match gives an empty
    // string and null.
    const QString lShort = ActiveConnectionStrByIndex(QStringLiteral("db:mysql:p7:%"), 0);
    if (lShort.isEmpty())
        return nullptr;
    return GetUniConnection(lShort);
}

} // namespace zentrive
