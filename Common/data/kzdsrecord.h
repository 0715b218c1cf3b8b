// IkzDSRecord: a view of the current record of a dataset (no copy: every call works on the
// record that is current at that moment). Same reads and conditional writes as IkzDataset,
// plus copying values to and from other datasets and JSON. Handed to ForEach callbacks.
#pragma once

#include "Common/commonexport.h"

#include "Common/data/kzdataset.h"

namespace kz {

class ZT_COMMON_EXPORT IkzDSRecord
{
public:
    virtual ~IkzDSRecord() = default;

    // 1. running number in the loop that created the view (0 otherwise)
    virtual int CurNr() = 0;
    virtual IkzDSRecordPtr CurNr(int mNr) = 0;

    // 2. reads
    virtual bool AsB(const QString &mFieldName) = 0;
    virtual bool AsBT(const QString &mFieldName, int mTrue) = 0;
    virtual bool AsBF(const QString &mFieldName, int mFalse) = 0;
    virtual TkzField *AsBlob(const QString &mFieldName) = 0;
    virtual double AsC(const QString &mFieldName) = 0;
    virtual double AsD(const QString &mFieldName) = 0;
    virtual TDateTime AsDT(const QString &mFieldName) = 0;
    virtual QString AsDTFmt(const QString &mFieldName, const QString &mFormat) = 0;
    virtual double AsF(const QString &mFieldName) = 0;
    virtual qint64 AsI(const QString &mFieldName) = 0;
    virtual bool AsIB(const QString &mFieldName, int mTrueValue) = 0;
    virtual QString AsS(const QString &mFieldName) = 0;
    virtual QVariant AsV(const QString &mFieldName) = 0;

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

    // 4. out forms
    virtual IkzDSRecordPtr AsC(const QString &mFieldName, double &mValue) = 0;
    virtual IkzDSRecordPtr AsD(const QString &mFieldName, double &mValue) = 0;
    virtual IkzDSRecordPtr AsDT(const QString &mFieldName, TDateTime &mValue) = 0;
    virtual IkzDSRecordPtr AsF(const QString &mFieldName, double &mValue) = 0;
    virtual IkzDSRecordPtr AsI(const QString &mFieldName, qint64 &mValue) = 0;
    virtual IkzDSRecordPtr AsI(const QString &mFieldName, int &mValue) = 0;
    virtual IkzDSRecordPtr AsS(const QString &mFieldName, QString &mValue) = 0;
    virtual IkzDSRecordPtr AsV(const QString &mFieldName, QVariant &mValue) = 0;

    // 5. loop stop, tests, state
    // The stop request: dataset Tag := 999; the loop ends after the callback returns.
    virtual IkzDSRecordPtr StopLoop() = 0;
    virtual bool IsEmptyOrNull(const QString &mFieldName) = 0;
    virtual bool IsNullOrZero(const QString &mFieldName) = 0;
    virtual bool IsNull(const QString &mFieldName) = 0;
    virtual void Delete() = 0;
    virtual IkzDSRecordPtr Edit() = 0;
    virtual IkzDSRecordPtr Post(bool mExceptionToCodeSite = false) = 0;
    // Posts without looking at the state; any error goes to the callback.
    virtual IkzDSRecordPtr Post(const TkzErrorProc &mOnError) = 0;
    virtual int FieldCount() = 0;

    // 6. copies (mExcept: comma-separated names compared without case)
    virtual IkzDSRecordPtr CopyRecordTo(TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping = {},
                                        const QString &mExcept = QString()) = 0;
    // The target must be in edit or insert state (raises otherwise); no post.
    virtual IkzDSRecordPtr CopyRecordValuesTo(TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping = {},
                                              const QString &mExcept = QString()) = 0;
    virtual IkzDSRecordPtr CopyRecordValuesFrom(TkzDataSet *mSource, const IkzKVMappingPtr &mMapping = {},
                                                const QString &mExcept = QString()) = 0;

    // 7. conditional writes
    virtual IkzDSRecordPtr SetB(const QString &mFieldName, bool mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetC(const QString &mFieldName, double mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetDT(const QString &mFieldName, TDateTime mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetDT(const QString &mFieldName, const QString &mValue, bool mDoPost = false) = 0;
    IkzDSRecordPtr SetDT(const QString &mFieldName, const char *mValue, bool mDoPost = false)
    {
        return SetDT(mFieldName, QString::fromUtf8(mValue), mDoPost);
    }
    virtual IkzDSRecordPtr SetDT(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetF(const QString &mFieldName, double mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetI(const QString &mFieldName, qint64 mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetI(const QString &mFieldName, int mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr ToggleI(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetN(const QString &mFieldName, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetS(const QString &mFieldName, const QString &mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr SetV(const QString &mFieldName, const QVariant &mValue, bool mDoPost = false) = 0;

    // 8. JSON, diagnostics, the dataset
    // Sets the fields named by the object's keys (mExclude: comma-separated); no edit, no post.
    virtual IkzDSRecordPtr FromJson(const std::shared_ptr<IkzJson> &mJson, const QString &mExclude = QString(),
                                    const IkzKVMappingPtr &mMapping = {}) = 0;
    // One entry per field: key = lower-case field name (the mapped name when a mapping has it),
    // Null -> null; blobs are left out; date kinds as "yyyy-mm-dd hh:nn:ss" ("hh:nn:ss" for time).
    virtual std::shared_ptr<IkzJson> ToJsonSO(const QString &mExclude = QString(), const IkzKVMappingPtr &mMapping = {}) = 0;
    // Indented, non-ASCII escaped; "{}" without a document.
    virtual IkzDSRecordPtr ToJson(QString &mJson, const QString &mExclude = QString(),
                                  const IkzKVMappingPtr &mMapping = {}) = 0;
    // Dumps the whole dataset (passwords masked).
    virtual IkzDSRecordPtr ToCodeSite(const QString &mCaption) = 0;
    virtual TkzDataSet *DS() = 0;

    // Further operations of the view.
    virtual IkzDSRecordPtr SetD(const QString &mFieldName, double mValue, bool mDoPost = false) = 0;
    virtual IkzDSRecordPtr Append() = 0;
    virtual IkzDSRecordPtr Insert() = 0;
    virtual IkzDSRecordPtr Cancel() = 0;
    virtual IkzDSRecordPtr PostOrCancelOnException() = 0;
    virtual bool Bof() = 0;
    virtual bool Eof() = 0;
    virtual IkzDSRecordPtr ForEachField(const TkzFieldProc &mProc) = 0;
};

} // namespace kz
