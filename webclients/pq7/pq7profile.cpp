/*
 * Implements the person clients. Each method wraps one port call of the connection in DoThreaded,
 * using a lambda that captures locals by reference; the result is read right after DoThreaded
 * returns. Fetched records are held in FData. Save in both classes raises with pq7NoRecordMessage
 * when nothing is held, and the factories fetch only for positive ids.
 */
#include "webclients/pq7/pq7profile.h"

#include "Common/base/kzexception.h"
#include "Common/log/kzlog.h"

#include <QBuffer>

namespace kzweb::pq7 {

// Raised by Save when no record is held, before any service call is made.
QString pq7NoRecordMessage()
{
    return QStringLiteral("Kein Datensatz zum Speichern vorhanden.");
}

QString pq7SaveRefusedMessage()
{
    return QStringLiteral("Der Pq7-Webservice hat das Speichern abgelehnt.");
}

// ---------------------------------------------------------------- profile

Tpq7Profile::Tpq7Profile(Ipq7ConnectionPtr mConnection) : FConnection(std::move(mConnection)) {}

Tpq7Profile::~Tpq7Profile() = default;

Ipq7ProfilePtr Tpq7Profile::Init(int mApid)
{
    // With mApid 0 or no connection nothing is fetched, and FData keeps whatever it held.
    if (mApid != 0 && FConnection) {
        std::unique_ptr<Profile> lData;
        // Fetched into a local and moved afterwards. A raise from the service therefore leaves the
        // held record as it was, while a null answer clears it.
        FConnection->DoThreaded([&] { lData = FConnection->ProfilePort()->fetchProfileById(qint64(mApid)); });
        FData = std::move(lData);
    }
    return shared_from_this();
}

std::shared_ptr<TkzImage> Tpq7Profile::GetImage()
{
    if (!FImage)
        FImage = TkzImage::Create();
    return FImage;
}

Ipq7ProfilePtr Tpq7Profile::Save()
{
    if (!FData)
        kz::kzRaise(pq7NoRecordMessage());
    FConnection->DoThreaded([&] { FConnection->ProfilePort()->saveProfile(FData.get()); });
    return shared_from_this();
}

IkzImagePtr Tpq7Profile::PhotoDownload(int mProfileID)
{
    // A new image is made on each call, separate from FImage. Id 0 returns it empty without a
    // service call, and so does an answer with no bytes.
    std::shared_ptr<TkzImage> lImage = TkzImage::Create();
    if (mProfileID == 0)
        return lImage;
    QByteArray lBytes;
    FConnection->DoThreaded([&] { lBytes = FConnection->ProfilePort()->fetchProfilePicture(qint64(mProfileID)); });
    kz::TkzLog::Send(QStringLiteral("lBytes"), QString::number(lBytes.size()));
    if (!lBytes.isEmpty()) {
        QBuffer lStream(&lBytes);
        lStream.open(QIODevice::ReadOnly);
        lImage->LoadFromStream(&lStream);
        // Load errors are only logged, so the caller still gets the image, possibly empty or
        // partly loaded.
        if (lImage->HasErrors())
            kz::TkzLog::SendException(QStringLiteral("PhotoDownload"),
                                      kz::EkzException(lImage->LastErrors().join(QLatin1Char('\n'))));
    }
    return lImage;
}

Ipq7ProfilePtr Tpq7Profile::GroupAdd(int mApid, int mGroupID)
{
    if (mApid > 0 && mGroupID > 0) {
        // lUser lives on the stack and is passed by address. This works because the port call has
        // finished by the time DoThreaded returns.
        AccessGroupUser lUser;
        lUser.setGroupId(mGroupID);
        lUser.setUserId(mApid);
        FConnection->DoThreaded([&] { FConnection->AccessGroupPort()->saveAccessGroupUser(&lUser); });
    }
    return shared_from_this();
}

Ipq7ProfilePtr Tpq7Profile::GroupRemove(int mApid, int mGroupID)
{
    if (mApid > 0 && mGroupID > 0) {
        AccessGroupUser lUser;
        lUser.setGroupId(mGroupID);
        lUser.setUserId(mApid);
        FConnection->DoThreaded([&] { FConnection->AccessGroupPort()->deleteAccessGroupUser(&lUser); });
    }
    return shared_from_this();
}

QString Tpq7Profile::UpdatePassword(int mApid, const QString &mUnsec)
{
    QString lResult;
    // There is no id check here, unlike GroupAdd. Only the answer text is logged, never mUnsec.
    FConnection->DoThreaded([&] { lResult = FConnection->ProfilePort()->updateProfilePassword(mApid, mUnsec); });
    kz::TkzLog::Send(QStringLiteral("Result von UpdateProfilePassword"), lResult);
    return lResult;
}

Ipq7ProfilePtr pq7Profile(const Ipq7ConnectionPtr &mConnection, int mApid)
{
    auto lProfile = std::make_shared<Tpq7Profile>(mConnection);
    // Ids below 1 give a profile with no record, so Data() is nullptr until Init is called with a
    // valid id.
    if (mApid >= 1)
        lProfile->Init(mApid);
    return lProfile;
}

// ---------------------------------------------------------------- university statistic

Tpq7UniversityStatistic::Tpq7UniversityStatistic(Ipq7ConnectionPtr mConnection) : FConnection(std::move(mConnection))
{
}

Tpq7UniversityStatistic::~Tpq7UniversityStatistic() = default;

bool Tpq7UniversityStatistic::FindByID(int mApid)
{
    // Same local-then-move order as Tpq7Profile::Init: a raise keeps the old record, while a null
    // answer clears it and the method returns False.
    std::unique_ptr<ProfileUniversityStatistic> lData;
    FConnection->DoThreaded(
        [&] { lData = FConnection->ProfileUniversityStatisticPort()->fetchProfileUniversityStatistic(mApid); });
    FData = std::move(lData);
    return FData != nullptr;
}

void Tpq7UniversityStatistic::Save()
{
    if (!FData)
        kz::kzRaise(pq7NoRecordMessage());
    bool lSaved = false;
    FConnection->DoThreaded(
        [&] { lSaved = FConnection->ProfileUniversityStatisticPort()->saveProfileUniversityStatistic(FData.get()); });
    // A false answer raises pq7SaveRefusedMessage. A raise from the call itself passes through
    // unchanged.
    if (!lSaved)
        kz::kzRaise(pq7SaveRefusedMessage());
}

Ipq7UniversityStatisticPtr pq7UniversityStatistic(const Ipq7ConnectionPtr &mConnection, int mApid)
{
    auto lStat = std::make_shared<Tpq7UniversityStatistic>(mConnection);
    if (mApid > 0)
        lStat->FindByID(mApid);
    return lStat;
}

} // namespace kzweb::pq7
