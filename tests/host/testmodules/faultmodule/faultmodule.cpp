// Test module: RefreshData writes through a null pointer.
#include "fakemodule.h"

namespace faultmodule {

class TzentriveModuleMain : public zt::test::FakeModule
{
public:
    TzentriveModuleMain()
    {
        FInfo.FID = 4720;
        FInfo.FFilename = QStringLiteral("faultmodule");
    }
    void RefreshData() override
    {
        // Read at run time: the compiler cannot see that it is null.
        volatile int *volatile lNowhere = nullptr;
        *lNowhere = 1;
    }
};

} // namespace faultmodule

ZENTRIVE_MODULE(faultmodule::TzentriveModuleMain)
