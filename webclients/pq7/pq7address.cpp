/*
 * Wraps the web service's profile addresses. One class holds a single address record, either owned
 * or borrowed, and loads it by id or saves it. The list class collects records through queries by
 * example. Service calls run through the connection's DoThreaded, using its address port. A save
 * counts only when the answer carries a positive id, and the sent record's own id when it had one;
 * otherwise it raises and the held record stays. The list's Load methods clear first and then
 * append, so LoadPhoneMobile yields mobiles followed by phones.
 */
#include "webclients/pq7/pq7address.h"

#include "webclients/pq7/pq7profile.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

namespace kzweb::pq7 {

// ---------------------------------------------------------------- one address

Tpq7ProfileAddress::Tpq7ProfileAddress(Ipq7ConnectionPtr mConnection, int mAddressID)
    : FConnection(std::move(mConnection))
{
    if (mAddressID > 0) {
        std::unique_ptr<ProfileAddress> lData;
        // Only a positive id is fetched; whatever comes back, even nothing, becomes the owned
        // record.
        FConnection->DoThreaded([&] { lData = FConnection->ProfileAddressPort()->fetchProfileAddressById(mAddressID); });
        AssignNewAndFreeOldObject(std::move(lData));
    }
}

Tpq7ProfileAddress::Tpq7ProfileAddress(Ipq7ConnectionPtr mConnection, ProfileAddress *mAddress)
    : Tpq7ProfileAddress(std::move(mConnection), 0)
{
    // Delegating with id 0 skips the fetch; the given record is then borrowed, so the destructor
    // leaves it alone.
    FData = mAddress;
    FOwnObject = false;
}

Tpq7ProfileAddress::~Tpq7ProfileAddress()
{
    if (FOwnObject)
        delete FData;
}

Ipq7ProfileAddressPtr Tpq7ProfileAddress::Init(ProfileAddress *mAddress, bool mOwnObject)
{
    // Passing the record already held only changes the ownership flag; a different record frees
    // the old one if it was owned.
    if (mAddress != FData) {
        if (FOwnObject)
            delete FData;
        FData = mAddress;
    }
    FOwnObject = mOwnObject;
    return Self();
}

void Tpq7ProfileAddress::AssignNewAndFreeOldObject(std::unique_ptr<ProfileAddress> mAddress)
{
    // The old record is freed only if owned, and only after the new pointer is in place and
    // differs from it, so handing back the held record never deletes it.
    ProfileAddress *lOld = FOwnObject ? FData : nullptr;
    FData = mAddress.release();
    FOwnObject = true;
    if (lOld != FData)
        delete lOld;
}

QString pq7AddressSaveUnconfirmedMessage()
{
    return QStringLiteral("Der Pq7-Webservice hat das Speichern der Adresse nicht bestätigt.");
}

namespace {

// The answer confirms the save: a record with a positive id, the sent record's own when it had one.
bool SaveConfirmed(const ProfileAddress &mSent, const ProfileAddress *mAnswer)
{
    // Example: a sent record without an id, or with id 0, is confirmed by any answer with id > 0;
    // a sent id 12 needs an answer with id 12.
    if (!mAnswer || !mAnswer->isIdSpecified() || mAnswer->id() <= 0)
        return false;
    return !(mSent.isIdSpecified() && mSent.id() > 0) || mAnswer->id() == mSent.id();
}

} // namespace

void Tpq7ProfileAddress::SaveRecord(const ProfileAddress *mRecord)
{
    std::unique_ptr<ProfileAddress> lSaved;
    // mRecord may be FData itself; it stays valid through the call because FData is replaced only
    // after confirmation.
    FConnection->DoThreaded([&] { lSaved = FConnection->ProfileAddressPort()->saveProfileAddress(mRecord); });
    // No answer, or one without the saved address: the held record stays.
    if (!SaveConfirmed(*mRecord, lSaved.get()))
        kz::kzRaise(pq7AddressSaveUnconfirmedMessage());
    AssignNewAndFreeOldObject(std::move(lSaved));
}

Ipq7ProfileAddressPtr Tpq7ProfileAddress::Save()
{
    if (!FData)
        kz::kzRaise(pq7NoRecordMessage());
    SaveRecord(FData);
    return Self();
}

Ipq7ProfileAddressPtr Tpq7ProfileAddress::FindByID(int mAddressID)
{
    std::unique_ptr<ProfileAddress> lData;
    // The result replaces the held record unconditionally; when nothing is found FData becomes
    // null.
    FConnection->DoThreaded([&] { lData = FConnection->ProfileAddressPort()->fetchProfileAddressById(mAddressID); });
    AssignNewAndFreeOldObject(std::move(lData));
    return Self();
}

Ipq7ProfileAddressPtr Tpq7ProfileAddress::MobileMainNew(int mApid, const QString &mMobileNumber)
{
    auto lNew = std::make_unique<ProfileAddress>();
    lNew->setProfileId(mApid);
    lNew->setMobile(mMobileNumber);
    lNew->setType_(atMobile);
    lNew->setGroupId(agAny);
    lNew->setCorrespondence(true);
    lNew->setActive(true);
    // The new record is owned before saving, so an unconfirmed save raises with the unsaved record
    // still held.
    AssignNewAndFreeOldObject(std::move(lNew));
    SaveRecord(FData);
    return Self();
}

Ipq7ProfileAddressPtr Tpq7ProfileAddress::PostalMainNew(int mApid, const QString &mCity, const QString &mZip,
                                                        const QString &mStreet, const QString &mAdditional,
                                                        int mCountryID)
{
    auto lNew = std::make_unique<ProfileAddress>();
    lNew->setProfileId(mApid);
    lNew->setCity(mCity);
    lNew->setZip(mZip);
    lNew->setStreet(mStreet);
    lNew->setAdditionalLine1(mAdditional);
    lNew->setCountryId(mCountryID);
    lNew->setType_(atPostal);
    lNew->setGroupId(agAny);
    lNew->setCorrespondence(true);
    lNew->setActive(true);
    AssignNewAndFreeOldObject(std::move(lNew));
    SaveRecord(FData);
    return Self();
}

Ipq7ProfileAddressPtr pq7ProfileAddress(const Ipq7ConnectionPtr &mConnection, int mAddressID)
{
    return std::make_shared<Tpq7ProfileAddress>(mConnection, mAddressID);
}

Ipq7ProfileAddressPtr pq7ProfileAddress(const Ipq7ConnectionPtr &mConnection, ProfileAddress *mAddress)
{
    return std::make_shared<Tpq7ProfileAddress>(mConnection, mAddress);
}

// ---------------------------------------------------------------- address list

Tpq7ProfileAddressList::Tpq7ProfileAddressList(Ipq7ConnectionPtr mConnection, int mApid)
    : FConnection(std::move(mConnection)), FApid(mApid)
{
}

Tpq7ProfileAddressList::~Tpq7ProfileAddressList() = default;

void Tpq7ProfileAddressList::Fetch(const ProfileAddress *mExample)
{
    TPq7Array<ProfileAddress> lFound;
    FConnection->DoThreaded([&] { lFound = FConnection->ProfileAddressPort()->fetchProfileAddressByExample(mExample); });
    // Null entries are skipped, and results are appended to the list rather than replacing it.
    for (auto &r : lFound)
        if (r)
            FList.push_back(std::move(r));
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadAllOfExample(ProfileAddress *mAddr)
{
    if (!mAddr)
        return Self();
    // An example without a positive profile id is bound to this list's profile; this changes the
    // caller's record.
    if (mAddr->profileId() <= 0)
        mAddr->setProfileId(FApid);
    Fetch(mAddr);
    return Self();
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadAllOfType(Tpq7AddressType mType, bool mCorrespondenceOnly)
{
    ProfileAddress lExample;
    lExample.setProfileId(FApid);
    lExample.setType_(mType);
    if (mCorrespondenceOnly)
        lExample.setCorrespondence(true);
    return LoadAllOfExample(&lExample);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadPostal(bool mCorrespondenceOnly)
{
    Clear();
    return LoadAllOfType(atPostal, mCorrespondenceOnly);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadMobile(bool mCorrespondenceOnly)
{
    Clear();
    return LoadAllOfType(atMobile, mCorrespondenceOnly);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadPhone(bool mCorrespondenceOnly)
{
    Clear();
    return LoadAllOfType(atPhone, mCorrespondenceOnly);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadEmail(bool mCorrespondenceOnly)
{
    Clear();
    return LoadAllOfType(atEmail, mCorrespondenceOnly);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadPhoneMobile(bool mCorrespondenceOnly)
{
    Clear();
    LoadAllOfType(atMobile, mCorrespondenceOnly);
    // The two queries append one after the other, so mobiles come before phones.
    return LoadAllOfType(atPhone, mCorrespondenceOnly);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadAllOfGroup(Tpq7AddressGroup mGroupNr)
{
    Clear();
    ProfileAddress lExample;
    lExample.setProfileId(FApid);
    lExample.setGroupId(mGroupNr);
    return LoadAllOfExample(&lExample);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::LoadAllOfTypeGroup(Tpq7AddressType mType, Tpq7AddressGroup mGroup)
{
    Clear();
    ProfileAddress lExample;
    lExample.setProfileId(FApid);
    lExample.setGroupId(mGroup);
    lExample.setType_(mType);
    return LoadAllOfExample(&lExample);
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::FindByPID(int mPid)
{
    Clear();
    ProfileAddress lExample;
    lExample.setProfileId(mPid);
    // Searches by the given profile id without using or changing FApid.
    Fetch(&lExample);
    return Self();
}

Ipq7ProfileAddressListPtr Tpq7ProfileAddressList::FilterCorrespondence()
{
    // Walking backwards keeps the indices still to be checked valid after an erase.
    for (size_t i = FList.size(); i-- > 0;)
        if (!FList[i]->correspondence())
            FList.erase(FList.begin() + std::ptrdiff_t(i));
    return Self();
}

Ipq7ProfileAddressPtr Tpq7ProfileAddressList::FindMobileMain()
{
    LoadMobile(true);
    // Only exactly one correspondence mobile counts; none or several give an empty pointer. The
    // match is fetched again by id into a new object that owns its record.
    if (FList.size() != 1)
        return {};
    return pq7ProfileAddress(FConnection, FList.front()->id());
}

bool Tpq7ProfileAddressList::DeleteByID(int mPid, int mAddressID)
{
    ProfileAddress lRecord;
    lRecord.setId(mAddressID);
    lRecord.setProfileId(mPid);
    try {
        // Service failures that derive from std::exception are logged and reported as false
        // instead of raised.
        FConnection->DoThreaded([&] { FConnection->ProfileAddressPort()->deleteProfileAddress(&lRecord); });
        return true;
    } catch (const std::exception &e) {
        kz::TkzLog::SendException(QStringLiteral("DeleteByID %1").arg(mAddressID), e);
        return false;
    }
}

Ipq7ProfileAddressListPtr pq7ProfileAddressList(const Ipq7ConnectionPtr &mConnection, int mApid)
{
    return std::make_shared<Tpq7ProfileAddressList>(mConnection, mApid);
}

} // namespace kzweb::pq7
