// Big datasets and JSON documents fill hundreds of megabytes of fresh heap. Where the kernel
// hands out transparent huge pages only on request, every 4 KiB of it costs a page fault;
// glibc's huge-page heap (tunable glibc.malloc.hugetlb=1) asks for them.
#pragma once

#include "Common/commonexport.h"

namespace kz {

// Called first thing in main(), before any thread starts: when huge pages are given on request
// and GLIBC_TUNABLES is not set, the process starts itself again with the huge-page heap.
// An environment that sets GLIBC_TUNABLES is left as it is, and so is a failed restart.
ZT_COMMON_EXPORT void kzUseHugePageHeap(char **argv);

} // namespace kz
