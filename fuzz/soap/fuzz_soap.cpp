// Feeds arbitrary bytes to the SOAP answer reader as the answer of an operation with a record,
// an array, an array of arrays, a text or bytes result. Whatever it reads must either raise
// a message or give records that write, read back and write again to the same XML.
#include "webclients/soap/pq7envelope.h"
#include "webclients/soaptypes/pq7types.h"
#include "webclients/soaptypes/pq7xml.h"

#include <cstdlib>

using namespace kzweb::pq7;

namespace {

void roundTrip(const TPq7Record &mRec)
{
    const QByteArray lXml = TPq7Xml::ToXml(mRec, QStringLiteral("r"));
    auto lBack = mRec.TypeInfo().Create();
    try {
        TPq7Xml::FromXml(lXml, *lBack);
    } catch (const kz::EkzException &) {
        std::abort();  // a record we wrote that we cannot read
    }
    if (TPq7Xml::ToXml(*lBack, QStringLiteral("r")) != lXml)
        std::abort();  // a write that changes the record
}

template <class R>
void readRecord(TPq7ResponseReader &mIn)
{
    if (auto lRec = mIn.Record<R>())
        roundTrip(*lRec);
}

template <class R>
void readArray(TPq7ResponseReader &mIn)
{
    for (const auto &lItem : mIn.Records<R>(QStringLiteral("items")))
        roundTrip(*lItem);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *mData, size_t mSize)
{
    if (mSize == 0)
        return 0;
    const int lMode = mData[0] % 8;
    const QByteArray lBytes(reinterpret_cast<const char *>(mData + 1), qsizetype(mSize - 1));
    try {
        TPq7ResponseReader lIn(lBytes, QStringLiteral("fuzz"));
        switch (lMode) {
        case 0: readRecord<ProfileAddress>(lIn); break;
        case 1: readArray<ProfileAddress>(lIn); break;
        case 2: readRecord<ProfileResult>(lIn); break;
        case 3: readRecord<Seminar>(lIn); break;
        case 4: lIn.RecordArrays<KeyValueData>(QStringLiteral("dataSourceFields")); break;
        case 5: lIn.Scalar(); break;
        case 6: lIn.Bytes(); break;
        default: readRecord<ProfileAuthenticationResult>(lIn); break;
        }
        lIn.Finish();
    } catch (const EPq7SoapFault &) {
        return 0;
    } catch (const kz::EkzException &e) {
        if (e.message().isEmpty())
            std::abort();
    }
    return 0;
}
