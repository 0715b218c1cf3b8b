// Test module that needs the messaging library: its caption comes from a message content of it.
#include "fakemodule.h"

#include "messaging/email/kzmsgcontent.h"

namespace mailmodule {

class TzentriveModuleMain : public zt::test::FakeModule
{
public:
    TzentriveModuleMain()
    {
        FInfo.FID = 4722;
        FInfo.FFilename = QStringLiteral("mailmodule");
        FInfo.FCaption = kz::kzMsgContent()->Subject(QStringLiteral("Testpost"))->Subject();
    }
};

} // namespace mailmodule

ZENTRIVE_MODULE(mailmodule::TzentriveModuleMain)
