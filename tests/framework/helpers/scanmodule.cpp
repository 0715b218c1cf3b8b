// The scan fixture libraries' module object: compiled once, linked into each library.
#include "scanmodule.h"

#include "fakemodule.h"

namespace zt::test {

zentrive::IzentriveModule *NewScanModule(int mID, const char *mName)
{
    auto *m = new FakeModule();
    m->FInfo.FID = mID;
    m->FInfo.FCategoryID = 7;
    m->FInfo.FFilename = QString::fromUtf8(mName);
    m->FInfo.FCaption = QStringLiteral("Scan ") + m->FInfo.FFilename;
    return m;
}

} // namespace zt::test
