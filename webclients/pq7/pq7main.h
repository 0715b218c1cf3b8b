// Tpq7Main: the one entry point through which module code reaches the campus web service. It
// owns one connection, logs it in from the settings file when first needed, and creates the
// client objects (profiles, addresses, address lists, data-source rows, statistics) on it.
// The objects keep their own reference to the connection, so they stay usable after the
// facade is gone. Ipq7MainIntf is the same object behind an interface.
//
//   kzweb::pq7::Ipq7MainIntfPtr lMain = kzweb::pq7::pq7MainIntf(false);
//   std::shared_ptr<kzweb::pq7::Tpq7Main> lFacade = lMain->Connect();   // logs in once
//   for (int lId : lAddressIds) {
//       kzweb::pq7::Ipq7ProfileAddressPtr lAddr = lFacade->GetProfileAddress(lId);
//       ...
//   }
//   kzweb::pq7::Ipq7DataSourcePtr lDS;
//   if (lMain->GetDataSource(3, 7, lDS)) ...            // False: row not found, lDS still set
//
// Connect and Connected never raise for an empty token (Connected is then False); every Get...
// raises "Anmeldung am Pq7-Webservice fehlgeschlagen." when no login succeeded. Each access
// makes at most one login attempt; errors of the SOAP layer raise as they come.
#pragma once

#include "webclients/pq7/pq7address.h"
#include "webclients/pq7/pq7connection.h"
#include "webclients/pq7/pq7datasource.h"
#include "webclients/pq7/pq7profile.h"
#include "webclients/webclientsexport.h"

#include <memory>

namespace kzweb::pq7 {

class Tpq7Main;
using Tpq7MainPtr = std::shared_ptr<Tpq7Main>;

class ZT_WEBCLIENTS_EXPORT Tpq7Main : public std::enable_shared_from_this<Tpq7Main>
{
public:
    static Tpq7MainPtr Create(bool mThreaded);
    static Tpq7MainPtr CreateThreaded() { return Create(true); }
    virtual ~Tpq7Main();

    Tpq7MainPtr Connect();
    bool Connected();
    Ipq7ConnectionPtr Connection();
    Ipq7DataSourcePtr GetDataSource(int mDataSourceID);
    Ipq7DataSourcePtr GetDataSource(int mDataSourceID, int mRowID);
    bool GetDataSource(int mDataSourceID, int mRowID, Ipq7DataSourcePtr &mDataSource);
    Ipq7ProfilePtr GetProfile(int mApid);
    bool GetProfile(int mApid, Ipq7ProfilePtr &mProf);
    Ipq7ProfileAddressPtr GetProfileAddress(int mAddressID);
    // Wraps mAddress; the caller keeps owning it.
    Ipq7ProfileAddressPtr GetProfileAddress(ProfileAddress *mAddress);
    Ipq7ProfileAddressListPtr GetProfileAddressList(int mApid);
    bool GetProfileAddressList(int mApid, Ipq7ProfileAddressListPtr &mProfileAddressList);
    Ipq7UniversityStatisticPtr GetUniversityStatistic(int mApid);
    bool IsThreaded() const { return FThreaded; }

    static QString LoginFailedMessage();

protected:
    explicit Tpq7Main(bool mThreaded);

private:
    // The connection after one login attempt; raises when it is still not logged in.
    Ipq7ConnectionPtr LoggedIn();

    Ipq7ConnectionPtr FConnection;
    bool FThreaded = false;
};

class ZT_WEBCLIENTS_EXPORT Ipq7MainIntf
{
public:
    virtual ~Ipq7MainIntf() = default;
    virtual Tpq7MainPtr Connect() = 0;
    virtual bool Connected() = 0;
    virtual Ipq7ConnectionPtr Connection() = 0;
    virtual Ipq7DataSourcePtr GetDataSource(int mDataSourceID) = 0;
    virtual Ipq7DataSourcePtr GetDataSource(int mDataSourceID, int mRowID) = 0;
    virtual bool GetDataSource(int mDataSourceID, int mRowID, Ipq7DataSourcePtr &mDataSource) = 0;
    virtual Ipq7ProfilePtr GetProfile(int mApid) = 0;
    virtual bool GetProfile(int mApid, Ipq7ProfilePtr &mProf) = 0;
    virtual Ipq7ProfileAddressListPtr GetProfileAddressList(int mApid) = 0;
    virtual bool IsThreaded() const = 0;
};
using Ipq7MainIntfPtr = std::shared_ptr<Ipq7MainIntf>;

class ZT_WEBCLIENTS_EXPORT Tpq7MainIntf : public Tpq7Main, public Ipq7MainIntf
{
public:
    explicit Tpq7MainIntf(bool mThreaded) : Tpq7Main(mThreaded) {}
    Tpq7MainPtr Connect() override { return Tpq7Main::Connect(); }
    bool Connected() override { return Tpq7Main::Connected(); }
    Ipq7ConnectionPtr Connection() override { return Tpq7Main::Connection(); }
    Ipq7DataSourcePtr GetDataSource(int mDataSourceID) override { return Tpq7Main::GetDataSource(mDataSourceID); }
    Ipq7DataSourcePtr GetDataSource(int mDataSourceID, int mRowID) override
    {
        return Tpq7Main::GetDataSource(mDataSourceID, mRowID);
    }
    bool GetDataSource(int mDataSourceID, int mRowID, Ipq7DataSourcePtr &mDataSource) override
    {
        return Tpq7Main::GetDataSource(mDataSourceID, mRowID, mDataSource);
    }
    Ipq7ProfilePtr GetProfile(int mApid) override { return Tpq7Main::GetProfile(mApid); }
    bool GetProfile(int mApid, Ipq7ProfilePtr &mProf) override { return Tpq7Main::GetProfile(mApid, mProf); }
    Ipq7ProfileAddressListPtr GetProfileAddressList(int mApid) override
    {
        return Tpq7Main::GetProfileAddressList(mApid);
    }
    bool IsThreaded() const override { return Tpq7Main::IsThreaded(); }
};

ZT_WEBCLIENTS_EXPORT Ipq7MainIntfPtr pq7MainIntf(bool mThreaded);

} // namespace kzweb::pq7
