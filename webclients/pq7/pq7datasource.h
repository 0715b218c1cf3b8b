// Ipq7DataSource: the current row ("current record") of one campus data source as key/value
// pairs (keys compared without case; system keys "id", "c_domain", "c_aktiv"). Rows are
// created, fetched and saved through the data-source service, or read from the campus
// database table "cms_data_" + cms_datasrc.db_table through the project's datasets.
//
//   auto lDS = lFacade->GetDataSource(3, 7);          // data source 3, row 7 fetched
//   lDS->SetValues("titel", "Über Brücken");
//   lDS->SaveCurRec();                                 // raises when the service refuses
//   lDS->SetDomain(4, 8);                              // row 8 fetched, c_domain 4, saved
//   if (lDS->LoadEntityByValue(lCampusDb, "profile_id", 108)) qDebug() << lDS->AsJson();
//
// Table and column names are accepted only as [A-Za-z0-9_]{1,64} and quoted; values are
// bound. FindEntityByID swallows service errors (logging them as failed fetches) and returns
// False; SetDomain on another row passes them on.
#pragma once

#include "webclients/pq7/pq7connection.h"
#include "webclients/soaptypes/pq7programs.h"
#include "webclients/webclientsexport.h"

#include "Common/dbconn/kzconnection.h"

#include <QString>

#include <memory>

namespace kz {
class IkzDataset;
}

namespace kzweb::pq7 {

class Ipq7DataSource;
using Ipq7DataSourcePtr = std::shared_ptr<Ipq7DataSource>;

class ZT_WEBCLIENTS_EXPORT Ipq7DataSource
{
public:
    virtual ~Ipq7DataSource() = default;
    virtual void SetDataSourceID(int mValue) = 0;
    virtual int DataSourceID() const = 0;
    // The value of that key; empty when absent.
    virtual QString GetValues(const QString &Fieldname) const = 0;
    // Replaces the value of that key or appends a new pair.
    virtual void SetValues(const QString &Fieldname, const QString &Value) = 0;
    virtual Ipq7DataSourcePtr ActivateEntity(bool mActivate, int mID) = 0;
    virtual QString AsJson() const = 0;
    // A new row from the service (not saved).
    virtual void CreateNewEntity() = 0;
    // Three pairs id, c_domain "0", c_aktiv "1"; saved when mSave.
    virtual void CreateNewEntity(int mID, bool mSave) = 0;
    virtual Ipq7DataSourcePtr Init(int mDataSourceID) = 0;
    virtual bool FindEntityByID(int mID) = 0;
    // The row of mDS whose "id" equals mID.
    virtual bool LoadEntityByID(const std::shared_ptr<kz::IkzDataset> &mDS, int mID) = 0;
    virtual bool LoadEntityByID(const kz::TkzConnectionPtr &mDB, int mID) = 0;
    // True when exactly one row has that value; otherwise the current record stays.
    virtual bool LoadEntityByValue(const kz::TkzConnectionPtr &mDB, const QString &mKey, const QString &mValue) = 0;
    virtual bool LoadEntityByValue(const kz::TkzConnectionPtr &mDB, const QString &mKey, int mValue) = 0;
    virtual Ipq7DataSourcePtr ResetDomain(int mID) = 0;
    // Raises without pairs and when the service answers false.
    virtual void SaveCurRec() = 0;
    virtual void SaveValue(const QString &mFieldname, const QString &mValue) = 0;
    virtual void SaveValue(const QString &mFieldname, int mValue) = 0;
    // mID 0 or the current row: sets c_domain without saving. Another row: fetched, c_domain
    // set and saved; a row the service does not know changes nothing; errors of the service
    // (fetch or save) raise, and a failed fetch keeps the current record.
    virtual Ipq7DataSourcePtr SetDomain(int mDomainID, int mID) = 0;
    virtual QString Tablename(const kz::TkzConnectionPtr &mDB) = 0;
    virtual Ipq7DataSourcePtr Tablename(const QString &mTablename) = 0;
};

class ZT_WEBCLIENTS_EXPORT Tpq7DataSource : public Ipq7DataSource, public std::enable_shared_from_this<Tpq7DataSource>
{
public:
    explicit Tpq7DataSource(Ipq7ConnectionPtr mConnection);
    ~Tpq7DataSource() override;

    void SetDataSourceID(int mValue) override { FDataSourceID = mValue; }
    int DataSourceID() const override { return FDataSourceID; }
    QString GetValues(const QString &Fieldname) const override;
    void SetValues(const QString &Fieldname, const QString &Value) override;
    Ipq7DataSourcePtr ActivateEntity(bool mActivate, int mID) override;
    QString AsJson() const override;
    void CreateNewEntity() override;
    void CreateNewEntity(int mID, bool mSave) override;
    Ipq7DataSourcePtr Init(int mDataSourceID) override;
    bool FindEntityByID(int mID) override;
    bool LoadEntityByID(const std::shared_ptr<kz::IkzDataset> &mDS, int mID) override;
    bool LoadEntityByID(const kz::TkzConnectionPtr &mDB, int mID) override;
    bool LoadEntityByValue(const kz::TkzConnectionPtr &mDB, const QString &mKey, const QString &mValue) override;
    bool LoadEntityByValue(const kz::TkzConnectionPtr &mDB, const QString &mKey, int mValue) override;
    Ipq7DataSourcePtr ResetDomain(int mID) override { return SetDomain(0, mID); }
    void SaveCurRec() override;
    void SaveValue(const QString &mFieldname, const QString &mValue) override;
    void SaveValue(const QString &mFieldname, int mValue) override;
    Ipq7DataSourcePtr SetDomain(int mDomainID, int mID) override;
    QString Tablename(const kz::TkzConnectionPtr &mDB) override;
    Ipq7DataSourcePtr Tablename(const QString &mTablename) override;

    // Empty pairs for the fields of mDS that do not begin with "c_".
    void CreateEmptyRecord(const std::shared_ptr<kz::IkzDataset> &mDS);
    void EmptyCurRec() { FCurRec.clear(); }
    // "id" as an integer (the last matching pair; 0 without one); raises for a non-number.
    int ID() const;
    const DataSourceEntity &CurRec() const { return FCurRec; }

private:
    Ipq7DataSourcePtr Self() { return shared_from_this(); }
    DataSourceEntity FetchRow(int mID);
    bool TakeFields(const std::shared_ptr<kz::IkzDataset> &mDS);
    bool LoadEntityByBound(const kz::TkzConnectionPtr &mDB, const QString &mKey, const QVariant &mValue);

    Ipq7ConnectionPtr FConnection;
    std::unique_ptr<DataSource> FData;
    DataSourceEntity FCurRec;
    int FDataSourceID = 0;
    QString FTablename;
};

ZT_WEBCLIENTS_EXPORT Ipq7DataSourcePtr pq7DataSource(const Ipq7ConnectionPtr &mConnection, int mDataSourceID);

// Whether mName may be used as a table or column name ([A-Za-z0-9_]{1,64}).
ZT_WEBCLIENTS_EXPORT bool pq7IsPlainName(const QString &mName);

} // namespace kzweb::pq7
