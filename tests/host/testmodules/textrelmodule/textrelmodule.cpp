// Test module with a text relocation: a word in its code section holds the address of a value,
// written there by the dynamic loader. Its module id is that value; every start of the library
// is counted in ZT_TEXTREL_STARTS.
#include "fakemodule.h"

#include <cstdlib>

extern "C" {
__attribute__((used)) int ztTextTarget = 4721;
__attribute__((visibility("hidden"))) extern int *const ztTextSlot;
}

asm(".pushsection .text\n"
    ".p2align 3\n"
    ".hidden ztTextSlot\n"
    "ztTextSlot:\n"
    ".quad ztTextTarget\n"
    ".popsection\n");

namespace textrelmodule {

class TzentriveModuleMain : public zt::test::FakeModule
{
public:
    TzentriveModuleMain()
    {
        FInfo.FID = *ztTextSlot;
        FInfo.FFilename = QStringLiteral("textrelmodule");
    }
};

const bool gCounted = [] {
    const QByteArray lStarts = qgetenv("ZT_TEXTREL_STARTS");
    qputenv("ZT_TEXTREL_STARTS", QByteArray::number(lStarts.toInt() + 1));
    return true;
}();

} // namespace textrelmodule

ZENTRIVE_MODULE(textrelmodule::TzentriveModuleMain)
