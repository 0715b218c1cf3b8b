#include "Common/system/kzhugepages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace kz {

namespace {

// True when the kernel's setting is "madvise": "always" needs no request, "never" ignores it.
bool hugePagesOnRequest()
{
    std::FILE *f = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!f)
        return false;
    char lLine[128] = {};
    const bool lRead = std::fgets(lLine, sizeof lLine, f) != nullptr;
    std::fclose(f);
    return lRead && std::strstr(lLine, "[madvise]") != nullptr;
}

} // namespace

void kzUseHugePageHeap(char **argv)
{
    if (!argv || !argv[0] || std::getenv("GLIBC_TUNABLES") || !hugePagesOnRequest())
        return;
    if (::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    ::unsetenv("GLIBC_TUNABLES"); // the restart failed: go on as before
}

} // namespace kz
