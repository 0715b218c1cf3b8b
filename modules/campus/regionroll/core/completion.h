// The completion run: for each address id, the postal code of the campus address is looked up
// in the cached postal-code table, else once at the postal-code service (the answer is added
// to the table); the district and state codes are written into the address, which is saved
// through the campus web service. The run stops at the first error, keeping earlier saves.
#pragma once

#include "Common/data/kzdataset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace kzweb {
class IkzRestClient;
namespace pq7 {
class Tpq7Main;
}
} // namespace kzweb

namespace regionroll {

// A postal code as the run accepts it: 1 to 5 digits after trimming; empty otherwise.
QString CheckedZip(const QString &mZip);

struct TCompletionHooks
{
    std::function<void()> ProcessEvents; // before each row
    std::function<bool()> Stopped;       // true: skip the remaining rows
    std::function<void(int mDone)> Progress;
};

struct TCompletionResult
{
    int Done = 0;      // rows reached
    int Saved = 0;     // addresses saved
    int Requests = 0;  // requests to the postal-code service
    bool Stopped = false;
    QString Error;     // why the run ended early (German), empty when it did not
};

class TAddressCompletion
{
public:
    // mZipcodes: the cached dataset of the postal-code table (rows are appended to it).
    TAddressCompletion(kz::IkzDatasetPtr mZipcodes, std::shared_ptr<kzweb::pq7::Tpq7Main> mPq7,
                       std::function<std::shared_ptr<kzweb::IkzRestClient>()> mRestClient);
    TCompletionResult Run(const QList<int> &mAddressIds, const TCompletionHooks &mHooks);

private:
    struct TCodes
    {
        QString District;
        QString Land;
    };
    // Codes for a checked postal code: from the table, else from the service (added to the
    // table); false when neither knows it.
    bool Lookup(const QString &mZip, const QString &mZipAsStored, TCodes &mCodes, TCompletionResult &mResult);
    void CompleteOne(int mAddressId, TCompletionResult &mResult);

    kz::IkzDatasetPtr FZipcodes;
    std::shared_ptr<kzweb::pq7::Tpq7Main> FPq7;
    std::function<std::shared_ptr<kzweb::IkzRestClient>()> FRestClient;
    QHash<QString, TCodes> FKnown;
};

} // namespace regionroll
