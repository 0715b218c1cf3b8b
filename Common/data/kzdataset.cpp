/*
 * Wraps a raw TkzDataSet pointer in chainable IkzDataset and IkzDSRecord objects. It also adds
 * factory functions that build SQL-backed, in-memory or table datasets. TkzRecordAccess holds the
 * field reads, writes and edit-state calls that both wrappers share, each returning the wrapper
 * through Self() so calls can be chained. TkzDataset adds navigation, bookmarks, copying, export,
 * record loops and locate; its loops pass each record to callbacks as a TkzDSRecord view bound to
 * the same dataset, so a view always acts on the record the cursor is on. TkzControlsGuard and the
 * FDisabledByMe counter keep DisableControls and EnableControls calls balanced and put the cursor
 * back. A wrapper may own its dataset and connection and release them on destruction.
 */
#include "Common/data/kzdataset.h"

#include "Common/base/kzexception.h"
#include "Common/data/kzdatautil.h"
#include "Common/data/kzdsops.h"
#include "Common/data/kzdsrecord.h"
#include "Common/data/kzmemdata.h"
#include "Common/data/kzsqlquery.h"
#include "Common/dbconn/kzsqlmonitor.h"
#include "Common/lists/kzilist.h"
#include "Common/lists/kzslist.h"
#include "Common/log/kzlog.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>

namespace kz {

using namespace kz::data;

// Implemented in kzdsjson.cpp.
namespace data {
void DatasetFromJson(TkzDataSet *ds, const std::shared_ptr<IkzJson> &mJson, const IkzKVMappingPtr &mMapping);
void RecordFromJson(TkzDataSet *ds, const std::shared_ptr<IkzJson> &mJson, const QString &mExclude,
                    const IkzKVMappingPtr &mMapping);
std::shared_ptr<IkzJson> RecordToJsonSO(TkzDataSet *ds, const QString &mExclude, const IkzKVMappingPtr &mMapping);
QString RecordToJsonText(TkzDataSet *ds, const QString &mExclude, const IkzKVMappingPtr &mMapping);
} // namespace data

// Declared here because TkzDataset's loops create record views before TkzDSRecord is defined
// further down.
IkzDSRecordPtr NewRecordView(TkzDataSet *ds, int mCurNr);

namespace {

// Disables the controls for a scope and restores a position at its end.
class TkzControlsGuard
{
public:
    // The bookmark is taken before controls are disabled. With mKeepPosition false, no bookmark is
    // stored, and the guard only re-enables controls.
    explicit TkzControlsGuard(TkzDataSet *ds, bool mKeepPosition = true) : FDS(ds)
    {
        if (mKeepPosition)
            FBookmark = ds->GetBookmark();
        ds->DisableControls();
    }
    // Returns to the position; errors propagate only when none is in flight.
    void Finish()
    {
        // FDone makes the restore run at most once between Finish and the destructor, so a guard
        // already finished on the normal path does nothing when it goes out of scope.
        if (FDone)
            return;
        FDone = true;
        try {
            if (!FBookmark.isEmpty() && FDS->Active())
                FDS->GotoBookmark(FBookmark);
        } catch (...) {
            // Controls are re-enabled before the error leaves Finish, so a failed jump back never
            // leaves the dataset disabled.
            FDS->EnableControls();
            throw;
        }
        FDS->EnableControls();
    }
    ~TkzControlsGuard()
    {
        // This path runs only when Finish was skipped, usually while an exception is unwinding. A
        // failed return to the position is therefore logged rather than thrown.
        if (FDone)
            return;
        FDone = true;
        try {
            if (!FBookmark.isEmpty() && FDS->Active())
                FDS->GotoBookmark(FBookmark);
        } catch (const std::exception &e) {
            TkzLog::SendException(QStringLiteral("Position nach einem Fehler nicht wiederhergestellt"), e);
        }
        FDS->EnableControls();
    }

private:
    TkzDataSet *FDS;
    TkzBookmark FBookmark;
    bool FDone = false;
};

// Reads, writes and state operations that the wrapper and the record view share.
template <class I, class P>
class TkzRecordAccess : public I
{
public:
    // The null check here means every other method may dereference FDataset without checking.
    explicit TkzRecordAccess(TkzDataSet *ds) : FDataset(ds)
    {
        if (!ds)
            kzRaise(QStringLiteral("Keine Datenmenge angegeben."));
    }

protected:
    // Each subclass supplies Self from its shared_from_this, so the wrapper must be owned by a
    // shared_ptr, as the kzDS and NewRecordView factories do.
    virtual P Self() = 0;
    TkzField *F(const QString &n) { return FDataset->FieldByName(n); }
    // Lets the Def getters return their default for a missing field instead of reaching
    // FieldByName with an unknown name.
    bool Has(const QString &n) { return FDataset->FindField(n) != nullptr; }
    bool Editing() const
    {
        return FDataset->State() == TkzDataSetState::dsEdit || FDataset->State() == TkzDataSetState::dsInsert;
    }
    TkzDataSet *FDataset;

public:
    P Append() override
    {
        // Appends only from browse state; a pending edit or insert is left as it is, and no second
        // record is started.
        if (FDataset->State() == TkzDataSetState::dsBrowse)
            FDataset->Append();
        return Self();
    }
    bool AsB(const QString &n) override { return F(n)->AsBoolean(); }
    bool AsBT(const QString &n, int t) override { return data::AsBT(FDataset, n, t); }
    bool AsBF(const QString &n, int f) override { return data::AsBF(FDataset, n, f); }
    TkzField *AsBlob(const QString &n) override { return F(n); }
    double AsC(const QString &n) override { return F(n)->AsCurrency(); }
    double AsD(const QString &n) override { return F(n)->AsFloat(); }
    TDateTime AsDT(const QString &n) override { return F(n)->AsDateTime(); }
    QString AsDTFmt(const QString &n, const QString &f) override { return data::AsDTFmt(FDataset, n, f); }
    double AsF(const QString &n) override { return F(n)->AsFloat(); }
    qint64 AsI(const QString &n) override { return data::AsI(FDataset, n); }
    // Compares the 64-bit value with t, e.g. a field holding 3 with t = 3 gives true.
    bool AsIB(const QString &n, int t) override { return data::AsI(FDataset, n) == qint64(t); }
    QString AsS(const QString &n) override { return F(n)->AsString(); }
    QVariant AsV(const QString &n) override { return F(n)->Value(); }
    P AsC(const QString &n, double &v) override { v = AsC(n); return Self(); }
    P AsD(const QString &n, double &v) override { v = AsD(n); return Self(); }
    P AsDT(const QString &n, TDateTime &v) override { v = AsDT(n); return Self(); }
    P AsF(const QString &n, double &v) override { v = AsF(n); return Self(); }
    P AsI(const QString &n, qint64 &v) override { v = AsI(n); return Self(); }
    P AsI(const QString &n, int &v) override { v = F(n)->AsInteger(); return Self(); }
    P AsS(const QString &n, QString &v) override { v = AsS(n); return Self(); }
    P AsV(const QString &n, QVariant &v) override { v = AsV(n); return Self(); }
    // The Def getters only test whether the field exists. An existing field that holds null is
    // still read through the normal getter, not replaced by the default.
    bool AsBDef(const QString &n, bool d) override { return Has(n) ? AsB(n) : d; }
    double AsCDef(const QString &n, double d) override { return Has(n) ? AsC(n) : d; }
    double AsDDef(const QString &n, double d) override { return Has(n) ? AsD(n) : d; }
    TDateTime AsDTDef(const QString &n, TDateTime d) override { return Has(n) ? AsDT(n) : d; }
    double AsFDef(const QString &n, double d) override { return Has(n) ? AsF(n) : d; }
    int AsIDef(const QString &n, int d) override { return Has(n) ? F(n)->AsInteger() : d; }
    qint64 AsIDef(const QString &n, qint64 d) override { return Has(n) ? AsI(n) : d; }
    QString AsSDef(const QString &n, const QString &d) override { return Has(n) ? AsS(n) : d; }
    QVariant AsVDef(const QString &n, const QVariant &d) override { return Has(n) ? AsV(n) : d; }
    bool Bof() override { return FDataset->Bof(); }
    P Cancel() override
    {
        FDataset->Cancel();
        return Self();
    }
    P Edit() override
    {
        FDataset->Edit();
        return Self();
    }
    bool Eof() override { return FDataset->Eof(); }
    int FieldCount() override { return FDataset->FieldCount(); }
    P Insert() override
    {
        FDataset->Insert();
        return Self();
    }
    P Post(bool mExceptionToCodeSite) override
    {
        // Outside edit or insert state there is nothing to post, so the call returns at once.
        if (!Editing())
            return Self();
        if (!mExceptionToCodeSite) {
            FDataset->Post();
            return Self();
        }
        // With mExceptionToCodeSite set, only an EkzException is logged and swallowed, and the
        // record stays in its editing state. Any other exception still propagates.
        try {
            FDataset->Post();
        } catch (const EkzException &e) {
            TkzLog::SendException(QStringLiteral("Fehler bei Post"), e);
        }
        return Self();
    }
    bool IsEmptyOrNull(const QString &n) override { return data::IsEmptyOrNull(FDataset, n); }
    bool IsNullOrZero(const QString &n) override { return data::IsNullOrZero(FDataset, n); }
    bool IsNull(const QString &n) override { return F(n)->IsNull(); }
    P SetB(const QString &n, bool v, bool p) override { data::SetB(FDataset, n, v, p); return Self(); }
    P SetC(const QString &n, double v, bool p) override { data::SetC(FDataset, n, v, p); return Self(); }
    // SetD writes through data::SetF, so it behaves exactly like SetF.
    P SetD(const QString &n, double v, bool p) override { data::SetF(FDataset, n, v, p); return Self(); }
    P SetDT(const QString &n, TDateTime v, bool p) override { data::SetDT(FDataset, n, v, p); return Self(); }
    P SetDT(const QString &n, const QString &v, bool p) override
    {
        data::SetDTText(FDataset, n, v, p);
        return Self();
    }
    P SetDT(const QString &n, bool p) override
    {
        // Stamps the current local time, converted by FromQDateTime, into the field.
        data::SetDT(FDataset, n, FromQDateTime(QDateTime::currentDateTime()), p);
        return Self();
    }
    P SetF(const QString &n, double v, bool p) override { data::SetF(FDataset, n, v, p); return Self(); }
    P SetI(const QString &n, qint64 v, bool p) override { data::SetI64(FDataset, n, v, p); return Self(); }
    P SetI(const QString &n, int v, bool p) override { data::SetI32(FDataset, n, v, p); return Self(); }
    P ToggleI(const QString &n, bool p) override { data::ToggleI(FDataset, n, p); return Self(); }
    P SetN(const QString &n, bool p) override { data::SetN(FDataset, n, p); return Self(); }
    P SetS(const QString &n, const QString &v, bool p) override { data::SetS(FDataset, n, v, p); return Self(); }
    P SetV(const QString &n, const QVariant &v, bool p) override { data::SetV(FDataset, n, v, p); return Self(); }
    TkzDataSet *DS() override { return FDataset; }
};

class TkzDataset : public TkzRecordAccess<IkzDataset, IkzDatasetPtr>, public std::enable_shared_from_this<TkzDataset>
{
public:
    TkzDataset(TkzDataSet *ds, bool mOwnDataset) : TkzRecordAccess(ds), FOwnDataset(mOwnDataset) {}

    // The bookmark and connection cleanup runs before any delete because it still uses FDataset.
    // Errors are swallowed so destruction always completes.
    ~TkzDataset() override
    {
        try {
            BookmarkEnableNoThrow();
            if (FOwnConnection)
                if (auto *q = qobject_cast<TkzSqlQuery *>(FDataset))
                    if (q->Connection())
                        q->Connection()->Disconnect();
        } catch (...) {
        }
        // The dataset is deleted only when this wrapper was created as its owner; a wrapper from
        // kzDS(ds, false) leaves it alive.
        if (FOwnDataset)
            delete FDataset;
    }

    IkzDatasetPtr self() { return shared_from_this(); }
    IkzDatasetPtr Self() override { return shared_from_this(); }
    using TkzRecordAccess::AsB;
    using TkzRecordAccess::AsC;
    using TkzRecordAccess::AsD;
    using TkzRecordAccess::AsDT;
    using TkzRecordAccess::AsF;
    using TkzRecordAccess::AsI;
    using TkzRecordAccess::AsS;
    using TkzRecordAccess::AsV;
    using TkzRecordAccess::Post;
    using TkzRecordAccess::SetDT;
    using TkzRecordAccess::SetI;

    // 1
    QString AsBStr(const QString &n) override { return AsB(n) ? QStringLiteral("True") : QStringLiteral("False"); }
    QString AsDTIso(const QString &n) override { return data::AsDTFmt(FDataset, n, "yyyy-mm-dd\"T\"hh:nn:ss"); }

    // 2
    IkzDatasetPtr AsB(const QString &n, bool &v) override { v = AsB(n); return self(); }

    // 3

    // 4
    IkzDatasetPtr BookmarkDisable() override
    {
        // There is one bookmark slot, so a second call replaces the first bookmark while the
        // counter still rises. Two disables need two enables before controls are active again.
        FBookmark = FDataset->GetBookmark();
        FDataset->DisableControls();
        ++FDisabledByMe;
        return self();
    }
    void BookmarkEnableNoThrow()
    {
        // A failed return is only logged; afterwards every control level this wrapper disabled is
        // re-enabled, not just one.
        try {
            GoBack();
        } catch (const std::exception &e) {
            TkzLog::SendException(QStringLiteral("Rückkehr zur gemerkten Position fehlgeschlagen"), e);
        }
        while (FDisabledByMe > 0) {
            --FDisabledByMe;
            FDataset->EnableControls();
        }
    }
    void GoBack()
    {
        if (FBookmark.isEmpty())
            return;
        // The slot is cleared before jumping, so a failed jump is not retried and a second enable
        // does not jump again. The jump is skipped when the dataset is closed or the bookmark is
        // no longer valid.
        const TkzBookmark b = FBookmark;
        FBookmark.clear();
        if (FDataset->Active() && FDataset->BookmarkValid(b))
            FDataset->GotoBookmark(b);
    }
    IkzDatasetPtr BookmarkEnable() override
    {
        try {
            GoBack();
        } catch (...) {
            // On failure one disable level is still released before rethrowing, so controls stay
            // balanced with BookmarkDisable.
            if (FDisabledByMe > 0) {
                --FDisabledByMe;
                FDataset->EnableControls();
            }
            throw;
        }
        if (FDisabledByMe > 0) {
            --FDisabledByMe;
            FDataset->EnableControls();
        }
        return self();
    }
    IkzDatasetPtr Close() override
    {
        FDataset->Close();
        return self();
    }
    IkzDatasetPtr Delete() override
    {
        FDataset->Delete();
        return self();
    }
    IkzDatasetPtr DisableControls() override
    {
        FDataset->DisableControls();
        ++FDisabledByMe;
        return self();
    }
    IkzDatasetPtr EnableControls() override
    {
        // Only levels disabled through this wrapper are re-enabled. Extra calls do nothing, so
        // controls disabled by other code are not turned back on.
        if (FDisabledByMe > 0) {
            --FDisabledByMe;
            FDataset->EnableControls();
        }
        return self();
    }
    IkzDatasetPtr First() override
    {
        FDataset->First();
        return self();
    }
    IkzDatasetPtr Last() override
    {
        FDataset->Last();
        return self();
    }
    IkzDatasetPtr Next(int mCount) override
    {
        // A count of zero or less leaves the cursor where it is.
        for (int i = 0; i < mCount; ++i)
            FDataset->Next();
        return self();
    }
    IkzDatasetPtr Open() override
    {
        // Controls are off while opening and are re-enabled on both the success and the failure
        // path.
        FDataset->DisableControls();
        try {
            FDataset->Open();
        } catch (...) {
            FDataset->EnableControls();
            throw;
        }
        FDataset->EnableControls();
        return self();
    }
    IkzDatasetPtr Post(const TkzErrorProc &mOnError) override
    {
        // The handler is checked before the edit state, so calling without a handler raises even
        // when there is nothing to post.
        if (!mOnError)
            kzRaise(QStringLiteral("Post: keine Fehlerbehandlung angegeben."));
        if (!Editing())
            return self();
        try {
            FDataset->Post();
        } catch (const std::exception &e) {
            // Every std::exception from Post goes to the handler and is not rethrown. What happens
            // to the unposted record is left to the handler.
            mOnError(e);
        }
        return self();
    }
    IkzDatasetPtr PostOrCancelOnException() override
    {
        if (!Editing())
            return self();
        try {
            FDataset->Post();
        } catch (const std::exception &e) {
            // On a failed post the change is logged and discarded with Cancel, so the dataset
            // returns to browse state instead of staying in edit.
            TkzLog::SendWarning(QStringLiteral("Änderung verworfen, Speichern fehlgeschlagen: %1").arg(QString::fromUtf8(e.what())));
            FDataset->Cancel();
        }
        return self();
    }
    IkzDatasetPtr Prior(int mCount) override
    {
        for (int i = 0; i < mCount; ++i)
            FDataset->Prior();
        return self();
    }
    int RecordCount() override { return FDataset->RecordCount(); }
    IkzDatasetPtr RecordCount(int &c) override
    {
        c = FDataset->RecordCount();
        return self();
    }
    IkzDatasetPtr Refresh() override
    {
        // A closed dataset is left closed; Refresh is called only while it is active.
        if (FDataset->Active())
            FDataset->Refresh();
        return self();
    }
    IkzDatasetPtr RefreshRecord() override
    {
        FDataset->RefreshRecord();
        return self();
    }

    // 5
    IkzDatasetPtr Clone() override { return ExtractDataset(QString(), QString()); }
    // Appends to the target and copies the current record through CopyValues with the mapping and
    // exclusion list. A copy failure cancels the new target record before rethrowing; otherwise it
    // is posted.
    IkzDatasetPtr CopyRecordTo(TkzDataSet *t, const IkzKVMappingPtr &m, const QString &e) override
    {
        CheckTarget(t);
        t->Append();
        try {
            CopyValues(FDataset, t, m, e);
        } catch (...) {
            t->Cancel();
            throw;
        }
        t->Post();
        return self();
    }
    IkzDatasetPtr CopyRecordValuesFrom(TkzDataSet *s, const IkzKVMappingPtr &m, const QString &e) override
    {
        CheckTarget(s);
        // Neither Append nor Post happens here, so the caller decides the edit state of this
        // dataset around the copy.
        CopyValues(s, FDataset, m, e);
        return self();
    }
    static void CheckTarget(TkzDataSet *t)
    {
        // Also used for the source in CopyRecordValuesFrom, so a null source gets this message
        // too.
        if (!t)
            kzRaise(QStringLiteral("Keine Ziel-Datenmenge angegeben."));
    }
    IkzDatasetPtr CopyAllRecordsTo(TkzDataSet *t, const IkzKVMappingPtr &m, const QString &e) override
    {
        return CopyAllRecordsTo(t, m, e, TkzDSRecordProc());
    }
    IkzDatasetPtr CopyAllRecordsTo(TkzDataSet *t, const IkzKVMappingPtr &m, const QString &e,
                                   const TkzDSRecordProc &mProc) override
    {
        CheckTarget(t);
        // The skipped count is reset first, so CopySkipped always reports the latest call, even
        // one that failed.
        FCopySkipped = 0;
        int lSkipped = 0;
        // SQL target: one transaction when none is running (a rejected row rolls back only itself)
        TkzConnectionPtr lConn;
        bool lTrans = false;
        // A transaction is used only when the target is a connected TkzSqlQuery, its driver
        // supports transactions and StartTransaction succeeds; otherwise each post stands alone.
        if (auto *q = qobject_cast<TkzSqlQuery *>(t))
            if (q->Connection() && q->Connection()->Connected()) {
                lConn = q->Connection();
                const QSqlDatabase lDb = lConn->database();
                lTrans = lDb.driver() && lDb.driver()->hasFeature(QSqlDriver::Transactions) &&
                         TkzSqlMonitor::StartTransaction(lConn);
            }
        t->DisableControls();
        // lFinish re-enables the target's controls and commits. A failed commit is only logged, so
        // the call still returns normally.
        auto lFinish = [&] {
            t->EnableControls();
            if (lTrans && !TkzSqlMonitor::Commit(lConn))
                TkzLog::SendWarning(QStringLiteral("CopyAllRecordsTo: Abschluss der Transaktion fehlgeschlagen."));
        };
        try {
            // source field -> target field, resolved once
            const QStringList lExcept = NameList(e);
            // Field pairs are resolved once, before the loop. Source fields in the exclusion list,
            // and those whose mapped name has no target field, are simply left out.
            QVector<QPair<TkzField *, TkzField *>> lPairs;
            for (int i = 0; i < FDataset->FieldCount(); ++i) {
                TkzField *f = FDataset->Field(i);
                if (NameListContains(lExcept, f->FieldName()))
                    continue;
                if (TkzField *tf = t->FindField(MapName(m, f->FieldName())))
                    lPairs << qMakePair(f, tf);
            }
            ForEach(
                [&](const IkzDSRecordPtr &r) {
                    // Each source record gets a new target record. With 10 source rows of which 2
                    // fail, 8 are posted and CopySkipped reports 2.
                    t->Append();
                    try {
                        for (const auto &p : lPairs)
                            p.second->SetValue(p.first->Value());
                    } catch (const EkzException &x) {
                        t->Cancel();
                        ++lSkipped;
                        TkzLog::SendWarning(QStringLiteral("CopyAllRecordsTo: Datensatz %1 übersprungen: %2")
                                                .arg(r->CurNr())
                                                .arg(x.message()));
                        return;
                    }
                    // mProc runs after the values are set but before Post, while the target is
                    // still in insert state, so it can adjust target fields.
                    if (mProc)
                        mProc(r);
                    try {
                        // A failed post cancels that row only, counts it as skipped, and the loop
                        // continues with the next record.
                        t->Post();
                    } catch (const std::exception &x) {
                        t->Cancel();
                        ++lSkipped;
                        TkzLog::SendWarning(QStringLiteral("CopyAllRecordsTo: Datensatz %1 übersprungen: %2")
                                                .arg(r->CurNr())
                                                .arg(QString::fromUtf8(x.what())));
                    }
                },
                0);
        } catch (...) {
            // On the failure path the skipped count is stored and lFinish runs, including the
            // commit, before the error is rethrown.
            FCopySkipped = lSkipped;
            lFinish();
            throw;
        }
        FCopySkipped = lSkipped;
        lFinish();
        if (lSkipped > 0)
            TkzLog::SendWarning(QStringLiteral("CopyAllRecordsTo: %1 Datensätze übersprungen.").arg(lSkipped));
        return self();
    }
    IkzDatasetPtr CopyTo(TkzDataSet *t, const IkzKVMappingPtr &m, const QString &e) override
    {
        return CopyAllRecordsTo(t, m, e);
    }
    int CopySkipped() override { return FCopySkipped; }
    // The values are read before Append because Append moves the cursor to the new empty record.
    // Excluded fields keep whatever the new record starts with.
    IkzDatasetPtr DuplicateRecord(const QString &mExclude, const IkzKVMappingPtr &) override
    {
        const QStringList lExcept = NameList(mExclude);
        QVector<QVariant> lValues(FDataset->FieldCount());
        for (int i = 0; i < FDataset->FieldCount(); ++i)
            lValues[i] = FDataset->Field(i)->Value();
        // BookmarkDisable remembers the source record, so BookmarkEnable can return to it later.
        BookmarkDisable();
        try {
            FDataset->Append();
            for (int i = 0; i < FDataset->FieldCount(); ++i) {
                TkzField *f = FDataset->Field(i);
                if (!NameListContains(lExcept, f->FieldName()))
                    f->SetValue(lValues[i]);
            }
        } catch (...) {
            // On failure the half-built record is cancelled and every control level this wrapper
            // disabled is released before rethrowing.
            FDataset->Cancel();
            BookmarkEnableNoThrow();
            throw;
        }
        BookmarkEnable();  // moving back posts the new record
        return self();
    }
    std::shared_ptr<IkzIList> ExportIField(const QString &n) override
    {
        // Null values are skipped, so the list can be shorter than RecordCount. The guard returns
        // the cursor to where it was.
        TkzField *f = F(n);
        auto l = kzIList();
        TkzControlsGuard g(FDataset);
        for (FDataset->First(); !FDataset->Eof(); FDataset->Next())
            if (!f->IsNull())
                l->Add(f->AsInteger());
        g.Finish();
        return l;
    }
    std::shared_ptr<IkzSList> ExportSField(const QString &n) override
    {
        // Unlike ExportIField, every record adds an entry; null values come out as whatever
        // AsString gives for them.
        TkzField *f = F(n);
        auto l = kzSList();
        TkzControlsGuard g(FDataset);
        for (FDataset->First(); !FDataset->Eof(); FDataset->Next())
            l->Add(f->AsString());
        g.Finish();
        return l;
    }
    // Splits at commas and whitespace; double quotes group text and a doubled quote inside them is
    // literal. Example: a, "b c","" gives a, b c and an empty item, while "x""y" gives x"y.
    static QStringList CommaText(const QString &s)
    {
        QStringList r;
        QString cur;
        bool lQuoted = false, lHave = false;
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (lQuoted) {
                if (c == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        cur += '"';
                        ++i;
                    } else {
                        lQuoted = false;
                    }
                } else {
                    cur += c;
                }
            } else if (c == '"') {
                lQuoted = true;
                lHave = true;
            } else if (c == ',' || c.isSpace()) {
                // A quoted empty value sets lHave, so "" still adds an empty item. Runs of
                // separators outside quotes add nothing.
                if (lHave || !cur.isEmpty())
                    r << cur;
                cur.clear();
                lHave = false;
            } else {
                cur += c;
                lHave = true;
            }
        }
        if (lHave || !cur.isEmpty())
            r << cur;
        return r;
    }
    QString ExportFields(const QString &mNames, const QString &fd, const QString &rd) override
    {
        QList<TkzField *> lFields;
        // An empty name list means all fields, in dataset order. The fields are resolved before
        // the loop, so an unknown name fails before the cursor moves.
        const QStringList lNames = mNames.isEmpty() ? FDataset->FieldNames() : CommaText(mNames);
        for (const QString &n : lNames)
            lFields << F(n);
        TkzControlsGuard g(FDataset);
        QStringList lLines;
        // Example: names "ID,Name", fd ";" and rd "\n" over two records give "1;A\n2;B".
        for (FDataset->First(); !FDataset->Eof(); FDataset->Next()) {
            QStringList l;
            for (TkzField *f : lFields)
                l << f->AsString();
            lLines << l.join(fd);
        }
        g.Finish();
        return lLines.join(rd);
    }
    IkzDatasetPtr ExtractDataset(const QString &mFields, const QString &mExtra) override
    {
        const QString lSel = mFields.trimmed();
        // An empty or "*" selection copies every field; otherwise only fields named in mFields are
        // kept.
        const bool lAll = lSel.isEmpty() || lSel == "*";
        const QStringList lNames = NameList(mFields);
        auto *lMem = new TkzDxMemData();
        try {
            for (int i = 0; i < FDataset->FieldCount(); ++i) {
                TkzField *f = FDataset->Field(i);
                if (!lAll && !NameListContains(lNames, f->FieldName()))
                    continue;
                // Source types are widened or simplified for the memory table. Every integer type
                // becomes ftLargeint, BCD becomes float, fixed, wide and unknown text become
                // string, and wide memo becomes memo.
                TkzFieldType t = f->DataType();
                if (IsIntegerType(t))
                    t = TkzFieldType::ftLargeint;
                else if (t == TkzFieldType::ftBCD)
                    t = TkzFieldType::ftFloat;
                else if (t == TkzFieldType::ftFixedChar || t == TkzFieldType::ftWideString ||
                         t == TkzFieldType::ftUnknown)
                    t = TkzFieldType::ftString;
                else if (t == TkzFieldType::ftWideMemo)
                    t = TkzFieldType::ftMemo;
                // A size is passed only for string fields, taken from the source field. Every
                // other type gets 0.
                lMem->AppendFieldOfType(f->FieldName(), t, t == TkzFieldType::ftString ? f->Size() : 0);
            }
            if (!mExtra.isEmpty())
                lMem->AddFields(mExtra);
        } catch (...) {
            // Until kzDS takes ownership below, the memory table must be deleted by hand on error.
            delete lMem;
            throw;
        }
        // From here the wrapper owns lMem and deletes it when released. It is opened before the
        // copy, and the copy, with no mapping or exclusions, matches fields by name.
        IkzDatasetPtr r = kzDS(lMem, true);
        r->Open();
        CopyAllRecordsTo(lMem, {}, QString());
        lMem->First();
        return r;
    }

    // 6
    IkzDatasetPtr ForEach(const TkzDSRecordProc &mProc, int mMax) override
    {
        // FStopLoop is reset at the start, so LoopStopped reports only on this loop or a later
        // StopLoop.
        FStopLoop = false;
        TkzControlsGuard g(FDataset);
        FDataset->EnterLoop();
        struct TkzLoopLeave
        {
            TkzDataSet *D;
            ~TkzLoopLeave() { D->LeaveLoop(); }
        } lLeave{FDataset};
        FDataset->First();
        int n = 0;
        while (!FDataset->Eof()) {
            ++n;
            // Record numbers count from 1 and are stored in the view, so a callback can read its
            // position through CurNr.
            mProc(NewRecordView(FDataset, n));
            // StopLoop on a record view, or on this wrapper during a loop, sets the dataset Tag.
            // The tag is cleared here so it cannot end a later loop.
            if (FDataset->Tag == kzStopLoopTag) {
                FStopLoop = true;
                FDataset->Tag = 0;
                break;
            }
            // With mMax = 3 the callback runs for records 1 to 3. The loop then breaks without
            // calling Next, leaving the guard to restore the position.
            if (mMax > 0 && n == mMax)
                break;
            FDataset->Next();
        }
        g.Finish();
        return self();
    }
    IkzDatasetPtr ForEachI(const TkzDSRecordIProc &mProc, int mMax) override
    {
        TkzControlsGuard g(FDataset);
        FDataset->First();
        int n = 0;
        while (!FDataset->Eof()) {
            ++n;
            // The view's CurNr stays 0 and the position is passed as the second argument. This
            // loop does not check the stop tag, so StopLoop does not end it.
            mProc(NewRecordView(FDataset, 0), n);
            if (mMax > 0 && n == mMax)
                break;
            FDataset->Next();
        }
        g.Finish();
        return self();
    }
    IkzDatasetPtr ForEachField(const TkzFieldProc &mProc) override
    {
        for (int i = 0; i < FDataset->FieldCount(); ++i)
            mProc(FDataset->Field(i));
        return self();
    }
    IkzDatasetPtr ForEachFieldI(const TkzFieldIProc &mProc) override
    {
        // Field indexes passed to the callback count from 1, e.g. the first field gets 1.
        for (int i = 0; i < FDataset->FieldCount(); ++i)
            mProc(FDataset->Field(i), i + 1);
        return self();
    }

    // 7
    IkzDatasetPtr FromJson(const std::shared_ptr<IkzJson> &mJson, const IkzKVMappingPtr &m) override
    {
        DatasetFromJson(FDataset, mJson, m);
        return self();
    }
    std::shared_ptr<IkzJson> ToJson(const IkzKVMappingPtr &) override { return nullptr; }
    IkzDatasetPtr LoadBlobFromStream(const QString &n, QIODevice *s) override
    {
        // Puts the dataset into edit and loads the stream, but does not post; the caller must post
        // or cancel.
        TkzField *f = F(n);
        FDataset->Edit();
        f->LoadFromStream(s);
        return self();
    }

    // 8
    static TkzLocateOptions CI() { return TkzLocateOptions(TkzLocateOption::loCaseInsensitive); }
    bool Locate(const QString &k, const QVariant &v, TkzLocateOptions o) override { return FDataset->Locate(k, v, o); }
    IkzDatasetPtr Locate(const QString &k, const QVariant &v, const TkzDatasetProc &p) override
    {
        // Without options, Locate searches case-insensitively.
        return Locate(k, v, p, CI());
    }
    IkzDatasetPtr Locate(const QString &k, const QVariant &v, const TkzDatasetProc &p, TkzLocateOptions o) override
    {
        // Here the callback gets a new non-owning wrapper around the same dataset, whereas
        // LocateCI and LocateNot pass this wrapper itself.
        if (FDataset->Locate(k, v, o) && p)
            p(kzDS(FDataset, false));
        return self();
    }
    bool LocateCI(const QString &k, const QVariant &v) override { return FDataset->Locate(k, v, CI()); }
    IkzDatasetPtr LocateCI(const QString &k, const QVariant &v, const TkzDatasetProc &p) override
    {
        if (FDataset->Locate(k, v, CI()) && p)
            p(self());
        return self();
    }
    IkzDatasetPtr LocateCINot(const QString &k, const QVariant &v, const TkzDatasetProc &p) override
    {
        if (!FDataset->Locate(k, v, CI()) && p)
            p(self());
        return self();
    }
    IkzDatasetPtr LocateNot(const QString &k, const QVariant &v, const TkzDatasetProc &pn,
                            const TkzDatasetProc &pf) override
    {
        return LocateNot(k, v, pn, pf, CI());
    }
    IkzDatasetPtr LocateNot(const QString &k, const QVariant &v, const TkzDatasetProc &pn, const TkzDatasetProc &pf,
                            TkzLocateOptions o) override
    {
        // pf runs when the record is found and pn when it is not; an empty callback is skipped.
        if (FDataset->Locate(k, v, o)) {
            if (pf)
                pf(self());
        } else if (pn) {
            pn(self());
        }
        return self();
    }

    // 9
    IkzDatasetPtr ToCodeSite(const QString &mCaption) override
    {
        TkzLog::Send(mCaption, DumpDataset(FDataset));
        return self();
    }
    // A closed dataset counts as neither empty, non-empty nor unique, so all three tests give
    // false.
    bool ResultEmpty() override { return FDataset->Active() && FDataset->RecordCount() == 0; }
    bool ResultNotEmpty() override { return FDataset->Active() && FDataset->RecordCount() > 0; }
    bool ResultUnique() override { return FDataset->Active() && FDataset->RecordCount() == 1; }

    // 10
    IkzDatasetPtr SetIinc(const QString &n, bool p) override
    {
        // Read, change and write in one step, e.g. 5 becomes 6; p is passed through to
        // data::SetI32.
        data::SetI32(FDataset, n, data::AsI(FDataset, n) + 1, p);
        return self();
    }
    IkzDatasetPtr SetIdec(const QString &n, bool p) override
    {
        data::SetI32(FDataset, n, data::AsI(FDataset, n) - 1, p);
        return self();
    }

    // 11
    IkzDatasetPtr StopLoop() override
    {
        // The tag is set only while a loop is running, so a call outside any loop cannot end a
        // later loop at its first record.
        FStopLoop = true;
        if (FDataset->LoopDepth() > 0)
            FDataset->Tag = kzStopLoopTag;
        return self();
    }
    bool LoopStopped() override { return FStopLoop; }
    IkzDatasetPtr SetMacro(const QString &n, const QString &v) override
    {
        // Macros and parameters apply only to TkzSqlQuery datasets; for other datasets these calls
        // do nothing.
        if (auto *q = qobject_cast<TkzSqlQuery *>(FDataset))
            q->SetMacro(n, v);
        return self();
    }
    IkzDatasetPtr WhereMacro(const QString &w) override
    {
        auto *q = qobject_cast<TkzSqlQuery *>(FDataset);
        if (!q)
            return self();
        // The condition is stored as the "where" macro and the final SQL is logged. A closed query
        // is then opened through Open.
        q->SetMacro(QStringLiteral("where"), w);
        TkzLog::Send(QStringLiteral("FinalSQL"), q->FinalSQL());
        if (!q->Active())
            Open();
        return self();
    }
    // The arguments are formatted with invariant settings, so numbers do not pick up a
    // locale-specific decimal separator.
    IkzDatasetPtr WhereMacro(const QString &w, const QVariantList &a) override { return WhereMacro(Format(w, a, TkzFormatSettings::Invariant())); }

    IkzDatasetPtr SetParam(const QString &n, const QVariant &v) override
    {
        if (auto *q = qobject_cast<TkzSqlQuery *>(FDataset))
            q->SetParam(n, v);
        return self();
    }
    TkzField *FieldByName(const QString &n) override { return F(n); }
    std::shared_ptr<IkzSList> FieldList() override { return kzSListFromStrings(FDataset->FieldNames()); }
    QString Fieldnames(const QString &d) override { return FDataset->FieldNames().join(d); }
    IkzDatasetPtr RecordCountToCodeSite(const QString &c) override
    {
        TkzLog::Send(c, QString::number(FDataset->RecordCount()));
        return self();
    }
    IkzDatasetPtr OwnConnection() override
    {
        // The destructor disconnects the query's connection only after this has been called.
        FOwnConnection = true;
        return self();
    }
    IkzDatasetPtr Debug(bool mOn) override
    {
        FDebugOn = mOn;
        return self();
    }
    bool FDebug() const override { return FDebugOn; }
    QStringList FieldListToDefsArray() override
    {
        QStringList lItems;
        for (int i = 0; i < FDataset->FieldCount(); ++i) {
            TkzField *f = FDataset->Field(i);
            QString lCode;
            switch (f->DataType()) {
            case TkzFieldType::ftString: case TkzFieldType::ftFixedChar: case TkzFieldType::ftWideString:
            case TkzFieldType::ftUnknown:
                lCode = QStringLiteral("s%1").arg(f->Size());
                break;
            case TkzFieldType::ftBoolean: lCode = QStringLiteral("b"); break;
            case TkzFieldType::ftFloat: lCode = QStringLiteral("f"); break;
            case TkzFieldType::ftCurrency: lCode = QStringLiteral("c"); break;
            case TkzFieldType::ftDate: case TkzFieldType::ftTime: case TkzFieldType::ftDateTime:
            case TkzFieldType::ftTimeStamp:
                lCode = QStringLiteral("d");
                break;
            case TkzFieldType::ftBlob: lCode = QStringLiteral("l"); break;
            case TkzFieldType::ftMemo: case TkzFieldType::ftWideMemo: lCode = QStringLiteral("m"); break;
            default:
                if (IsIntegerType(f->DataType()))
                    lCode = QStringLiteral("i");
            }
            // Types that match no case leave the code empty and are left out of the list.
            if (!lCode.isEmpty())
                lItems << lCode + QLatin1Char('_') + f->FieldName();
        }
        return lItems;
    }

private:
    bool FDebugOn = false;
    bool FOwnDataset;
    bool FOwnConnection = false;
    bool FStopLoop = false;
    TkzBookmark FBookmark;
    // Counts only the control levels this wrapper disabled, so enables through it never go below
    // what it added.
    int FDisabledByMe = 0;
    int FCopySkipped = 0;
};

// ---------------------------------------------------------------- record view

class TkzDSRecord : public TkzRecordAccess<IkzDSRecord, IkzDSRecordPtr>, public std::enable_shared_from_this<TkzDSRecord>
{
public:
    // FCurNr is the position given by the loop that created the view, or 0 outside ForEach.
    TkzDSRecord(TkzDataSet *ds, int mCurNr) : TkzRecordAccess(ds), FCurNr(mCurNr) {}
    IkzDSRecordPtr self() { return shared_from_this(); }
    IkzDSRecordPtr Self() override { return shared_from_this(); }
    using TkzRecordAccess::AsB;
    using TkzRecordAccess::AsC;
    using TkzRecordAccess::AsD;
    using TkzRecordAccess::AsDT;
    using TkzRecordAccess::AsF;
    using TkzRecordAccess::AsI;
    using TkzRecordAccess::AsS;
    using TkzRecordAccess::AsV;
    using TkzRecordAccess::Post;
    using TkzRecordAccess::SetDT;
    using TkzRecordAccess::SetI;

    int CurNr() override { return FCurNr; }
    IkzDSRecordPtr CurNr(int n) override { FCurNr = n; return self(); }




    IkzDSRecordPtr StopLoop() override
    {
        // Sets the tag whether or not a loop is running. ForEach checks it after each callback and
        // then clears it.
        FDataset->Tag = kzStopLoopTag;
        return self();
    }
    void Delete() override { FDataset->Delete(); }
    IkzDSRecordPtr Post(const TkzErrorProc &mOnError) override
    {
        // Unlike the dataset's Post with a handler, this one posts without checking the edit state
        // and passes only EkzException to the handler.
        if (!mOnError)
            kzRaise(QStringLiteral("Post: keine Fehlerbehandlung angegeben."));
        try {
            FDataset->Post();
        } catch (const EkzException &e) {
            mOnError(e);
        }
        return self();
    }

    IkzDSRecordPtr CopyRecordTo(TkzDataSet *t, const IkzKVMappingPtr &m, const QString &e) override
    {
        if (!t)
            kzRaise(QStringLiteral("Keine Ziel-Datenmenge angegeben."));
        // Same sequence as TkzDataset::CopyRecordTo: append, copy, cancel on failure, then post.
        t->Append();
        try {
            CopyValues(FDataset, t, m, e);
        } catch (...) {
            t->Cancel();
            throw;
        }
        t->Post();
        return self();
    }
    IkzDSRecordPtr CopyRecordValuesTo(TkzDataSet *t, const IkzKVMappingPtr &m, const QString &e) override
    {
        if (!t)
            kzRaise(QStringLiteral("Keine Ziel-Datenmenge angegeben."));
        // The target must already be in edit or insert state, because this method only copies
        // values and leaves Append and Post to the caller.
        if (t->State() != TkzDataSetState::dsEdit && t->State() != TkzDataSetState::dsInsert)
            kzRaise(QStringLiteral("Die Datenmenge ist nicht im Bearbeitungs- oder Einfügemodus."));
        CopyValues(FDataset, t, m, e);
        return self();
    }
    IkzDSRecordPtr CopyRecordValuesFrom(TkzDataSet *s, const IkzKVMappingPtr &m, const QString &e) override
    {
        if (!s)
            kzRaise(QStringLiteral("Keine Quell-Datenmenge angegeben."));
        CopyValues(s, FDataset, m, e);
        return self();
    }


    IkzDSRecordPtr FromJson(const std::shared_ptr<IkzJson> &j, const QString &x, const IkzKVMappingPtr &m) override
    {
        RecordFromJson(FDataset, j, x, m);
        return self();
    }
    std::shared_ptr<IkzJson> ToJsonSO(const QString &x, const IkzKVMappingPtr &m) override
    {
        return RecordToJsonSO(FDataset, x, m);
    }
    IkzDSRecordPtr ToJson(QString &mJson, const QString &x, const IkzKVMappingPtr &m) override
    {
        mJson = RecordToJsonText(FDataset, x, m);
        return self();
    }
    IkzDSRecordPtr ToCodeSite(const QString &c) override
    {
        TkzLog::Send(c, DumpDataset(FDataset));
        return self();
    }

    IkzDSRecordPtr PostOrCancelOnException() override
    {
        // Posts without checking the edit state. A failure is logged, then discarded with Cancel.
        try {
            FDataset->Post();
        } catch (const std::exception &e) {
            TkzLog::SendWarning(QStringLiteral("Änderung verworfen, Speichern fehlgeschlagen: %1").arg(QString::fromUtf8(e.what())));
            FDataset->Cancel();
        }
        return self();
    }
    IkzDSRecordPtr ForEachField(const TkzFieldProc &p) override
    {
        for (int i = 0; i < FDataset->FieldCount(); ++i)
            p(FDataset->Field(i));
        return self();
    }

private:
    int FCurNr;
};

// Checks for "where" followed by the end of the text, whitespace or '('. So "where id = 1" and
// "WHERE(x)" match, while "whereabouts" does not.
bool StartsWithWhere(const QString &mCondition)
{
    const QString t = mCondition.trimmed();
    if (t.size() < 5 || !kzSameTextAZ(t.left(5), QStringLiteral("where")))
        return false;
    return t.size() == 5 || t[5].isSpace() || t[5] == '(';
}

} // namespace

IkzDSRecordPtr NewRecordView(TkzDataSet *ds, int mCurNr) { return std::make_shared<TkzDSRecord>(ds, mCurNr); }

// asOwner decides whether the wrapper deletes the dataset when released.
IkzDatasetPtr kzDS(TkzDataSet *mDataSet, bool asOwner) { return std::make_shared<TkzDataset>(mDataSet, asOwner); }

IkzDatasetPtr kzDS(const TkzConnectionPtr &mConnection)
{
    // The new query is owned by the wrapper and deleted with it.
    return std::make_shared<TkzDataset>(new TkzSqlQuery(mConnection), true);
}

IkzDatasetPtr kzDSFromSQL(const TkzConnectionPtr &mConnection, const QString &mSQL, bool mDebug,
                          const QVariantMap &mParams)
{
    if (mDebug)
        TkzLog::Send(QStringLiteral("kzDS debug sql"), mSQL);
    auto *q = new TkzSqlQuery(mConnection);
    // The wrapper takes ownership before SetSQL and Open, so if either throws, the query is
    // deleted when r is released.
    IkzDatasetPtr r = std::make_shared<TkzDataset>(q, true);
    q->SetSQL(mSQL);
    q->SetParams(mParams);
    r->Open();
    return r;
}

IkzDatasetPtr kzDSFromSQLFmt(const TkzConnectionPtr &mConnection, const QString &mFormat, const QVariantList &mArgs,
                             bool mDebug, const QVariantMap &mParams)
{
    return kzDSFromSQL(mConnection, Format(mFormat, mArgs, TkzFormatSettings::Invariant()), mDebug, mParams);
}

IkzDatasetPtr kzDSFromFieldDefs(const QString &mFieldDefs)
{
    IkzDatasetPtr r = kzDS(TkzDxMemData::CreateTable(mFieldDefs), true);
    r->Open();
    return r;
}

QString kzDSTableSQL(const TkzConnectionPtr &mConnection, const QString &mTableName, const QString &mCondition)
{
    // The table name is quoted by the connection. A condition that already starts with where is
    // appended trimmed: "id = 1" gives "... WHERE id = 1", and "where id = 1" is appended as it
    // is.
    QString s = QStringLiteral("SELECT * FROM %1").arg(TkzSqlQuery::QuoteIdent(mConnection, mTableName));
    if (!mCondition.trimmed().isEmpty()) {
        if (StartsWithWhere(mCondition))
            s += " " + mCondition.trimmed();
        else
            s += " WHERE " + mCondition;
    }
    return s;
}

IkzDatasetPtr kzDSTable(const TkzConnectionPtr &mConnection, const QString &mTableName, const QString &mCondition,
                        bool mDebug, const QVariantMap &mParams)
{
    // A connection that is not yet connected is connected here; a null connection is passed on to
    // the query unchanged.
    if (mConnection && !mConnection->Connected())
        mConnection->Connect();
    const QString s = kzDSTableSQL(mConnection, mTableName, mCondition);
    TkzLog::Send(QStringLiteral("sql"), s);
    return kzDSFromSQL(mConnection, s, mDebug, mParams);
}

IkzDatasetPtr kzDSEmptyTable(const TkzConnectionPtr &mConnection, const QString &mTableName)
{
    // The condition 1 = 0 matches no row, so the result has the table's fields but no records.
    return kzDSTable(mConnection, mTableName, QStringLiteral("1 = 0"), false);
}

IkzDatasetPtr kzDSByID(const TkzConnectionPtr &mConnection, const QString &mTableName, qint64 mID,
                       const QString &mIDFieldName, bool mDebug)
{
    if (mConnection && !mConnection->Connected())
        mConnection->Connect();
    // Both identifiers are quoted and the ID is inserted as a number, e.g. table T, field ID,
    // value 7 gives SELECT * FROM T WHERE ID = 7 with quoted names.
    const QString s = QStringLiteral("SELECT * FROM %1 WHERE %2 = %3")
                          .arg(TkzSqlQuery::QuoteIdent(mConnection, mTableName),
                               TkzSqlQuery::QuoteIdent(mConnection, mIDFieldName))
                          .arg(mID);
    return kzDSFromSQL(mConnection, s, mDebug);
}

QVariant kzDSValueByID(const TkzConnectionPtr &mConnection, const QString &mTableName, const QString &mFieldName,
                       qint64 mID, const QString &mIDFieldName, bool mDebug)
{
    // The temporary dataset owns its query, so the query is freed once the value has been read.
    return kzDSByID(mConnection, mTableName, mID, mIDFieldName, mDebug)->AsV(mFieldName);
}

// The view gets CurNr 0 and acts on whatever record the dataset is on.
IkzDSRecordPtr kzDSRecord(TkzDataSet *mDataSet) { return NewRecordView(mDataSet, 0); }

} // namespace kz
