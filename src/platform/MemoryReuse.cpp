#include "platform/MemoryReuse.h"

#include <cstdint>
#include <malloc.h>
#include <sys/mman.h>

namespace platform {

void KeepFreedMemoryForReuse(size_t blockBytes, size_t keptBytes) {
    // Setting either also ends glibc's own adjustment of both, which would hand large blocks
    // back after every burst.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(blockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptBytes));
}

void ReturnFreedMemory() {
    malloc_trim(0);
}

void AdviseHugePages(void* block, size_t bytes) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
    if (begin < end)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace platform
