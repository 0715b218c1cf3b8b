// Reads, writes and copies on the current record of a dataset: shared by the dataset
// wrapper and the record view.
#pragma once

#include "Common/data/kzdataset.h"

namespace kz::data {

// The name a mapping gives (the name itself without a mapping).
QString MapName(const IkzKVMappingPtr &mMapping, const QString &mName);

qint64 AsI(TkzDataSet *ds, const QString &n);
bool AsBT(TkzDataSet *ds, const QString &n, int mTrue);
bool AsBF(TkzDataSet *ds, const QString &n, int mFalse);
QString AsDTFmt(TkzDataSet *ds, const QString &n, const QString &mFormat);
bool IsEmptyOrNull(TkzDataSet *ds, const QString &n);
bool IsNullOrZero(TkzDataSet *ds, const QString &n);

// Post only in edit/insert state; errors propagate.
void PostIfEditing(TkzDataSet *ds);

void SetB(TkzDataSet *ds, const QString &n, bool v, bool mDoPost);
void SetC(TkzDataSet *ds, const QString &n, double v, bool mDoPost);
void SetF(TkzDataSet *ds, const QString &n, double v, bool mDoPost);
void SetDT(TkzDataSet *ds, const QString &n, TDateTime v, bool mDoPost);
void SetDTText(TkzDataSet *ds, const QString &n, const QString &v, bool mDoPost);
void SetI64(TkzDataSet *ds, const QString &n, qint64 v, bool mDoPost);
void SetI32(TkzDataSet *ds, const QString &n, qint64 v, bool mDoPost);
void ToggleI(TkzDataSet *ds, const QString &n, bool mDoPost);
void SetN(TkzDataSet *ds, const QString &n, bool mDoPost);
void SetS(TkzDataSet *ds, const QString &n, const QString &v, bool mDoPost);
void SetV(TkzDataSet *ds, const QString &n, const QVariant &v, bool mDoPost);

// Assigns the values of mSource's current record to mTarget's (in edit/insert state).
void CopyValues(TkzDataSet *mSource, TkzDataSet *mTarget, const IkzKVMappingPtr &mMapping, const QString &mExcept);

// The whole dataset as text for the log (field names, then rows), secret fields masked.
QString DumpDataset(TkzDataSet *ds, int mMaxRows = 10000);

} // namespace kz::data
