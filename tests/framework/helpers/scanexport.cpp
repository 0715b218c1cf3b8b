// A scan fixture library: one module whose descriptor comes from compile definitions.
#include "scanmodule.h"

#ifdef ZT_SCAN_WITH_EXPORT
extern "C" __attribute__((visibility("default"))) zentrive::IzentriveModule *CreateZentriveModule()
{
    return zt::test::NewScanModule(ZT_SCAN_ID, ZT_SCAN_NAME);
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 1; }
#endif
