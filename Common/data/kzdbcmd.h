// Statements without result rows on a connection, and connection utilities.
// Values go in as bound parameters (":name"); table and column names are quoted identifiers.
#pragma once

#include "Common/commonexport.h"

#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdbfield.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

namespace kz {

class IkzIniFile;
class IkzDBCmd;
using IkzDBCmdPtr = std::shared_ptr<IkzDBCmd>;

class ZT_COMMON_EXPORT IkzDBCmd
{
public:
    virtual ~IkzDBCmd() = default;
    // The current SQL text (never the bound values).
    virtual QString Debug() = 0;
    // INSERT of an empty row (every column its default, the ID column NULL); the new ID.
    virtual qint64 Append(const QString &mTableName, const QString &mIDFieldName = QStringLiteral("id")) = 0;
    virtual IkzDBCmdPtr DeleteByID(const QString &mTableName, qint64 mID,
                                   const QString &mIDFieldName = QStringLiteral("id")) = 0;
    // mCondition is program SQL; values in it are ":name" parameters of mParams.
    virtual IkzDBCmdPtr DeleteWhere(const QString &mTableName, const QString &mCondition,
                                    const QVariantMap &mParams = {}) = 0;
    virtual IkzDBCmdPtr Execute() = 0;
    virtual IkzDBCmdPtr Init(const QString &mSQL) = 0;
    // Format arguments: integers, dates and program names only.
    virtual IkzDBCmdPtr Init(const QString &mFormat, const QVariantList &mArgs) = 0;
    virtual qint64 LastInsertID() = 0;
    virtual IkzDBCmdPtr LastInsertID(qint64 &mID) = 0;
    // Title "CmdSQL" when the caption is empty.
    virtual IkzDBCmdPtr ToCodeSite(const QString &mCaption = QString()) = 0;
    // Parameters bound on Execute.
    virtual IkzDBCmdPtr SetParam(const QString &mName, const QVariant &mValue) = 0;
    virtual IkzDBCmdPtr SetParams(const QVariantMap &mParams) = 0;
    // Rows the last execution changed.
    virtual int RowsAffected() = 0;
};

IkzDBCmdPtr kzDBCmd(const TkzConnectionPtr &mConnection, const QString &mSQL = QString(),
                    const QVariantMap &mParams = {});
IkzDBCmdPtr kzDBCmdFmt(const TkzConnectionPtr &mConnection, const QString &mFormat, const QVariantList &mArgs,
                       const QVariantMap &mParams = {});

class ZT_COMMON_EXPORT TkzDB
{
public:
    // A new unconnected connection with the source's settings.
    static TkzConnectionPtr CloneConnection(const TkzConnectionPtr &mConnection);
    // Filled from a settings section (ReadUniConnection) with pool settings recorded
    // (10 / 0 / 60000 ms / validate). Qt Sql has no pool: each call makes a new connection.
    static TkzConnectionPtr CreatePooledUniConnection(const QString &mSection, const std::shared_ptr<IkzIniFile> &mIni,
                                                      const QString &mProviderName);
    static TkzConnectionPtr CreatePooledUniConnection(const QString &mSection, const QString &mProviderName);
    static TkzConnectionPtr CreatePooledUniConnection(const TkzConnectionPtr &mConnection);
    // One of ftString, ftLargeint, ftBoolean, ftFloat, ftCurrency, ftDateTime; ftUnknown outside.
    static TkzFieldType SimpleFieldType(TkzFieldType mType);
    // "String", "Integer", "Boolean", "Float", "Currency", "DateTime" or "Unknown".
    static QString SimpleFieldTypeName(TkzFieldType mType);
};

} // namespace kz
