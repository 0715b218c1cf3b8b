// Ipq7Connection: the logged-in session with the campus web service. It logs in once through
// the core port (from [Pq7SoapSettings] "url", "Username", "Password" of the settings file, or
// from arguments), keeps the token in a session of its own and hands out one proxy per port,
// created when first asked for. Modules do not create connections: the facade (pq7main.h)
// owns one and every object it hands out keeps a reference to it.
//
//   kzweb::pq7::Ipq7ConnectionPtr lConn = kzweb::pq7::pq7Connection(false);
//   lConn->Connect();                                 // settings file; no second login
//   if (lConn->Connected())
//       lConn->DoThreaded([&] { lConn->ProfilePort()->fetchProfileById(1001); });
//
// Errors of the login (network, HTTP, SOAP fault, unreadable WSDL) raise out of Connect; an
// empty token leaves the connection not connected, and the next Connect tries again. Neither
// the password nor the token is ever logged.
#pragma once

#include "webclients/soap/pq7ports.h"
#include "webclients/webclientsexport.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace kzweb::pq7 {

class TPq7Session;

class Ipq7Connection;
using Ipq7ConnectionPtr = std::shared_ptr<Ipq7Connection>;

class ZT_WEBCLIENTS_EXPORT Ipq7Connection
{
public:
    virtual ~Ipq7Connection() = default;
    // Login with the values of the settings file.
    virtual Ipq7ConnectionPtr Connect() = 0;
    virtual Ipq7ConnectionPtr Connect(const QString &mUrl, const QString &mUsername, const QString &mPassword,
                                      bool mDebug) = 0;
    virtual bool Connected() const = 0;
    // Runs mProc; calls through one connection never overlap (threaded or not).
    virtual Ipq7ConnectionPtr DoThreaded(const std::function<void()> &mProc) = 0;
    virtual bool IsThreaded() const = 0;
    // Logs the profile of person mApid (without password and login ticket).
    virtual Ipq7ConnectionPtr TestUser(int mApid) = 0;
    virtual Ipq7ConnectionPtr Threaded(bool mThreaded) = 0;
    virtual QString Token() const = 0;
    virtual std::shared_ptr<CorePortType> CorePort() = 0;
    virtual std::shared_ptr<AccessGroupServicePortType> AccessGroupPort() = 0;
    virtual std::shared_ptr<CohortPortType> CohortPort() = 0;
    virtual std::shared_ptr<ContactHistoryServicePortType> ContactHistoryPort() = 0;
    virtual std::shared_ptr<DataSourcePortType> DataSourcePort() = 0;
    virtual std::shared_ptr<GradeServicePortType> GradePort() = 0;
    virtual std::shared_ptr<GradeSubjectServicePortType> GradeSubjectPort() = 0;
    virtual std::shared_ptr<ProfileAddressPortType> ProfileAddressPort() = 0;
    virtual std::shared_ptr<ProfilePortType> ProfilePort() = 0;
    virtual std::shared_ptr<ProfileUniversityStatisticPortType> ProfileUniversityStatisticPort() = 0;
    virtual std::shared_ptr<StudentServicePortType> StudentServicePort() = 0;
    virtual std::shared_ptr<TagServicePortType> TagPort() = 0;
    // The session (base address, token, certificate authorities) the proxies share.
    virtual std::shared_ptr<TPq7Session> Session() const = 0;
};

class ZT_WEBCLIENTS_EXPORT Tpq7Connection : public Ipq7Connection, public std::enable_shared_from_this<Tpq7Connection>
{
public:
    explicit Tpq7Connection(bool mThreaded);
    ~Tpq7Connection() override;

    Ipq7ConnectionPtr Connect() override;
    Ipq7ConnectionPtr Connect(const QString &mUrl, const QString &mUsername, const QString &mPassword,
                              bool mDebug) override;
    bool Connected() const override { return !FToken.isEmpty(); }
    Ipq7ConnectionPtr DoThreaded(const std::function<void()> &mProc) override;
    bool IsThreaded() const override { return FThreaded; }
    Ipq7ConnectionPtr TestUser(int mApid) override;
    Ipq7ConnectionPtr Threaded(bool mThreaded) override;
    QString Token() const override { return FToken; }
    std::shared_ptr<CorePortType> CorePort() override;
    std::shared_ptr<AccessGroupServicePortType> AccessGroupPort() override;
    std::shared_ptr<CohortPortType> CohortPort() override;
    std::shared_ptr<ContactHistoryServicePortType> ContactHistoryPort() override;
    std::shared_ptr<DataSourcePortType> DataSourcePort() override;
    std::shared_ptr<GradeServicePortType> GradePort() override;
    std::shared_ptr<GradeSubjectServicePortType> GradeSubjectPort() override;
    std::shared_ptr<ProfileAddressPortType> ProfileAddressPort() override;
    std::shared_ptr<ProfilePortType> ProfilePort() override;
    std::shared_ptr<ProfileUniversityStatisticPortType> ProfileUniversityStatisticPort() override;
    std::shared_ptr<StudentServicePortType> StudentServicePort() override;
    std::shared_ptr<TagServicePortType> TagPort() override;
    std::shared_ptr<TPq7Session> Session() const override { return FSession; }

    // The values of the last login attempt (the password is kept for nothing else).
    QString Url() const { return FUrl; }
    QString Username() const { return FUsername; }
    bool Debug() const { return FDebug; }

private:
    Ipq7ConnectionPtr Self();

    std::shared_ptr<AccessGroupServicePortType> FAccessGroupPort;
    std::shared_ptr<CohortPortType> FCohortPort;
    std::shared_ptr<ContactHistoryServicePortType> FContactHistoryPort;
    bool FDebug = false;
    QString FPassword;
    QString FUrl;
    QString FUsername;
    bool FConnected = false;
    std::shared_ptr<CorePortType> FCorePort;
    std::shared_ptr<DataSourcePortType> FDataSourcePort;
    std::shared_ptr<GradeServicePortType> FGradePort;
    std::shared_ptr<GradeSubjectServicePortType> FGradeSubjectPort;
    std::shared_ptr<ProfileAddressPortType> FProfileAddressPort;
    std::shared_ptr<ProfilePortType> FProfilePort;
    std::shared_ptr<ProfileUniversityStatisticPortType> FProfileUniversityStatisticPort;
    std::shared_ptr<StudentServicePortType> FStudentServicePort;
    std::shared_ptr<TagServicePortType> FTagPort;
    bool FThreaded = false;
    QString FToken;
    std::shared_ptr<TPq7Session> FSession;
    std::recursive_mutex FCallLock;
};

ZT_WEBCLIENTS_EXPORT Ipq7ConnectionPtr pq7Connection(bool mThreaded);

// The specified scalar fields of a record as "name=value" lines, without fields named like a
// password or login ticket (for log entries).
ZT_WEBCLIENTS_EXPORT QString pq7RecordText(const TPq7Record *mRecord);

} // namespace kzweb::pq7
