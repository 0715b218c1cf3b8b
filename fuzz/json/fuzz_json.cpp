// Feeds arbitrary bytes to the JSON parser; whatever parses must render to JSON that
// parses back to the same tree, escaped or not, compact or indented, as UTF-16 or UTF-8.
#include "Common/base/kzexception.h"
#include "Common/json/kzjsonnode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *mData, size_t mSize)
{
    const QByteArray lBytes(reinterpret_cast<const char *>(mData), qsizetype(mSize));
    kz::TkzJsonNodePtr lNode;
    try {
        lNode = kz::TkzJsonNode::Parse(lBytes, mSize % 2 == 0);
    } catch (const kz::EkzException &e) {
        if (e.message().isEmpty())
            std::abort();
        return 0;
    }
    const QString lCompact = lNode->AsJson(false);
    // The UTF-8 printer writes the same text as the UTF-16 one.
    if (lNode->AsJsonUtf8(false) != lCompact.toUtf8() || lNode->AsJsonUtf8(true) != lNode->AsJson(true).toUtf8())
        std::abort();
    if (lNode->AsFormattedJsonUtf8(QStringLiteral("  "), mSize % 3 == 0) !=
        lNode->AsFormattedJson(QStringLiteral("  "), mSize % 3 == 0).toUtf8())
        std::abort();
    for (const QString &lText : {lCompact, lNode->AsJson(true), lNode->AsIndentedJson(2, false),
                                 lNode->AsFormattedJson(QStringLiteral("\t"), true)}) {
        kz::TkzJsonNodePtr lBack;
        try {
            lBack = kz::TkzJsonNode::Parse(lText, true);
        } catch (const kz::EkzException &) {
            std::abort(); // a rendering that does not parse
        }
        if (lBack->AsJson(false) != lCompact)
            std::abort(); // a rendering that changes the document
    }
    if (lNode->Clone()->AsJson(false) != lCompact)
        std::abort();
    return 0;
}
