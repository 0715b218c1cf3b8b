// The SQL dataset: a query on a registered connection (SQLite, MariaDB/MySQL, SQL Server
// through ODBC). Reads all rows forward-only at open; parameters ":name" are bound; macros
// "&name" are replaced by their text before the statement is prepared (macro texts are SQL
// chosen by the program, values go into parameters). Posts and deletes run as parameterised
// INSERT/UPDATE/DELETE on the single table of "SELECT ... FROM <table>" (no join, group or
// union); the key is the table's primary index, SQLite's rowid otherwise; without a key the
// query is read-only and an edit raises.
#pragma once

#include "Common/commonexport.h"

#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdbfield.h"

#include <QMap>
#include <QVariantMap>
#include <memory>

class QSqlQuery;

namespace kz {

// Moves i past a quoted literal or identifier ('...', "...", `...`) or a "--" / "/* */"
// comment that starts at i; false when none starts there. The scanners of SQL texts share it.
ZT_COMMON_EXPORT bool kzSqlSkipQuotedOrComment(const QString &s, int &i);

class ZT_COMMON_EXPORT TkzSqlQuery : public TkzDataSet
{
    Q_OBJECT
public:
    explicit TkzSqlQuery(const TkzConnectionPtr &mConnection, QObject *mParent = nullptr);
    ~TkzSqlQuery() override;

    TkzConnectionPtr Connection() const { return FConnection; }
    void SetConnection(const TkzConnectionPtr &mConnection);

    // Setting the SQL text closes the query and reads its macros ("&name") anew.
    QString SQL() const { return FSQL; }
    void SetSQL(const QString &mSQL);
    // The statement as it is sent (macros replaced, parameters still ":name").
    QString FinalSQL() const;

    // Parameters by name (without ":"); a value of an unset parameter is Null.
    void SetParam(const QString &mName, const QVariant &mValue);
    void SetParams(const QVariantMap &mParams);
    QVariantMap Params() const { return FParams; }
    QStringList ParamNames() const;

    // Macros by name (without "&"); unknown names are ignored. HasMacro is case-insensitive.
    bool HasMacro(const QString &mName) const;
    void SetMacro(const QString &mName, const QString &mValue);
    QStringList MacroNames() const;

    // Table that posts write to ("" when the query is read-only).
    QString UpdateTable() const { return FUpdateTable; }
    bool CanModify() const { return !FUpdateTable.isEmpty() && !FKeyFields.isEmpty(); }
    QStringList KeyFields() const { return FKeyFields; }
    // Forces the query read-only (no writes even when it could).
    void SetReadOnly(bool mReadOnly) { FForceReadOnly = mReadOnly; }

    QString Kind() const override { return QStringLiteral("SQL"); }
    void RefreshRecord() override;

    // Runs a statement without result rows on the connection with bound parameters;
    // returns the affected rows; fills mLastInsertId when given.
    static int ExecSQL(const TkzConnectionPtr &mConnection, const QString &mSQL, const QVariantMap &mParams = {},
                       qint64 *mLastInsertId = nullptr);
    // Quoted identifier for the connection's driver ("a.b" quoted per part).
    static QString QuoteIdent(const TkzConnectionPtr &mConnection, const QString &mName);
    // Quoted text literal formatted by the connection's driver.
    static QString QuoteLiteral(const TkzConnectionPtr &mConnection, const QString &mValue);

protected:
    void DoOpen() override;
    void DoClose() override;
    void DoInsert(QVector<QVariant> &mValues) override;
    void DoUpdate(const QVector<QVariant> &mOld, QVector<QVariant> &mNew) override;
    void DoDelete(const QVector<QVariant> &mValues) override;
    void CheckCanModify() override;

private:
    void AnalyseUpdateTable();
    // MySQL without parameters: rows streamed through the client library (mysql_use_result).
    bool OpenMysqlNative(const QString &mSQL);
    // SQLite: the rows read from the driver's statement (positioned on the first row by exec).
    bool ReadSqliteRows(QSqlQuery &q, const QVector<int> &mStorage, const QVector<const TkzField *> &mFields);
    void DetectKey();

    TkzConnectionPtr FConnection;
    QString FSQL;
    QVariantMap FParams;
    QMap<QString, QString> FMacros;  // lower-case name -> value
    QStringList FMacroOrder;         // names as written
    QString FUpdateTable;
    QStringList FKeyFields;
    bool FHasRowId = false;  // SQLite rowid fetched as hidden last column
    bool FForceReadOnly = false;
    // the last INSERT, prepared once for rows with the same columns
    std::unique_ptr<QSqlQuery> FInsert;
    // the generated key of an INSERT into the row id or the auto-increment field
    void StoreInsertId(QVector<QVariant> &mValues, qint64 mId);
    // what the kept INSERT was prepared for
    QString FInsertConnection;
    QString FInsertTable;
    QStringList FInsertColumns;
};

} // namespace kz
