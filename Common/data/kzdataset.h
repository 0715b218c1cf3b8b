// IkzDataset: the one way the system reads and writes tabular data. A fluent wrapper over a
// dataset (TkzDataSet: SQL query, in-memory table) with typed reads, conditional writes,
// navigation, locate, copy/export, iteration, macros and diagnostic dumps.
//
// Reads with a default return the default only when the field is missing (never for Null).
// Set* enter edit mode only when the value really changes; mDoPost posts afterwards.
// Values typed by users reach SQL only as bound parameters (":name" in the text, the value in
// the parameter map); table and column names are the program's own.
#pragma once

#include "Common/commonexport.h"

#include "Common/base/kztypes.h"
#include "Common/dbconn/kzconnection.h"
#include "Common/data/kzdbfield.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>

class QIODevice;

namespace kz {

class IkzSList;
class IkzIList;
class IkzJson;
class IkzKVMapping;
class IkzDataset;
class IkzDSRecord;
using IkzDatasetPtr = std::shared_ptr<IkzDataset>;
using IkzDSRecordPtr = std::shared_ptr<IkzDSRecord>;
using IkzKVMappingPtr = std::shared_ptr<IkzKVMapping>;

using TkzDSRecordProc = std::function<void(const IkzDSRecordPtr &mRecord)>;
using TkzDSRecordIProc = std::function<void(const IkzDSRecordPtr &mRecord, int mNr)>;
using TkzFieldProc = std::function<void(TkzField *mField)>;
using TkzFieldIProc = std::function<void(TkzField *mField, int mNr)>;
using TkzDatasetProc = std::function<void(const IkzDatasetPtr &mDataset)>;
using TkzErrorProc = std::function<void(const std::exception &mError)>;

// The stop request of ForEach: the dataset's Tag set to this value.
constexpr int kzStopLoopTag = 999;

class ZT_COMMON_EXPORT IkzDataset
{
public:
    virtual ~IkzDataset() = default;

    // 1. reads
    virtual IkzDatasetPtr Append() = 0;
    virtual bool AsB(const QString &mFieldName) = 0;
    virtual bool AsBT(const QString &mFieldName, int mTrue) = 0;
    virtual bool AsBF(const QString &mFieldName, int mFalse) = 0;
    virtual QString AsBStr(const QString &mFieldName) = 0;
    virtual TkzField *AsBlob(const QString &mFieldName) = 0;
    virtual double AsC(const QString &mFieldName) = 0;
    virtual double AsD(const QString &mFieldName) = 0;
    virtual TDateTime AsDT(const QString &mFieldName) = 0;
    // Format codes of the date helpers (dd, mm, yyyy, hh, nn, ss, zzz, "literal").
    virtual QString AsDTFmt(const QString &mFieldName, const QString &mFormat) = 0;
    virtual QString AsDTIso(const QString &mFieldName) = 0;
    virtual double AsF(const QString &mFieldName) = 0;
    // Text parsed as Int64; 0 when the text is no integer (empty, Null, "12.5", "abc").
    virtual qint64 AsI(const QString &mFieldName) = 0;
    virtual bool AsIB(const QString &mFieldName, int mTrueValue) = 0;
    virtual QString AsS(const QString &mFieldName) = 0;
    virtual QVariant AsV(const QString &mFieldName) = 0;

    // 2. reads into out arguments
    virtual IkzDatasetPtr AsB(const QString &mFieldName, bool &mValue) = 0;
    virtual IkzDatasetPtr AsC(const QString &mFieldName, double &mValue) = 0;
    virtual IkzDatasetPtr AsD(const QString &mFieldName, double &mValue) = 0;
    virtual IkzDatasetPtr AsDT(const QString &mFieldName, TDateTime &mValue) = 0;
    virtual IkzDatasetPtr AsF(const QString &mFieldName, double &mValue) = 0;
    virtual IkzDatasetPtr AsI(const QString &mFieldName, qint64 &mValue) = 0;
    // The field's Integer conversion (raises for a text that is no number).
    virtual IkzDatasetPtr AsI(const QString &mFieldName, int &mValue) = 0;
    virtual IkzDatasetPtr AsS(const QString &mFieldName, QString &mValue) = 0;
    virtual IkzDatasetPtr AsV(const QString &mFieldName, QVariant &mValue) = 0;

    // 3. reads with default (default only for a missing field)
    virtual bool AsBDef(const QString &mFieldName, bool mDefault) = 0;
    virtual double AsCDef(const QString &mFieldName, double mDefault) = 0;
    virtual double AsDDef(const QString &mFieldName, double mDefault) = 0;
    virtual TDateTime AsDTDef(const QString &mFieldName, TDateTime mDefault) = 0;
    virtual double AsFDef(const QString &mFieldName, double mDefault) = 0;
    virtual int AsIDef(const QString &mFieldName, int mDefault) = 0;
    virtual qint64 AsIDef(const QString &mFieldName, qint64 mDefault) = 0;
    virtual QString AsSDef(const QString &mFieldName, const QString &mDefault) = 0;
    virtual QVariant AsVDef(const QString &mFieldName, const QVariant &mDefault) = 0;

    // 4. state and navigation
    virtual bool Bof() = 0;
    virtual IkzDatasetPtr BookmarkDisable() = 0;
    virtual IkzDatasetPtr BookmarkEnable() = 0;
    virtual IkzDatasetPtr Cancel() = 0;
    virtual IkzDatasetPtr Close() = 0;
    virtual IkzDatasetPtr Delete() = 0;
    virtual IkzDatasetPtr DisableControls() = 0;
    virtual IkzDatasetPtr Edit() = 0;
    virtual IkzDatasetPtr EnableControls() = 0;
    virtual bool Eof() = 0;
    virtual int FieldCount() = 0;
    virtual IkzDatasetPtr First() = 0;
    virtual IkzDatasetPtr Insert() = 0;
    virtual IkzDatasetPtr Last() = 0;
    virtual IkzDatasetPtr Next(int mCount = 1) = 0;
    virtual IkzDatasetPtr Open() = 0;
    // Posts in edit/insert state. With the flag a data-layer error is logged ("Fehler bei Post",
    // warning level) and swallowed; the dataset stays in edit/insert state.
    virtual IkzDatasetPtr Post(bool mExceptionToCodeSite = false) = 0;
    virtual IkzDatasetPtr Post(const TkzErrorProc &mOnError) = 0;
    // Any error cancels the edit; it is logged at warning level and swallowed.
    virtual IkzDatasetPtr PostOrCancelOnException() = 0;
    virtual IkzDatasetPtr Prior(int mCount = 1) = 0;
    virtual int RecordCount() = 0;
    virtual IkzDatasetPtr RecordCount(int &mCount) = 0;
    virtual IkzDatasetPtr Refresh() = 0;
    virtual IkzDatasetPtr RefreshRecord() = 0;

    // 5. copy and export (mExcept: comma-separated names, compared without case)
    virtual IkzDatasetPtr Clone() = 0;
    virtual IkzDatasetPtr CopyRecordTo(TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping = {},
                                       const QString &mExcept = QString()) = 0;
    virtual IkzDatasetPtr CopyRecordValuesFrom(TkzDataSet *mSource, const IkzKVMappingPtr &mMapping = {},
                                               const QString &mExcept = QString()) = 0;
    // Rows the target rejects are cancelled, logged at warning level and counted (CopySkipped).
    virtual IkzDatasetPtr CopyAllRecordsTo(TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping = {},
                                           const QString &mExcept = QString()) = 0;
    virtual IkzDatasetPtr CopyAllRecordsTo(TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping,
                                           const QString &mExcept, const TkzDSRecordProc &mProc) = 0;
    virtual IkzDatasetPtr CopyTo(TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping = {},
                                 const QString &mExcept = QString()) = 0;
    // Rows skipped by the last CopyAllRecordsTo / CopyTo.
    virtual int CopySkipped() = 0;
    virtual IkzDatasetPtr DuplicateRecord(const QString &mExcludeFields = QString(),
                                          const IkzKVMappingPtr &mMapping = {}) = 0;
    virtual std::shared_ptr<IkzIList> ExportIField(const QString &mFieldName) = 0;
    virtual std::shared_ptr<IkzSList> ExportSField(const QString &mFieldName) = 0;
    virtual QString ExportFields(const QString &mFieldnames = QString(), const QString &mFieldDelim = "\t",
                                 const QString &mRecordDelim = "\r\n") = 0;
    // mFields: comma-separated names or "*"/empty for all; mExtraFields: field-definition items.
    virtual IkzDatasetPtr ExtractDataset(const QString &mFields = QString(), const QString &mExtraFields = QString()) = 0;

    // 6. iteration (mMax > 0 ends after that many records)
    virtual IkzDatasetPtr ForEach(const TkzDSRecordProc &mProc, int mMax = 0) = 0;
    virtual IkzDatasetPtr ForEachI(const TkzDSRecordIProc &mProc, int mMax = 0) = 0;
    virtual IkzDatasetPtr ForEachField(const TkzFieldProc &mProc) = 0;
    virtual IkzDatasetPtr ForEachFieldI(const TkzFieldIProc &mProc) = 0;

    // 7. JSON and Null tests
    // An array appends and posts one record per element; an object sets the fields of the
    // current record (no append, no post).
    virtual IkzDatasetPtr FromJson(const std::shared_ptr<IkzJson> &mJson, const IkzKVMappingPtr &mMapping = {}) = 0;
    // Returns no document (datasets become JSON through IkzJson).
    virtual std::shared_ptr<IkzJson> ToJson(const IkzKVMappingPtr &mMapping = {}) = 0;
    virtual bool IsEmptyOrNull(const QString &mFieldName) = 0;
    virtual bool IsNullOrZero(const QString &mFieldName) = 0;
    virtual bool IsNull(const QString &mFieldName) = 0;
    virtual IkzDatasetPtr LoadBlobFromStream(const QString &mFieldName, QIODevice *mStream) = 0;

    // 8. locate (KeyFields "a;b", KeyValues a value or a QVariantList)
    virtual bool Locate(const QString &mKeyFields, const QVariant &mKeyValues, TkzLocateOptions mOptions) = 0;
    // Found: the callback gets a new non-owning wrapper over the same dataset.
    virtual IkzDatasetPtr Locate(const QString &mKeyFields, const QVariant &mKeyValues, const TkzDatasetProc &mProc) = 0;
    virtual IkzDatasetPtr Locate(const QString &mKeyFields, const QVariant &mKeyValues, const TkzDatasetProc &mProc,
                                 TkzLocateOptions mOptions) = 0;
    virtual bool LocateCI(const QString &mKeyFields, const QVariant &mKeyValues) = 0;
    virtual IkzDatasetPtr LocateCI(const QString &mKeyFields, const QVariant &mKeyValues, const TkzDatasetProc &mProc) = 0;
    virtual IkzDatasetPtr LocateCINot(const QString &mKeyFields, const QVariant &mKeyValues,
                                      const TkzDatasetProc &mProc) = 0;
    virtual IkzDatasetPtr LocateNot(const QString &mKeyFields, const QVariant &mKeyValues,
                                    const TkzDatasetProc &mProcNot, const TkzDatasetProc &mProcFound = {}) = 0;
    virtual IkzDatasetPtr LocateNot(const QString &mKeyFields, const QVariant &mKeyValues,
                                    const TkzDatasetProc &mProcNot, const TkzDatasetProc &mProcFound,
                                    TkzLocateOptions mOptions) = 0;

    // 9. diagnostics and results (dumps mask fields and JSON members named like password)
    virtual IkzDatasetPtr ToCodeSite(const QString &mCaption) = 0;
    virtual bool ResultEmpty() = 0;
    virtual bool ResultNotEmpty() = 0;
    virtual bool ResultUnique() = 0;

    // 10. conditional writes
    virtual IkzDatasetPtr SetB(const QString &mFieldName, bool mValue, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetC(const QString &mFieldName, double mValue, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetD(const QString &mFieldName, double mValue, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetDT(const QString &mFieldName, TDateTime mValue, bool mDoPost = false) = 0;
    // "Der übergebene String ist leer." / "... konnte nicht in TDateTime umgewandelt werden."
    virtual IkzDatasetPtr SetDT(const QString &mFieldName, const QString &mValue, bool mDoPost = false) = 0;
    IkzDatasetPtr SetDT(const QString &mFieldName, const char *mValue, bool mDoPost = false)
    {
        return SetDT(mFieldName, QString::fromUtf8(mValue), mDoPost);
    }
    // Now.
    virtual IkzDatasetPtr SetDT(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetF(const QString &mFieldName, double mValue, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetI(const QString &mFieldName, qint64 mValue, bool mDoPost = false) = 0;
    // Always enters edit mode.
    virtual IkzDatasetPtr SetI(const QString &mFieldName, int mValue, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr ToggleI(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetIinc(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetIdec(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetN(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetS(const QString &mFieldName, const QString &mValue, bool mDoPost = false) = 0;
    virtual IkzDatasetPtr SetV(const QString &mFieldName, const QVariant &mValue, bool mDoPost = false) = 0;

    // 11. loop stop, macros, the dataset
    // Also stops a ForEach running over this dataset (after the current callback).
    virtual IkzDatasetPtr StopLoop() = 0;
    // True when the last ForEach ended on a stop request.
    virtual bool LoopStopped() = 0;
    // SQL queries only (others: nothing). Macro texts are program SQL; values go to SetParam.
    virtual IkzDatasetPtr SetMacro(const QString &mMacroName, const QString &mValue) = 0;
    // Sets "&where", logs "FinalSQL" and opens (an open dataset stays open).
    virtual IkzDatasetPtr WhereMacro(const QString &mWhere) = 0;
    // mWhere formatted with the arguments first (integers, dates, program names only).
    virtual IkzDatasetPtr WhereMacro(const QString &mWhere, const QVariantList &mArgs) = 0;
    virtual TkzDataSet *DS() = 0;

    // Additions: parameters of an SQL query (Null when unset), field access, record dumps.
    virtual IkzDatasetPtr SetParam(const QString &mName, const QVariant &mValue) = 0;
    // Raises "Feld '<name>' nicht gefunden." when missing.
    virtual TkzField *FieldByName(const QString &mFieldName) = 0;
    virtual std::shared_ptr<IkzSList> FieldList() = 0;
    virtual QString Fieldnames(const QString &mDelim = ",") = 0;
    virtual IkzDatasetPtr RecordCountToCodeSite(const QString &mCaption) = 0;
    // When set, the query's connection object is released together with the wrapper.
    virtual IkzDatasetPtr OwnConnection() = 0;
    // Sets the debug flag; nothing reads it yet.
    virtual IkzDatasetPtr Debug(bool mOn = true) = 0;
    virtual bool FDebug() const = 0;
    // One field-definition item ("s50_name", "i_id", ...) per field that has a type code; text
    // fields give their declared length. Fields of other types (decimal) give no item.
    virtual QStringList FieldListToDefsArray() = 0;
};

// Wrapper over an existing dataset (neither opened nor moved); asOwner deletes it with the wrapper.
IkzDatasetPtr kzDS(TkzDataSet *mDataSet, bool asOwner = false);
// A new owning wrapper over a new query on the connection (not opened).
IkzDatasetPtr kzDS(const TkzConnectionPtr &mConnection);
// Opens the SQL with the parameters (":name") bound; debug logs "kzDS debug sql".
IkzDatasetPtr kzDSFromSQL(const TkzConnectionPtr &mConnection, const QString &mSQL, bool mDebug = false,
                          const QVariantMap &mParams = {});
// The format's arguments are integers, dates and program names only; values go to mParams.
IkzDatasetPtr kzDSFromSQLFmt(const TkzConnectionPtr &mConnection, const QString &mFormat, const QVariantList &mArgs,
                             bool mDebug = false, const QVariantMap &mParams = {});
IkzDatasetPtr kzDSFromFieldDefs(const QString &mFieldDefs);
// "SELECT * FROM <table>"; a condition starting with WHERE (any case) is appended after one
// blank, any other after " WHERE ". Logs "sql".
IkzDatasetPtr kzDSTable(const TkzConnectionPtr &mConnection, const QString &mTableName,
                        const QString &mCondition = QString(), bool mDebug = false, const QVariantMap &mParams = {});
IkzDatasetPtr kzDSEmptyTable(const TkzConnectionPtr &mConnection, const QString &mTableName);
IkzDatasetPtr kzDSByID(const TkzConnectionPtr &mConnection, const QString &mTableName, qint64 mID,
                       const QString &mIDFieldName = QStringLiteral("id"), bool mDebug = false);
QVariant kzDSValueByID(const TkzConnectionPtr &mConnection, const QString &mTableName, const QString &mFieldName,
                       qint64 mID, const QString &mIDFieldName = QStringLiteral("id"), bool mDebug = false);
IkzDSRecordPtr kzDSRecord(TkzDataSet *mDataSet);

// The "SELECT * FROM" text that kzDSTable runs (exposed for tests and logs).
QString kzDSTableSQL(const TkzConnectionPtr &mConnection, const QString &mTableName, const QString &mCondition);

} // namespace kz
