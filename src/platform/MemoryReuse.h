#pragma once
// How the process's allocator treats large blocks that are freed.

#include <cstddef>

namespace platform {

// Keeps freed blocks of up to `blockBytes` in the heap, and up to `keptBytes` of free heap in
// all, for the next allocations instead of handing them back to the system at once. A page
// handed back costs a page fault when it is used again, which is slower than copying the page
// itself; the resource service frees and allocates resources of megabytes many times a second.
void KeepFreedMemoryForReuse(size_t blockBytes, size_t keptBytes);

// Hands the free memory of every allocator arena back to the system, after many large blocks
// were freed at once.
void ReturnFreedMemory();

// Asks the system to back the untouched block with huge pages where it can: one page fault then
// fills 2 MiB instead of 4 KiB. Only the whole huge pages inside the block are affected.
void AdviseHugePages(void* block, size_t bytes);

} // namespace platform
