// What the main window and the module manager take from the host's data module:
// the shared registry and cached tables, the host database, module rows, the objects
// handed to every module (icons, look-and-feel) and the start-up log.
#pragma once

#include "framework/contract/zentrivemodule.h"

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace zentrive::host {

// One row of table `modules` with its category caption.
struct TModuleRow
{
    qint32 ID = 0;
    qint32 CatID = 0;
    QString Filename;
    QString Caption;
    QString CatCaption;
    qint32 Active = 0;
};

class IHostServices
{
public:
    virtual ~IHostServices() = default;

    virtual TzentriveConnections Connections() = 0;
    virtual TzentriveTables CachedTables() = 0;
    // Connection of the registry entry "db:sqlite:zentrive"; none when it is missing.
    virtual kz::TkzConnectionPtr HostConnection() = 0;
    // The module row with that id; read again from the database on a miss.
    virtual std::optional<TModuleRow> ModuleRow(qint32 mModuleID) = 0;
    virtual TzentriveIconList ModuleIcons() = 0;
    virtual TzentriveLookAndFeelPtr ModuleBaseLayout() = 0;
    virtual TzentriveLookAndFeelPtr HeaderLayout() = 0;
    // The star column's icon for a value (icbFavorites: 0 nothing, 1 the favourites star).
    virtual QIcon FavoriteIcon(int mValue) = 0;
    // Start-up log lines (the start-up log window when there is one).
    virtual void StartupMessage(const QString &mMessage) = 0;
    virtual void StartupLastMessage(const QString &mMessage) = 0;
};

} // namespace zentrive::host

namespace zentrive::host {

class TformInit;
class Tdm;

// Services over a registry that already holds "db:sqlite:zentrive" (the data module's,
// or one a test builds); module rows are read from table `modules` on each request.
class TRegistryServices : public IHostServices
{
public:
    TRegistryServices(TzentriveConnections mConnections, TzentriveTables mCachedTables);

    TzentriveConnections Connections() override { return FConnections; }
    TzentriveTables CachedTables() override { return FCachedTables; }
    kz::TkzConnectionPtr HostConnection() override;
    std::optional<TModuleRow> ModuleRow(qint32 mModuleID) override;
    TzentriveIconList ModuleIcons() override { return FIcons; }
    TzentriveLookAndFeelPtr ModuleBaseLayout() override { return FRootZero; }
    TzentriveLookAndFeelPtr HeaderLayout() override { return FBig; }
    QIcon FavoriteIcon(int mValue) override { return FFavoriteIcon ? FFavoriteIcon(mValue) : QIcon(); }
    void StartupMessage(const QString &mMessage) override;
    void StartupLastMessage(const QString &mMessage) override;

    void SetStartupLog(TformInit *mLog) { FLog = mLog; }
    void SetModuleIcons(TzentriveIconList mIcons) { FIcons = std::move(mIcons); }
    // Where the star column's icons come from (none: no icon).
    void SetFavoriteIcons(std::function<QIcon(int mValue)> mIcon) { FFavoriteIcon = std::move(mIcon); }
    void SetLooks(TzentriveLookAndFeelPtr mRootZero, TzentriveLookAndFeelPtr mBig);

private:
    TzentriveConnections FConnections;
    TzentriveTables FCachedTables;
    TzentriveIconList FIcons;
    TzentriveLookAndFeelPtr FRootZero;
    TzentriveLookAndFeelPtr FBig;
    std::function<QIcon(int mValue)> FFavoriteIcon;
    TformInit *FLog = nullptr;
};

// The services of the host's data module.
std::unique_ptr<TRegistryServices> ServicesOfDataModule(Tdm &mDm, TformInit *mLog);

} // namespace zentrive::host
