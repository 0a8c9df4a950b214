#include "platform/MemoryReuse.h"

#include <malloc.h>

namespace platform {

void KeepFreedMemoryForReuse(size_t blockBytes, size_t keptBytes) {
    // Setting either also ends glibc's own adjustment of both, which would hand large blocks
    // back after every burst.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(blockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptBytes));
}

} // namespace platform
