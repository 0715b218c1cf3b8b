// Person records over the campus web service: Ipq7Profile holds one person's Profile (save,
// photo as an image, access groups, new password); Ipq7UniversityStatistic holds one
// person's ProfileUniversityStatistic and saves it. Every call runs through the connection's
// DoThreaded; errors of the service raise (kz::EkzException / EPq7SoapFault).
//
//   auto lMain = kzweb::pq7::pq7MainIntf(false);
//   kzweb::pq7::Ipq7ProfilePtr lProf = lMain->GetProfile(1001);      // fetched when id >= 1
//   if (lProf->Data()) { lProf->Data()->setEmail("neu@example.org"); lProf->Save(); }
//   kzweb::IkzImagePtr lPhoto = lProf->PhotoDownload(1001);          // empty image if none
//   lProf->GroupAdd(1001, 5);                                        // ids <= 0: no call
//   const QString lAnswer = lProf->UpdatePassword(1001, lNew);        // the service's text
//   auto lStat = lMain->Connect()->GetUniversityStatistic(1001);
//   if (lStat->Data()) { lStat->Data()->setLastExamMark(1.3f); lStat->Save(); }
//
// Save without a held record raises "Kein Datensatz zum Speichern vorhanden." and makes no
// call; a statistic save that the service answers with false raises
// "Der Pq7-Webservice hat das Speichern abgelehnt.".
#pragma once

#include "webclients/image/kzimage.h"
#include "webclients/pq7/pq7connection.h"
#include "webclients/soaptypes/pq7people.h"
#include "webclients/webclientsexport.h"

#include <memory>

namespace kzweb::pq7 {

class Ipq7Profile;
using Ipq7ProfilePtr = std::shared_ptr<Ipq7Profile>;
class Ipq7UniversityStatistic;
using Ipq7UniversityStatisticPtr = std::shared_ptr<Ipq7UniversityStatistic>;

// The messages of the client objects (also used by addresses and data sources).
ZT_WEBCLIENTS_EXPORT QString pq7NoRecordMessage();
ZT_WEBCLIENTS_EXPORT QString pq7SaveRefusedMessage();

class ZT_WEBCLIENTS_EXPORT Ipq7Profile
{
public:
    virtual ~Ipq7Profile() = default;
    virtual Ipq7ProfilePtr Init(int mApid) = 0;
    // The person record, nullptr when not loaded; owned by the object.
    virtual Profile *Data() const = 0;
    // The object's own image (created on first use).
    virtual std::shared_ptr<TkzImage> GetImage() = 0;
    virtual Ipq7ProfilePtr Save() = 0;
    virtual IkzImagePtr PhotoDownload(int mProfileID) = 0;
    virtual Ipq7ProfilePtr GroupAdd(int mApid, int mGroupID) = 0;
    virtual Ipq7ProfilePtr GroupRemove(int mApid, int mGroupID) = 0;
    // mUnsec: the new password in plain text, as the service expects it; never logged.
    // Returns the text the service answers with (also logged as "Result von UpdateProfilePassword").
    virtual QString UpdatePassword(int mApid, const QString &mUnsec) = 0;
};

class ZT_WEBCLIENTS_EXPORT Tpq7Profile : public Ipq7Profile, public std::enable_shared_from_this<Tpq7Profile>
{
public:
    explicit Tpq7Profile(Ipq7ConnectionPtr mConnection);
    ~Tpq7Profile() override;
    Ipq7ProfilePtr Init(int mApid) override;
    Profile *Data() const override { return FData.get(); }
    std::shared_ptr<TkzImage> GetImage() override;
    std::shared_ptr<TkzImage> Image() { return GetImage(); }
    Ipq7ProfilePtr Save() override;
    IkzImagePtr PhotoDownload(int mProfileID) override;
    Ipq7ProfilePtr GroupAdd(int mApid, int mGroupID) override;
    Ipq7ProfilePtr GroupRemove(int mApid, int mGroupID) override;
    QString UpdatePassword(int mApid, const QString &mUnsec) override;

private:
    Ipq7ConnectionPtr FConnection;
    std::unique_ptr<Profile> FData;
    std::shared_ptr<TkzImage> FImage;
};

class ZT_WEBCLIENTS_EXPORT Ipq7UniversityStatistic
{
public:
    virtual ~Ipq7UniversityStatistic() = default;
    // True when the service answered with a record.
    virtual bool FindByID(int mApid) = 0;
    // Saves the held record; yields no record.
    virtual void Save() = 0;
    virtual ProfileUniversityStatistic *Data() const = 0;
};

class ZT_WEBCLIENTS_EXPORT Tpq7UniversityStatistic : public Ipq7UniversityStatistic
{
public:
    explicit Tpq7UniversityStatistic(Ipq7ConnectionPtr mConnection);
    ~Tpq7UniversityStatistic() override;
    bool FindByID(int mApid) override;
    void Save() override;
    ProfileUniversityStatistic *Data() const override { return FData.get(); }

private:
    Ipq7ConnectionPtr FConnection;
    std::unique_ptr<ProfileUniversityStatistic> FData;
};

// Loads person mApid when mApid >= 1.
ZT_WEBCLIENTS_EXPORT Ipq7ProfilePtr pq7Profile(const Ipq7ConnectionPtr &mConnection, int mApid);
// Fetches the statistic of mApid when mApid > 0.
ZT_WEBCLIENTS_EXPORT Ipq7UniversityStatisticPtr pq7UniversityStatistic(const Ipq7ConnectionPtr &mConnection,
                                                                       int mApid);

} // namespace kzweb::pq7
