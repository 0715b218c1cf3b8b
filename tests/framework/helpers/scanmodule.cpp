// A scan fixture library: one module whose descriptor comes from compile definitions.
#include "fakemodule.h"

#ifdef ZT_SCAN_WITH_EXPORT
extern "C" __attribute__((visibility("default"))) zentrive::IzentriveModule *CreateZentriveModule()
{
    auto *m = new zt::test::FakeModule();
    m->FInfo.FID = ZT_SCAN_ID;
    m->FInfo.FCategoryID = 7;
    m->FInfo.FFilename = QStringLiteral(ZT_SCAN_NAME);
    m->FInfo.FCaption = QStringLiteral("Scan ") + QStringLiteral(ZT_SCAN_NAME);
    return m;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
#endif
