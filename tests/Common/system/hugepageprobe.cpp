// Prints GLIBC_TUNABLES as this process sees it after kzUseHugePageHeap, and its arguments.
#include "Common/system/kzhugepages.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    kz::kzUseHugePageHeap(argv);
    const char *lTunables = std::getenv("GLIBC_TUNABLES");
    std::printf("%s", lTunables ? lTunables : "-");
    for (int i = 1; i < argc; ++i)
        std::printf("|%s", argv[i]);
    std::printf("\n");
    return 0;
}
