/*
 * Completes campus addresses with district and state codes taken from their postal code. The
 * constructor indexes the cached postal-code dataset into FKnown once. Run walks the address ids
 * and calls CompleteOne, which checks the stored zip and asks Lookup. Lookup answers from FKnown,
 * or else from one service request whose answer it appends to both the dataset and FKnown. A
 * TCompletionResult passed by reference collects the counts across these calls.
 */
#include "modules/campus/regionroll/core/completion.h"

#include "webclients/pq7/pq7main.h"
#include "webclients/rest/kzrestclient.h"

#include "Common/base/kzexception.h"
#include "Common/json/kzjsonnode.h"
#include "Common/log/kzlog.h"

#include <QDateTime>
#include <QRegularExpression>

namespace regionroll {

QString CheckedZip(const QString &mZip)
{
    // The pattern is anchored, so "12a" or "123456" fail; surrounding spaces are removed first, so
    // " 0123 " yields "0123".
    static const QRegularExpression cZip(QStringLiteral("^\\d{1,5}$"));
    const QString lZip = mZip.trimmed();
    return cZip.match(lZip).hasMatch() ? lZip : QString();
}

TAddressCompletion::TAddressCompletion(kz::IkzDatasetPtr mZipcodes, std::shared_ptr<kzweb::pq7::Tpq7Main> mPq7,
                                       std::function<std::shared_ptr<kzweb::IkzRestClient>()> mRestClient)
    : FZipcodes(std::move(mZipcodes)), FPq7(std::move(mPq7)), FRestClient(std::move(mRestClient))
{
    // One pass over the table instead of a search per row.
    if (!FZipcodes)
        return;
    FZipcodes->First();
    while (!FZipcodes->Eof()) {
        const QString lZip = FZipcodes->AsS(QStringLiteral("zipcode")).trimmed();
        // Keys are trimmed like CheckedZip's result; blank zips are dropped, and for a duplicated
        // zip the first row's codes win.
        if (!lZip.isEmpty() && !FKnown.contains(lZip))
            FKnown.insert(lZip, {FZipcodes->AsS(QStringLiteral("districtcode")), FZipcodes->AsS(QStringLiteral("landcode"))});
        FZipcodes->Next();
    }
}

bool TAddressCompletion::Lookup(const QString &mZip, const QString &mZipAsStored, TCodes &mCodes,
                                TCompletionResult &mResult)
{
    const auto lKnown = FKnown.constFind(mZip);
    if (lKnown != FKnown.constEnd()) {
        mCodes = *lKnown;
        return true;
    }
    // The client factory is called for each request, and Requests counts every attempt, including
    // ones whose answer is then rejected.
    std::shared_ptr<kzweb::IkzRestClient> lClient = FRestClient();
    ++mResult.Requests;
    lClient->Get(QStringLiteral("Localities?postalCode=%s&page=1&pageSize=10"), {mZip});
    if (!lClient->ResponseCodeOk())
        return false;
    const kz::TkzJsonNodePtr lObj = lClient->AsSO();
    // Only the first element of a non-empty array is used; a non-OK status, a non-array or an
    // empty array means the code is unknown.
    if (!lObj || !lObj->IsType(kz::jtArray) || lObj->Count() == 0)
        return false;
    const kz::TkzJsonNodePtr lFirst = lObj->At(0);
    if (!lFirst || !lFirst->IsType(kz::jtObject))
        return false;
    const auto text = [&](const char *mPath) {
        const kz::TkzJsonNodePtr lNode = lFirst->GetPath(QString::fromLatin1(mPath));
        // Missing, null, array or object values read as empty, so they fall into the both-keys
        // check below.
        return lNode && !lNode->IsContainer() && !lNode->IsType(kz::jtNull) ? lNode->AsString().trimmed() : QString();
    };
    const QString lLand = text("federalState.key");
    const QString lDistrict = text("district.key");
    const QString lCity = text("municipality.name");
    // Without both keys the answer names no locality: nothing is written, nothing kept.
    if (lLand.isEmpty() || lDistrict.isEmpty())
        return false;
    mCodes = {lDistrict, lLand};
    if (FZipcodes) {
        // The id is the postal code as a number, so a stored "0123" becomes id 123, while the
        // zipcode column keeps the address's untrimmed text.
        FZipcodes->Append()
            ->SetI(QStringLiteral("id"), mZip.toLongLong())
            ->SetDT(QStringLiteral("stamp"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            ->SetS(QStringLiteral("city"), lCity)
            ->SetS(QStringLiteral("zipcode"), mZipAsStored)
            ->SetS(QStringLiteral("districtcode"), lDistrict)
            ->SetS(QStringLiteral("landcode"), lLand)
            ->Post();
    }
    // Caching here means later addresses with the same postal code in this run make no further
    // request.
    FKnown.insert(mZip, mCodes);
    return true;
}

void TAddressCompletion::CompleteOne(int mAddressId, TCompletionResult &mResult)
{
    kzweb::pq7::Ipq7ProfileAddressPtr lAddress = FPq7->GetProfileAddress(mAddressId);
    // A missing address, a bad zip or an unknown postal code skips the row silently; only Done
    // counts it.
    if (!lAddress || !lAddress->Data())
        return;
    const QString lStored = lAddress->Data()->zip();
    const QString lZip = CheckedZip(lStored);
    if (lZip.isEmpty())
        return;
    TCodes lCodes;
    if (!Lookup(lZip, lStored, lCodes, mResult))
        return;
    lAddress->Data()->setStatisticDistrictSignature(lCodes.District);
    lAddress->Data()->setStatisticStateSignature(lCodes.Land);
    // Saved is counted only after Save returns; if Save throws, Run records the error and stops.
    lAddress->Save();
    ++mResult.Saved;
}

TCompletionResult TAddressCompletion::Run(const QList<int> &mAddressIds, const TCompletionHooks &mHooks)
{
    TCompletionResult r;
    for (const int lId : mAddressIds) {
        if (mHooks.ProcessEvents)
            mHooks.ProcessEvents();
        if (mHooks.Stopped && mHooks.Stopped()) {
            r.Stopped = true;
            break;
        }
        // Done counts rows as they are reached, before their work, so it includes skipped rows and
        // the row that failed; a stop request is seen before the row is counted.
        ++r.Done;
        if (mHooks.Progress)
            mHooks.Progress(r.Done);
        try {
            CompleteOne(lId, r);
        } catch (const std::exception &e) {
            kz::TkzLog::SendException(QStringLiteral("CompleteAddress"), e);
            // The break keeps every save made before this row and leaves the remaining ids
            // untouched.
            r.Error = QStringLiteral("Fehler bei Adresse %1: %2").arg(lId).arg(QString::fromUtf8(e.what()));
            break;
        }
    }
    return r;
}

} // namespace regionroll
