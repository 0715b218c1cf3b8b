// The module of the scan fixture libraries, built from the descriptor each library passes.
#pragma once

namespace zentrive {
class IzentriveModule;
}

namespace zt::test {

zentrive::IzentriveModule *NewScanModule(int mID, const char *mName);

} // namespace zt::test
