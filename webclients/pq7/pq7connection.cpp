/*
 * Implements the session with the web service. Connect logs in at most once, reading the url, user
 * and password from the settings file unless they are passed in. It strips trailing slashes from
 * the base address, then calls the core port's login inside DoThreaded and stores the token in
 * both the connection and the shared session. Each port accessor builds its proxy through Cached
 * on first use, with the same session. All service calls run under one recursive lock.
 * pq7RecordText renders records for logs and drops fields whose names suggest secrets.
 */
#include "webclients/pq7/pq7connection.h"

#include "webclients/pq7/pq7profile.h"
#include "webclients/soap/pq7factories.h"
#include "webclients/soap/pq7session.h"

#include "Common/ini/kzinifile.h"
#include "Common/log/kzlog.h"
#include "Common/system/kzfilemode.h"


namespace kzweb::pq7 {

namespace {

constexpr auto kSection = "Pq7SoapSettings";

// Builds the proxy only while mField is empty, so each port is created once per connection and
// later calls return that same object. The factory's first two arguments are fixed to true and an
// empty string here.
template <class P>
std::shared_ptr<P> &Cached(std::shared_ptr<P> &mField, std::shared_ptr<P> (*mFactory)(bool, const QString &,
                                                                                     std::shared_ptr<TPq7Session>),
                           const std::shared_ptr<TPq7Session> &mSession)
{
    if (!mField)
        mField = mFactory(true, QString(), mSession);
    return mField;
}

} // namespace

// Every connection gets a session of its own, so tokens and base addresses are never shared
// between connections.
Tpq7Connection::Tpq7Connection(bool mThreaded) : FThreaded(mThreaded), FSession(TPq7Session::Create()) {}

Tpq7Connection::~Tpq7Connection() = default;

// shared_from_this requires the connection to be owned by a shared_ptr (pq7Connection uses
// make_shared); otherwise it throws std::bad_weak_ptr.
Ipq7ConnectionPtr Tpq7Connection::Self()
{
    return shared_from_this();
}

// Returns early once a token exists, so the settings file is not read again; missing keys become
// empty strings.
Ipq7ConnectionPtr Tpq7Connection::Connect()
{
    if (Connected())
        return Self();
    kz::IkzIniFilePtr lIni = kz::kzIniFile();
    // The settings file holds the password, so a warning is raised when others may read it.
    kz::kzWarnWhenOthersMayRead(lIni->Obj()->FileName(), QStringLiteral("die Anmeldung am Pq7-Webservice"));
    const QString lPassword = lIni->ReadString(kSection, QStringLiteral("Password"), QString());
    const QString lUsername = lIni->ReadString(kSection, QStringLiteral("Username"), QString());
    const QString lUrl = lIni->ReadString(kSection, QStringLiteral("url"), QString());
    return Connect(lUrl, lUsername, lPassword, false);
}

Ipq7ConnectionPtr Tpq7Connection::Connect(const QString &mUrl, const QString &mUsername, const QString &mPassword,
                                          bool mDebug)
{
    // When already connected, the arguments are ignored and nothing is stored.
    if (Connected())
        return Self();
    FDebug = mDebug;
    FUrl = mUrl;
    FUsername = mUsername;
    FPassword = mPassword;
    QString lBase = mUrl;
    while (lBase.endsWith(QLatin1Char('/')))
        lBase.chop(1);
    // Proxies created from now on read their WSDL below this address.
    FSession->SetBaseAddress(lBase);
    // The login runs under the call lock; an exception leaves the token as it was, while the url,
    // user and password above are already stored.
    DoThreaded([this] {
        const QString lToken = CorePort()->login(FUsername, FPassword);
        FToken = lToken;
        FConnected = !FToken.isEmpty();
        FSession->SetLoginToken(FToken);
    });
    return Self();
}

// The lock is recursive, so a procedure that calls DoThreaded again on the same thread does not
// deadlock. FThreaded is not consulted, and an empty function only returns Self.
Ipq7ConnectionPtr Tpq7Connection::DoThreaded(const std::function<void()> &mProc)
{
    // No component-object model here: the flag is kept, the call made directly. The lock keeps
    // two threads from using one proxy at once.
    std::lock_guard<std::recursive_mutex> lGuard(FCallLock);
    if (mProc)
        mProc();
    return Self();
}

Ipq7ConnectionPtr Tpq7Connection::TestUser(int mApid)
{
    Ipq7ProfilePtr lProfile = pq7Profile(Self(), mApid);
    kz::TkzLog::Send(QStringLiteral("TestUser - apid: %1").arg(mApid), pq7RecordText(lProfile->Data()));
    return Self();
}

// Only stores the flag; DoThreaded does not read it.
Ipq7ConnectionPtr Tpq7Connection::Threaded(bool mThreaded)
{
    FThreaded = mThreaded;
    return Self();
}

std::shared_ptr<CorePortType> Tpq7Connection::CorePort() { return Cached(FCorePort, &GetCorePortType, FSession); }
std::shared_ptr<AccessGroupServicePortType> Tpq7Connection::AccessGroupPort()
{
    return Cached(FAccessGroupPort, &GetAccessGroupServicePortType, FSession);
}
std::shared_ptr<CohortPortType> Tpq7Connection::CohortPort() { return Cached(FCohortPort, &GetCohortPortType, FSession); }
std::shared_ptr<ContactHistoryServicePortType> Tpq7Connection::ContactHistoryPort()
{
    return Cached(FContactHistoryPort, &GetContactHistoryServicePortType, FSession);
}
std::shared_ptr<DataSourcePortType> Tpq7Connection::DataSourcePort()
{
    return Cached(FDataSourcePort, &GetDataSourcePortType, FSession);
}
std::shared_ptr<GradeServicePortType> Tpq7Connection::GradePort()
{
    return Cached(FGradePort, &GetGradeServicePortType, FSession);
}
std::shared_ptr<GradeSubjectServicePortType> Tpq7Connection::GradeSubjectPort()
{
    return Cached(FGradeSubjectPort, &GetGradeSubjectServicePortType, FSession);
}
std::shared_ptr<ProfileAddressPortType> Tpq7Connection::ProfileAddressPort()
{
    return Cached(FProfileAddressPort, &GetProfileAddressPortType, FSession);
}
std::shared_ptr<ProfilePortType> Tpq7Connection::ProfilePort()
{
    return Cached(FProfilePort, &GetProfilePortType, FSession);
}
std::shared_ptr<ProfileUniversityStatisticPortType> Tpq7Connection::ProfileUniversityStatisticPort()
{
    return Cached(FProfileUniversityStatisticPort, &GetProfileUniversityStatisticPortType, FSession);
}
std::shared_ptr<StudentServicePortType> Tpq7Connection::StudentServicePort()
{
    return Cached(FStudentServicePort, &GetStudentServicePortType, FSession);
}
std::shared_ptr<TagServicePortType> Tpq7Connection::TagPort() { return Cached(FTagPort, &GetTagServicePortType, FSession); }

Ipq7ConnectionPtr pq7Connection(bool mThreaded)
{
    return std::make_shared<Tpq7Connection>(mThreaded);
}

// A null record gives an empty string; the lines are joined by newlines, with none at the end.
QString pq7RecordText(const TPq7Record *mRecord)
{
    if (!mRecord)
        return {};
    QStringList lLines;
    for (const TPq7FieldInfo &f : mRecord->TypeInfo().Fields) {
        if (!f.IsScalar() || !f.IsSpecified(*mRecord))
            continue;
        const QString lLower = f.Name.toLower();
        // The test is on substrings of the lowercased Name, so "userPassword" and "accessTokenId"
        // are both left out. The output line uses XmlName instead.
        if (lLower.contains(QLatin1String("password")) || lLower.contains(QLatin1String("loginticket")) ||
            lLower.contains(QLatin1String("token")))
            continue;
        lLines << f.XmlName + QLatin1Char('=') + f.ToText(*mRecord);
    }
    return lLines.join(QLatin1Char('\n'));
}

} // namespace kzweb::pq7
