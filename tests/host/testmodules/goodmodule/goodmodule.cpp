// Test module: a small form, a result set of a few rows, and commands (through
// CurrentConfigFromJson) that fire its events, so tests can drive the host.
#include "framework/contract/zentrivemodule.h"

#include "Common/data/kzdataset.h"

#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace goodmodule {

using namespace zentrive;

// Counters the tests read through the configuration JSON.
struct TStats
{
    // Incremented by Init, RefreshData and FreeEveryThing, and reported as inits, refreshes and
    // frees.
    int Inits = 0;
    int Refreshes = 0;
    int Frees = 0;
};

// Copies of the library named "goodmodule<n>" report module id n (tests need several ids).
void anchor() {}

qint32 idOfLibrary(const QString &mName)
{
    // Takes what follows the "goodmodule" prefix: "goodmodule2000" gives 2000. Empty or
    // non-numeric text, or a value of 0 or less, falls back to 4711.
    const QString lDigits = mName.mid(QStringLiteral("goodmodule").size());
    bool lOk = false;
    const int lID = lDigits.toInt(&lOk);
    return lOk && lID > 0 ? lID : 4711;
}

class TzentriveModuleMain : public IzentriveModuleP7
{
public:
    TzentriveModuleMain()
    {
        // anchor's address lies inside this library, so the lookup names the file that was
        // actually loaded, which differs for each copy; the id then follows from that name.
        const QString lName = LibraryNameOfAddress(reinterpret_cast<const void *>(&anchor));
        FInfo.FID = idOfLibrary(lName);
        FInfo.FCaption = QStringLiteral("Testmodul");
        // An empty lookup result falls back to the plain library name.
        FInfo.FFilename = lName.isEmpty() ? QStringLiteral("goodmodule") : lName;
        FInfo.FMainVersion = QStringLiteral("1.0");
        FInfo.FModuleVersion = QStringLiteral("0.1");
        // 1 is the value under which the host's preset commands stay enabled.
        FInfo.FActivePresets = 1;
        FView.FCurrent = vtGrid;
        FView.FShowDataPane = true;
    }
    // The form belongs to the module until FreeEveryThing or the destructor deletes it;
    // SetConfigForm only replaces the pointer.
    ~TzentriveModuleMain() override { delete FForm; }

    QWidget *ConfigForm() override
    {
        // Built on first request and then reused; FreeEveryThing resets it so the next call builds
        // a new form.
        if (!FForm)
            FForm = CreateForm();
        return FForm;
    }
    void SetConfigForm(QWidget *mForm) override { FForm = mForm; }
    bool GridSelectWithCheckboxes() override { return FCheckboxes; }
    qint32 ID() override { return FInfo.FID; }
    TzentriveTables Tables() override { return FTables; }
    TzentriveModuleInfo &Info() override { return FInfo; }
    TzentriveModuleView &View() override { return FView; }
    TzentriveModuleData &Data() override { return FData; }
    TzentriveModuleEvents &Events() override { return FEvents; }
    TzentriveModuleLayout &Layout() override { return FLayout; }
    TzentriveModulePreset &Preset() override { return FPreset; }
    TzentriveTable ResultSet() override
    {
        // Built lazily only while FWithResultSet is true; once built, it is returned even if the
        // flag is later cleared.
        if (!FResultSet && FWithResultSet)
            FResultSet = CreateResultSet();
        return FResultSet;
    }
    QMenu *GridPopupMenu() override { return nullptr; }
    void SetTables(const TzentriveTables &mTables) override { FTables = mTables; }
    kz::Handle Handle() override { return FHandle; }
    void SetHandle(kz::Handle mHandle) override { FHandle = mHandle; }
    TzentriveConnections Connections() override { return FConnections; }
    void SetConnections(const TzentriveConnections &mConnections) override { FConnections = mConnections; }
    QString ActiveConnectionStrByIndex(const QString &, qint32) override { return QString(); }

    QString CurrentConfigToJson() override
    {
        // Compact JSON holding the name, the preset id and caption, the counters, and whether
        // tables, connections, icon list and base layout have been handed in, so tests can read
        // the module's state.
        QJsonObject lPreset{{QStringLiteral("id"), FPreset.FID}, {QStringLiteral("caption"), FPreset.FCaption}};
        QJsonObject lRoot{{QStringLiteral("preset"), lPreset},
                          {QStringLiteral("name"), FName},
                          {QStringLiteral("inits"), FStats.Inits},
                          {QStringLiteral("refreshes"), FStats.Refreshes},
                          {QStringLiteral("frees"), FStats.Frees},
                          {QStringLiteral("hastables"), bool(FTables)},
                          {QStringLiteral("hasconnections"), bool(FConnections)},
                          {QStringLiteral("hasicons"), bool(FLayout.FIconList)},
                          {QStringLiteral("haslayout"), bool(FLayout.FModuleBaseLayout)}};
        return QString::fromUtf8(QJsonDocument(lRoot).toJson(QJsonDocument::Compact));
    }

    // {"name": "..."} sets the configuration; {"fire": [...]} fires events; {"set": {...}} changes the view.
    void CurrentConfigFromJson(const QString &mJson) override
    {
        // Invalid JSON gives an empty object, which changes nothing, and each key under "set" is
        // applied only when present.
        const QJsonObject lRoot = QJsonDocument::fromJson(mJson.toUtf8()).object();
        if (lRoot.contains(QStringLiteral("name")))
            FName = lRoot.value(QStringLiteral("name")).toString();
        const QJsonObject lSet = lRoot.value(QStringLiteral("set")).toObject();
        if (lSet.contains(QStringLiteral("presetpanewidth")))
            FView.FPresetPaneWidth = lSet.value(QStringLiteral("presetpanewidth")).toInt();
        if (lSet.contains(QStringLiteral("hidetreelist")))
            FView.FHideTreeList = lSet.value(QStringLiteral("hidetreelist")).toBool();
        if (lSet.contains(QStringLiteral("showdatapane")))
            FView.FShowDataPane = lSet.value(QStringLiteral("showdatapane")).toBool();
        if (lSet.contains(QStringLiteral("checkboxes")))
            FCheckboxes = lSet.value(QStringLiteral("checkboxes")).toBool();
        if (lSet.contains(QStringLiteral("resultset")))
            FWithResultSet = lSet.value(QStringLiteral("resultset")).toBool();
        if (lSet.contains(QStringLiteral("activepresets")))
            FInfo.FActivePresets = lSet.value(QStringLiteral("activepresets")).toInt();
        // Events fire in array order, after all settings have been applied.
        const QJsonArray lFire = lRoot.value(QStringLiteral("fire")).toArray();
        for (const QJsonValue &lEvent : lFire)
            Fire(lEvent.toString());
    }

    kz::TkzConnectionPtr dbZentrive() override { return nullptr; }
    kz::TkzConnectionPtr dbModule() override { return nullptr; }
    kz::TkzConnectionPtr GetUniConnection(const QString &) override { return nullptr; }
    IzentriveModulePtr Init() override
    {
        ++FStats.Inits;
        // shared_from_this requires that the module is already held by a shared pointer.
        return shared_from_this();
    }
    bool ModuleCheckOk() override { return true; }
    IzentriveModuleFilesPtr ModuleFiles() override { return nullptr; }
    void RefreshData() override
    {
        ++FStats.Refreshes;
        if (FResultSet) {
            // Each refresh appends one row whose id is 100 plus the refresh count: the first
            // refresh adds 101, the second 102.
            FResultSet->Append()->SetI(QStringLiteral("id"), 100 + FStats.Refreshes)->SetS(QStringLiteral("name"), QStringLiteral("neu"))->Post();
        }
        // The host is notified even when there is no result set.
        if (FEvents.FOnResultSetChanged)
            FEvents.FOnResultSetChanged(this);
    }
    void FreeEveryThing() override
    {
        ++FStats.Frees;
        // Deleted and set to null so ConfigForm builds a fresh form next time.
        delete FForm;
        FForm = nullptr;
    }
    QString ModuleName() override { return FInfo.FFilename; }
    kz::TkzConnectionPtr dbP7() override { return nullptr; }

private:
    void Fire(const QString &mEvent)
    {
        // Maps an event name to the matching handler. Unknown names and handlers the host has not
        // set are skipped without notice.
        if (mEvent == QLatin1String("OnResultSetChanged") && FEvents.FOnResultSetChanged)
            FEvents.FOnResultSetChanged(this);
        else if (mEvent == QLatin1String("OnDataViewConfig") && FEvents.FOnDataViewConfig)
            FEvents.FOnDataViewConfig(this);
        else if (mEvent == QLatin1String("OnViewChange") && FEvents.FOnViewChange)
            FEvents.FOnViewChange(this);
        else if (mEvent == QLatin1String("OnModuleListChanged") && FEvents.FOnModuleListChanged)
            FEvents.FOnModuleListChanged(this);
        else if (mEvent == QLatin1String("OnModuleRelease") && FEvents.FOnModuleRelease) {
            // Passes the module's own id, so the handler knows which module is being released.
            FEvents.FOnModuleRelease(FInfo.FID);
            // Still inside the module's own call: its members must still be there.
            FName = FInfo.FCaption + QStringLiteral(" nach Freigabe");
        } else if (mEvent == QLatin1String("OnConnectionEvent") && FEvents.FOnConnectionEvent)
            FEvents.FOnConnectionEvent(QStringLiteral("db:test:event"), 1, QStringLiteral("{}"));
    }

    QWidget *CreateForm()
    {
        auto *lForm = new QWidget();
        // The object names let tests find the form and its widgets.
        lForm->setObjectName(QStringLiteral("formGoodModule"));
        lForm->setWindowTitle(QStringLiteral("Testmodul"));
        // The layout and widgets are parented to the form, so deleting the form removes them all.
        auto *lBox = new QFormLayout(lForm);
        auto *lTitle = new QLabel(QStringLiteral("Ein Modul für die Tests des Hosts"), lForm);
        lTitle->setObjectName(QStringLiteral("lblGoodModule"));
        lBox->addRow(lTitle);
        // The name field starts from the current configuration name.
        auto *lName = new QLineEdit(FName, lForm);
        lName->setObjectName(QStringLiteral("edName"));
        lBox->addRow(QStringLiteral("Bezeichnung"), lName);
        auto *lYear = new QLineEdit(QStringLiteral("2026"), lForm);
        lYear->setObjectName(QStringLiteral("edYear"));
        lBox->addRow(QStringLiteral("Jahr"), lYear);
        lForm->resize(600, 110);
        return lForm;
    }

    // Created by the core library's factory, so the dataset may outlive this library.
    static TzentriveTable CreateResultSet()
    {
        TzentriveTable lTable = kz::kzDSFromFieldDefs(QStringLiteral("i_id;s50_name;s50_city"));
        const struct { int Id; const char *Name; const char *City; } lRows[] = {
            {1, "Ada Lovelace", "London"}, {2, "Emmy Noether", "Erlangen"}, {3, "Lise Meitner", "Wien"},
            {4, "Kurt Gödel", "Brünn"}};
        for (const auto &lRow : lRows)
            lTable->Append()
                ->SetI(QStringLiteral("id"), lRow.Id)
                ->SetS(QStringLiteral("name"), QString::fromUtf8(lRow.Name))
                ->SetS(QStringLiteral("city"), QString::fromUtf8(lRow.City))
                ->Post();
        // Puts the cursor back on the first of the four appended rows.
        lTable->First();
        return lTable;
    }

    TzentriveModuleInfo FInfo;
    TzentriveModuleView FView;
    TzentriveModuleData FData;
    TzentriveModuleEvents FEvents;
    TzentriveModuleLayout FLayout;
    TzentriveModulePreset FPreset;
    TzentriveTables FTables;
    TzentriveConnections FConnections;
    TzentriveTable FResultSet;
    QWidget *FForm = nullptr;
    kz::Handle FHandle = 0;
    // The name until a configuration sets another one.
    QString FName = QStringLiteral("Vorgabe");
    bool FCheckboxes = false;
    // True by default, so ResultSet builds the table unless a test first sets "resultset" to
    // false.
    bool FWithResultSet = true;
    TStats FStats;
};

} // namespace goodmodule

ZENTRIVE_MODULE(goodmodule::TzentriveModuleMain)
