/*
 * Implements the command object behind IkzDBCmd and the TkzDB connection helpers. A command holds
 * one connection, an SQL text and a parameter map. Init replaces the text and empties the map,
 * SetParam adds to it, and Execute hands both to TkzSqlQuery::ExecSQL and keeps the affected-row
 * count and the insert ID. Most methods return the command through shared_from_this so calls
 * chain, which requires the object to be owned by a shared_ptr, as kzDBCmd creates it. The pool
 * helpers fill or clone a connection and stamp fixed pool settings on it.
 */
#include "Common/data/kzdbcmd.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzsqlquery.h"
#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"

namespace kz {

using namespace kz::data;

namespace {

class TkzDBCmd : public IkzDBCmd, public std::enable_shared_from_this<TkzDBCmd>
{
public:
    // Raising on a null connection here lets every other method dereference FConnection without a
    // check.
    explicit TkzDBCmd(const TkzConnectionPtr &mConnection) : FConnection(mConnection)
    {
        if (!mConnection)
            kzRaise(QStringLiteral("Keine Datenbankverbindung angegeben."));
    }

    QString Debug() override { return FSQL; }

    qint64 Append(const QString &mTableName, const QString &mIDFieldName) override
    {
        Connect();
        // Init empties the parameter map, so values set earlier with SetParam are dropped; this
        // INSERT binds none.
        Init(QStringLiteral("INSERT INTO %1 (%2) VALUES (NULL)")
                 .arg(TkzSqlQuery::QuoteIdent(FConnection, mTableName),
                      TkzSqlQuery::QuoteIdent(FConnection, mIDFieldName)));
        Execute();
        return FLastInsertID;
    }

    IkzDBCmdPtr DeleteByID(const QString &mTableName, qint64 mID, const QString &mIDFieldName) override
    {
        Connect();
        // The ID is written into the text as an integer rather than bound, so no parameters are
        // needed.
        Init(QStringLiteral("DELETE FROM %1 WHERE %2 = %3")
                 .arg(TkzSqlQuery::QuoteIdent(FConnection, mTableName),
                      TkzSqlQuery::QuoteIdent(FConnection, mIDFieldName))
                 .arg(mID));
        return Execute();
    }

    IkzDBCmdPtr DeleteWhere(const QString &mTableName, const QString &mCondition, const QVariantMap &mParams) override
    {
        Connect();
        Init(QStringLiteral("DELETE FROM %1 WHERE %2").arg(TkzSqlQuery::QuoteIdent(FConnection, mTableName), mCondition));
        // Parameters are stored after Init, because Init empties the map.
        FParams = mParams;
        return Execute();
    }

    IkzDBCmdPtr Execute() override
    {
        // Blank or whitespace-only SQL raises before the connection is touched.
        if (FSQL.trimmed().isEmpty())
            kzRaise(QStringLiteral("Der Befehl hat keinen SQL-Text."));
        qint64 lId = 0;
        // FParams is not cleared afterwards, so a second Execute repeats the statement with the
        // same values.
        FRows = TkzSqlQuery::ExecSQL(FConnection, FSQL, FParams, &lId);
        FLastInsertID = lId;
        return shared_from_this();
    }

    IkzDBCmdPtr Init(const QString &mSQL) override
    {
        FSQL = mSQL;
        FParams.clear();
        return shared_from_this();
    }

    // Formats with the Invariant settings, then behaves like plain Init and empties the
    // parameters.
    IkzDBCmdPtr Init(const QString &mFormat, const QVariantList &mArgs) override { return Init(Format(mFormat, mArgs, TkzFormatSettings::Invariant())); }

    qint64 LastInsertID() override { return FLastInsertID; }
    IkzDBCmdPtr LastInsertID(qint64 &mID) override
    {
        mID = FLastInsertID;
        return shared_from_this();
    }

    IkzDBCmdPtr ToCodeSite(const QString &mCaption) override
    {
        TkzLog::Send(mCaption.isEmpty() ? QStringLiteral("CmdSQL") : mCaption, FSQL);
        return shared_from_this();
    }

    IkzDBCmdPtr SetParam(const QString &mName, const QVariant &mValue) override
    {
        // A leading colon is dropped, so ":id" and "id" name the same parameter, and setting it
        // again replaces the value.
        FParams.insert(mName.startsWith(':') ? mName.mid(1) : mName, mValue);
        return shared_from_this();
    }
    IkzDBCmdPtr SetParams(const QVariantMap &mParams) override
    {
        // Each entry goes through SetParam, so keys are normalized and merged into the existing
        // map rather than replacing it.
        for (auto it = mParams.cbegin(); it != mParams.cend(); ++it)
            SetParam(it.key(), it.value());
        return shared_from_this();
    }
    int RowsAffected() override { return FRows; }

private:
    // Only Append, DeleteByID and DeleteWhere call this; Execute and Init do not connect on their
    // own.
    void Connect()
    {
        if (!FConnection->Connected())
            FConnection->Connect();
    }

    TkzConnectionPtr FConnection;
    QString FSQL;
    QVariantMap FParams;
    qint64 FLastInsertID = 0;
    int FRows = 0;
};

// Records a maximum of 10, a minimum of 0, a 60000 ms lifetime and validation on the connection.
void SetPool(const TkzConnectionPtr &c)
{
    c->Pooling = true;
    c->PoolMaxSize = 10;
    c->PoolMinSize = 0;
    c->PoolConnectionLifetimeMs = 60000;
    c->PoolValidate = true;
}

} // namespace

IkzDBCmdPtr kzDBCmd(const TkzConnectionPtr &mConnection, const QString &mSQL, const QVariantMap &mParams)
{
    auto c = std::make_shared<TkzDBCmd>(mConnection);
    // With an empty text the command has no SQL until Init. Parameters are added after Init
    // because Init would empty them.
    if (!mSQL.isEmpty())
        c->Init(mSQL);
    c->SetParams(mParams);
    return c;
}

IkzDBCmdPtr kzDBCmdFmt(const TkzConnectionPtr &mConnection, const QString &mFormat, const QVariantList &mArgs,
                       const QVariantMap &mParams)
{
    return kzDBCmd(mConnection, Format(mFormat, mArgs, TkzFormatSettings::Invariant()), mParams);
}

TkzConnectionPtr TkzDB::CloneConnection(const TkzConnectionPtr &mConnection)
{
    if (!mConnection)
        kzRaise(QStringLiteral("Keine Datenbankverbindung angegeben."));
    return mConnection->Clone();
}

TkzConnectionPtr TkzDB::CreatePooledUniConnection(const QString &mSection, const std::shared_ptr<IkzIniFile> &mIni,
                                                  const QString &mProviderName)
{
    if (!mIni)
        kzRaise(QStringLiteral("Keine Einstellungsdatei angegeben."));
    TkzConnectionPtr c = TkzConnection::Create();
    // The section is read into a fresh connection, which is then marked as pooled.
    mIni->ReadUniConnection(mSection, c, mProviderName);
    SetPool(c);
    return c;
}

TkzConnectionPtr TkzDB::CreatePooledUniConnection(const QString &mSection, const QString &mProviderName)
{
    return CreatePooledUniConnection(mSection, kzIniFile(), mProviderName);
}

TkzConnectionPtr TkzDB::CreatePooledUniConnection(const TkzConnectionPtr &mConnection)
{
    if (!mConnection)
        kzRaise(QStringLiteral("Keine Datenbankverbindung angegeben."));
    // All settings, driver options included (an SQLite file opened read-only stays so).
    TkzConnectionPtr c = mConnection->Clone();
    SetPool(c);
    return c;
}

// Folds the detailed types into six groups. Unlisted types such as ftWideMemo and ftBCD give
// ftUnknown.
TkzFieldType TkzDB::SimpleFieldType(TkzFieldType t)
{
    switch (t) {
    case TkzFieldType::ftUnknown: case TkzFieldType::ftString: case TkzFieldType::ftFixedChar:
    case TkzFieldType::ftWideString: case TkzFieldType::ftBlob: case TkzFieldType::ftMemo:
        return TkzFieldType::ftString;
    case TkzFieldType::ftSmallint: case TkzFieldType::ftInteger: case TkzFieldType::ftWord:
    case TkzFieldType::ftLargeint:
        return TkzFieldType::ftLargeint;
    case TkzFieldType::ftBoolean:
        return TkzFieldType::ftBoolean;
    case TkzFieldType::ftFloat:
        return TkzFieldType::ftFloat;
    case TkzFieldType::ftCurrency:
        return TkzFieldType::ftCurrency;
    case TkzFieldType::ftDate: case TkzFieldType::ftTime: case TkzFieldType::ftDateTime:
    case TkzFieldType::ftTimeStamp:
        return TkzFieldType::ftDateTime;
    default:
        return TkzFieldType::ftUnknown;
    }
}

QString TkzDB::SimpleFieldTypeName(TkzFieldType t)
{
    // Listed types get their group name, and unlisted ones get "Unknown".
    if (t == TkzFieldType::ftUnknown)
        return QStringLiteral("String");
    switch (SimpleFieldType(t)) {
    case TkzFieldType::ftString: return QStringLiteral("String");
    case TkzFieldType::ftLargeint: return QStringLiteral("Integer");
    case TkzFieldType::ftBoolean: return QStringLiteral("Boolean");
    case TkzFieldType::ftFloat: return QStringLiteral("Float");
    case TkzFieldType::ftCurrency: return QStringLiteral("Currency");
    case TkzFieldType::ftDateTime: return QStringLiteral("DateTime");
    default: return QStringLiteral("Unknown");
    }
}

} // namespace kz
