/*
 * Builds the registry services object the host hands out: it holds the data module's connections
 * and cached tables, an icon list and two look-and-feel settings, and answers lookups of the host
 * database connection and of single module rows. ServicesOfDataModule creates an instance and
 * copies the data module's startup log, icons, looks and favourite-icon lookup into it.
 */
#include "host/hostservices.h"

#include "Common/base/kzexception.h"
#include "framework/base/zentriveconstants.h"
#include "framework/connection/zentriveconnection.h"
#include "host/datamodule.h"
#include "host/hostsql.h"
#include "host/startuplog.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zentrive::host {

TRegistryServices::TRegistryServices(TzentriveConnections mConnections, TzentriveTables mCachedTables)
    : FConnections(std::move(mConnections)), FCachedTables(std::move(mCachedTables)),
      FIcons(std::make_shared<QList<QIcon>>()), FRootZero(std::make_shared<TzentriveLookAndFeel>()),
      FBig(std::make_shared<TzentriveLookAndFeel>())
{
    // FRootZero starts with zero root offsets, and FBig with the header font, white item captions
    // and dark blue groups; SetLooks can replace either.
    FRootZero->FRootOffsetHorz = 0;
    FRootZero->FRootOffsetVert = 0;
    const QFont lBig = zentriveHeaderFont();
    FBig->FCustomFonts = true;
    FBig->FGroupCaptionFont = lBig;
    FBig->FItemCaptionFont = lBig;
    FBig->FGroupColor = QColor(Qt::darkBlue);
    FBig->FItemCaptionColor = QColor(Qt::white);
}

kz::TkzConnectionPtr TRegistryServices::HostConnection()
{
    if (!FConnections)
        return nullptr;
    // Null when there is no connection list or no entry under the host database key.
    IzentriveConnectionPtr lEntry = FConnections->Value(zentriveHostDatabaseKey());
    return lEntry ? lEntry->Connection() : nullptr;
}

std::optional<TModuleRow> TRegistryServices::ModuleRow(qint32 mModuleID)
{
    kz::TkzConnectionPtr lDb = HostConnection();
    if (!lDb)
        return std::nullopt;
    // Reads one module together with its category caption; the LEFT JOIN keeps modules without a
    // category, whose CatCaption is then empty.
    QSqlQuery lQuery = HostSql(lDb,
                               QStringLiteral("SELECT m.id, m.catid, m.filename, m.caption, m.active, c.caption AS catcaption "
                                              "FROM modules m LEFT JOIN categories c ON m.catid = c.id WHERE m.id = :id"),
                               {{QStringLiteral("id"), mModuleID}}, QStringLiteral("Fehler beim Lesen der Tabelle „modules“"));
    // An unknown ID yields nullopt, just like a missing connection.
    if (!lQuery.next())
        return std::nullopt;
    TModuleRow lRow;
    lRow.ID = lQuery.value(0).toInt();
    lRow.CatID = lQuery.value(1).toInt();
    lRow.Filename = lQuery.value(2).toString();
    lRow.Caption = lQuery.value(3).toString();
    lRow.Active = lQuery.value(4).toInt();
    lRow.CatCaption = lQuery.value(5).toString();
    return lRow;
}

void TRegistryServices::StartupMessage(const QString &mMessage)
{
    // Messages are dropped while no startup log is set.
    if (FLog)
        FLog->SetMessage(mMessage);
}

void TRegistryServices::StartupLastMessage(const QString &mMessage)
{
    if (FLog)
        FLog->SetLastMessage(mMessage);
}

void TRegistryServices::SetLooks(TzentriveLookAndFeelPtr mRootZero, TzentriveLookAndFeelPtr mBig)
{
    // Null arguments keep the current look, so the constructor's defaults stay when the data
    // module provides none.
    if (mRootZero)
        FRootZero = std::move(mRootZero);
    if (mBig)
        FBig = std::move(mBig);
}

std::unique_ptr<TRegistryServices> ServicesOfDataModule(Tdm &mDm, TformInit *mLog)
{
    auto lServices = std::make_unique<TRegistryServices>(mDm.Connections(), mDm.CachedTables());
    lServices->SetStartupLog(mLog);
    if (mDm.ilIcons)
        lServices->SetModuleIcons(mDm.ilIcons);
    lServices->SetLooks(mDm.dxLayoutCxLookAndFeelRootZero, mDm.layoutBig);
    // The data module outlives the services (both belong to the main window).
    lServices->SetFavoriteIcons([lDm = &mDm](int mValue) { return lDm->FavoriteIcon(mValue); });
    return lServices;
}

} // namespace zentrive::host
