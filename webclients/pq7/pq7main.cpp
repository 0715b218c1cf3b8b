/*
 * Implements the facade. On first use it creates the connection, and at every access it calls
 * Connect on that connection. LoggedIn turns a connection that is not logged in into a raise. Each
 * Get... then hands the logged-in connection to the factory of the client object it returns.
 * Objects must come from Create or pq7MainIntf, because Connect returns shared_from_this and that
 * needs a shared_ptr owner.
 */
#include "webclients/pq7/pq7main.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

namespace kzweb::pq7 {

namespace {

// make_shared needs a public constructor; the facade's is protected.
struct TMainMaker : Tpq7Main
{
    explicit TMainMaker(bool mThreaded) : Tpq7Main(mThreaded) {}
};

} // namespace

Tpq7Main::Tpq7Main(bool mThreaded)
{
    kz::TkzLog::Send(QStringLiteral("Tpq7Main Create"));
    FThreaded = mThreaded;
}

Tpq7Main::~Tpq7Main()
{
    kz::TkzLog::Send(QStringLiteral("Tpq7Main Destroy"));
}

Tpq7MainPtr Tpq7Main::Create(bool mThreaded)
{
    // The shared_ptr to the derived maker converts to Tpq7MainPtr and sets up the
    // enable_shared_from_this base of Tpq7Main, which Connect relies on.
    return std::make_shared<TMainMaker>(mThreaded);
}

QString Tpq7Main::LoginFailedMessage()
{
    return QStringLiteral("Anmeldung am Pq7-Webservice fehlgeschlagen.");
}

Ipq7ConnectionPtr Tpq7Main::Connection()
{
    // Created only once and then kept, with the FThreaded flag given at construction.
    if (!FConnection)
        FConnection = pq7Connection(FThreaded);
    // Runs on every access, also when the connection already exists, so every Get..., Connected
    // and Connect goes through the connection's Connect first.
    FConnection->Connect();
    return FConnection;
}

Tpq7MainPtr Tpq7Main::Connect()
{
    // One login attempt per access: Connection() has made it already.
    Connection()->Threaded(FThreaded);
    return shared_from_this();
}

bool Tpq7Main::Connected()
{
    return Connection()->Connected();
}

Ipq7ConnectionPtr Tpq7Main::LoggedIn()
{
    Ipq7ConnectionPtr lConnection = Connection();
    // Raising here means no client object is ever built on a connection that is not logged in.
    if (!lConnection->Connected())
        kz::kzRaise(LoginFailedMessage());
    return lConnection;
}

Ipq7DataSourcePtr Tpq7Main::GetDataSource(int mDataSourceID)
{
    return pq7DataSource(LoggedIn(), mDataSourceID);
}

Ipq7DataSourcePtr Tpq7Main::GetDataSource(int mDataSourceID, int mRowID)
{
    Ipq7DataSourcePtr lDS = GetDataSource(mDataSourceID);
    // The found flag is dropped here, so the object is returned even when the row was not found.
    lDS->FindEntityByID(mRowID);
    return lDS;
}

bool Tpq7Main::GetDataSource(int mDataSourceID, int mRowID, Ipq7DataSourcePtr &mDataSource)
{
    // Cleared first so that a raise inside GetDataSource leaves mDataSource empty instead of
    // holding an earlier object. The other out-parameter overloads below follow the same order.
    mDataSource.reset();
    mDataSource = GetDataSource(mDataSourceID);
    return mDataSource->FindEntityByID(mRowID);
}

Ipq7ProfilePtr Tpq7Main::GetProfile(int mApid)
{
    return pq7Profile(LoggedIn(), mApid);
}

bool Tpq7Main::GetProfile(int mApid, Ipq7ProfilePtr &mProf)
{
    mProf.reset();
    mProf = GetProfile(mApid);
    return mProf != nullptr;
}

Ipq7ProfileAddressPtr Tpq7Main::GetProfileAddress(int mAddressID)
{
    return pq7ProfileAddress(LoggedIn(), mAddressID);
}

Ipq7ProfileAddressPtr Tpq7Main::GetProfileAddress(ProfileAddress *mAddress)
{
    return pq7ProfileAddress(LoggedIn(), mAddress);
}

Ipq7ProfileAddressListPtr Tpq7Main::GetProfileAddressList(int mApid)
{
    return pq7ProfileAddressList(LoggedIn(), mApid);
}

bool Tpq7Main::GetProfileAddressList(int mApid, Ipq7ProfileAddressListPtr &mProfileAddressList)
{
    mProfileAddressList.reset();
    mProfileAddressList = GetProfileAddressList(mApid);
    return mProfileAddressList != nullptr;
}

Ipq7UniversityStatisticPtr Tpq7Main::GetUniversityStatistic(int mApid)
{
    return pq7UniversityStatistic(LoggedIn(), mApid);
}

Ipq7MainIntfPtr pq7MainIntf(bool mThreaded)
{
    // Tpq7MainIntf has a public constructor, so make_shared works directly, and the object is
    // shared-owned as Connect requires.
    return std::make_shared<Tpq7MainIntf>(mThreaded);
}

} // namespace kzweb::pq7
