// Addresses of a person over the campus web service. Ipq7ProfileAddress holds one
// ProfileAddress (fetch by id, new main postal or mobile address, save); Ipq7ProfileAddressList
// loads a person's addresses by example (type, group, correspondence) into a list it owns.
// Every call runs through the connection's DoThreaded; errors of the service raise, except
// DeleteByID, which logs them and returns whether it deleted. A save that the service does not
// answer with the saved address raises too.
//
//   auto lMain = kzweb::pq7::pq7MainIntf(false);
//   auto lFacade = lMain->Connect();
//   kzweb::pq7::Ipq7ProfileAddressPtr lAddr = lFacade->GetProfileAddress(11);  // fetched
//   if (lAddr->Data()) {
//       lAddr->Data()->setStatisticDistrictSignature("09162");
//       lAddr->Save();                       // the object then holds the service's record
//   }
//   auto lList = lMain->GetProfileAddressList(1001);
//   lList->LoadPostal(true);                 // clears, then loads
//   for (const auto &r : lList->List()) ...  // records stay owned by the list
//   kzweb::pq7::Ipq7ProfileAddressPtr lMobile = lList->FindMobileMain();  // nullptr unless one
//
// Only the fields that are set travel: an example carries exactly the fields set here.
#pragma once

#include "webclients/pq7/pq7connection.h"
#include "webclients/soaptypes/pq7people.h"
#include "webclients/webclientsexport.h"

#include <memory>
#include <vector>

namespace kzweb::pq7 {

enum Tpq7AddressType { atPostal, atEmail, atPhone, atFax, atMobile, atWeb, atXxx, atSkype, atAny };
enum Tpq7AddressGroup {
    agAny,
    agSemester,
    agHome,
    agPraxis,
    agForeign,
    agOld,
    agParents,
    agJob,
    agEmergency,
    agApplication,
    agDiplomSemester
};

class Ipq7ProfileAddress;
using Ipq7ProfileAddressPtr = std::shared_ptr<Ipq7ProfileAddress>;
class Ipq7ProfileAddressList;
using Ipq7ProfileAddressListPtr = std::shared_ptr<Ipq7ProfileAddressList>;

class ZT_WEBCLIENTS_EXPORT Ipq7ProfileAddress
{
public:
    virtual ~Ipq7ProfileAddress() = default;
    // The held record, nullptr when none.
    virtual ProfileAddress *Data() const = 0;
    // Holds mAddress; with mOwnObject the object takes it over and frees it.
    virtual Ipq7ProfileAddressPtr Init(ProfileAddress *mAddress, bool mOwnObject) = 0;
    // Saves the held record (raises without one); holds the service's version afterwards.
    // A save counts only when the service answers with the saved address (an id, the same
    // one when the record had one); otherwise it raises pq7AddressSaveUnconfirmedMessage()
    // and the held record stays. MobileMainNew and PostalMainNew save the same way.
    virtual Ipq7ProfileAddressPtr Save() = 0;
    virtual Ipq7ProfileAddressPtr FindByID(int mAddressID) = 0;
    virtual Ipq7ProfileAddressPtr MobileMainNew(int mApid, const QString &mMobileNumber) = 0;
    virtual Ipq7ProfileAddressPtr PostalMainNew(int mApid, const QString &mCity, const QString &mZip,
                                                const QString &mStreet, const QString &mAdditional,
                                                int mCountryID) = 0;
};

class ZT_WEBCLIENTS_EXPORT Tpq7ProfileAddress : public Ipq7ProfileAddress,
                                                public std::enable_shared_from_this<Tpq7ProfileAddress>
{
public:
    Tpq7ProfileAddress(Ipq7ConnectionPtr mConnection, int mAddressID);
    // Wraps mAddress without taking it over.
    Tpq7ProfileAddress(Ipq7ConnectionPtr mConnection, ProfileAddress *mAddress);
    ~Tpq7ProfileAddress() override;

    ProfileAddress *Data() const override { return FData; }
    Ipq7ProfileAddressPtr Init(ProfileAddress *mAddress, bool mOwnObject) override;
    Ipq7ProfileAddressPtr Save() override;
    Ipq7ProfileAddressPtr FindByID(int mAddressID) override;
    Ipq7ProfileAddressPtr MobileMainNew(int mApid, const QString &mMobileNumber) override;
    Ipq7ProfileAddressPtr PostalMainNew(int mApid, const QString &mCity, const QString &mZip, const QString &mStreet,
                                        const QString &mAdditional, int mCountryID) override;
    // Holds and owns mAddress from now on; an owned old record is freed after the swap.
    void AssignNewAndFreeOldObject(std::unique_ptr<ProfileAddress> mAddress);
    bool OwnsData() const { return FOwnObject; }

private:
    Ipq7ProfileAddressPtr Self() { return shared_from_this(); }
    // Saves mRecord and holds the answer.
    void SaveRecord(const ProfileAddress *mRecord);

    int FApid = 0;
    Ipq7ConnectionPtr FConnection;
    ProfileAddress *FData = nullptr;
    bool FOwnObject = false;
};

class ZT_WEBCLIENTS_EXPORT Ipq7ProfileAddressList
{
public:
    virtual ~Ipq7ProfileAddressList() = default;
    virtual int Count() const = 0;
    // Errors of the service are logged; the result says whether the address was deleted.
    virtual bool DeleteByID(int mAddressID) = 0;
    virtual bool DeleteByID(int mPid, int mAddressID) = 0;
    virtual Ipq7ProfileAddressListPtr FindByPID(int mPid) = 0;
    virtual Ipq7ProfileAddressPtr FindMobileMain() = 0;
    // Appends; an example without a positive profileId gets the list's person.
    virtual Ipq7ProfileAddressListPtr LoadAllOfExample(ProfileAddress *mAddr) = 0;
    virtual Ipq7ProfileAddressListPtr LoadAllOfGroup(Tpq7AddressGroup mGroupNr) = 0;
    // Appends.
    virtual Ipq7ProfileAddressListPtr LoadAllOfType(Tpq7AddressType mType, bool mCorrespondenceOnly) = 0;
    // These clear the list first.
    virtual Ipq7ProfileAddressListPtr LoadPostal(bool mCorrespondenceOnly) = 0;
    virtual Ipq7ProfileAddressListPtr LoadMobile(bool mCorrespondenceOnly) = 0;
    virtual Ipq7ProfileAddressListPtr LoadPhone(bool mCorrespondenceOnly) = 0;
    virtual Ipq7ProfileAddressListPtr LoadPhoneMobile(bool mCorrespondenceOnly) = 0;
    virtual Ipq7ProfileAddressListPtr LoadEmail(bool mCorrespondenceOnly) = 0;
    virtual Ipq7ProfileAddressListPtr LoadAllOfTypeGroup(Tpq7AddressType mType, Tpq7AddressGroup mGroup) = 0;
    virtual Ipq7ProfileAddressListPtr FilterCorrespondence() = 0;
    // Read the records; the list keeps owning them.
    virtual const std::vector<std::unique_ptr<ProfileAddress>> &List() const = 0;
    virtual bool ResultEmpty() const = 0;
    virtual bool ResultUnique() const = 0;
};

class ZT_WEBCLIENTS_EXPORT Tpq7ProfileAddressList : public Ipq7ProfileAddressList,
                                                    public std::enable_shared_from_this<Tpq7ProfileAddressList>
{
public:
    Tpq7ProfileAddressList(Ipq7ConnectionPtr mConnection, int mApid);
    ~Tpq7ProfileAddressList() override;

    int Count() const override { return int(FList.size()); }
    bool DeleteByID(int mAddressID) override { return DeleteByID(FApid, mAddressID); }
    bool DeleteByID(int mPid, int mAddressID) override;
    Ipq7ProfileAddressListPtr FindByPID(int mPid) override;
    Ipq7ProfileAddressPtr FindMobileMain() override;
    Ipq7ProfileAddressListPtr LoadAllOfExample(ProfileAddress *mAddr) override;
    Ipq7ProfileAddressListPtr LoadAllOfGroup(Tpq7AddressGroup mGroupNr) override;
    Ipq7ProfileAddressListPtr LoadAllOfType(Tpq7AddressType mType, bool mCorrespondenceOnly) override;
    Ipq7ProfileAddressListPtr LoadPostal(bool mCorrespondenceOnly) override;
    Ipq7ProfileAddressListPtr LoadMobile(bool mCorrespondenceOnly) override;
    Ipq7ProfileAddressListPtr LoadPhone(bool mCorrespondenceOnly) override;
    Ipq7ProfileAddressListPtr LoadPhoneMobile(bool mCorrespondenceOnly) override;
    Ipq7ProfileAddressListPtr LoadEmail(bool mCorrespondenceOnly) override;
    Ipq7ProfileAddressListPtr LoadAllOfTypeGroup(Tpq7AddressType mType, Tpq7AddressGroup mGroup) override;
    Ipq7ProfileAddressListPtr FilterCorrespondence() override;
    const std::vector<std::unique_ptr<ProfileAddress>> &List() const override { return FList; }
    bool ResultEmpty() const override { return FList.empty(); }
    bool ResultUnique() const override { return FList.size() == 1; }
    int Apid() const { return FApid; }

private:
    Ipq7ProfileAddressListPtr Self() { return shared_from_this(); }
    void Clear() { FList.clear(); }
    void Fetch(const ProfileAddress *mExample);

    Ipq7ConnectionPtr FConnection;
    std::vector<std::unique_ptr<ProfileAddress>> FList;
    int FApid = 0;
};

// "Der Pq7-Webservice hat das Speichern der Adresse nicht bestätigt."
ZT_WEBCLIENTS_EXPORT QString pq7AddressSaveUnconfirmedMessage();

ZT_WEBCLIENTS_EXPORT Ipq7ProfileAddressPtr pq7ProfileAddress(const Ipq7ConnectionPtr &mConnection, int mAddressID);
// Wraps mAddress; the caller keeps owning it.
ZT_WEBCLIENTS_EXPORT Ipq7ProfileAddressPtr pq7ProfileAddress(const Ipq7ConnectionPtr &mConnection,
                                                             ProfileAddress *mAddress);
ZT_WEBCLIENTS_EXPORT Ipq7ProfileAddressListPtr pq7ProfileAddressList(const Ipq7ConnectionPtr &mConnection, int mApid);

} // namespace kzweb::pq7
