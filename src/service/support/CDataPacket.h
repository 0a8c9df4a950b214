#pragma once
// Byte buffer of one outgoing packet; its record lives in a block of its pool.

#include "platform/ConfinedFolder.h"

#include <cstdint>
#include <memory>

namespace norlib {

class CSendPacketPool;

struct CDataPacket {
    char* mem = nullptr;     // start of the heap buffer
    char* memEnd = nullptr;  // end of the buffer
    char* pos = nullptr;     // write position; once queued, the send position
    char* dataEnd = nullptr; // end of the written data
    CSendPacketPool* pool = nullptr;

    // Bytes sent after the packet's own without being copied into it: from memory that
    // tailOwner keeps alive until the packet is done, or from tailFile at tailOffset, a file held
    // open until then.
    std::shared_ptr<const void> tailOwner;
    const char* tailData = nullptr;
    platform::FileHandle tailFile;
    int64_t tailOffset = 0;
    int64_t tailRemaining = 0;

    // Grows (or shrinks) the buffer to the next multiple of 256 above n, keeping the written data.
    void Reserve(int64_t n);
    // Makes room for n more bytes at pos, growing to exactly the written data plus n when short
    // (writing grows by the whole capacity, twice the memory for one large body).
    void MakeRoom(int64_t n);
    void Reset() { pos = dataEnd = mem; }
    void WriteU8(uint8_t value);
    void WriteU32(uint32_t value);
    void WriteBytes(const void* data, int64_t n);
    // A 16-bit length (the byte length modulo 65536, -1 meaning strlen), the bytes, a zero byte.
    void WriteString(const char* text, int64_t length = -1);
    // Frees the buffer; all four pointers become null.
    void Release();
    void SetTail(std::shared_ptr<const void> owner, const char* data, int64_t size);
    // The tail is size bytes of file from offset; the packet owns the descriptor from now on.
    void SetFileTail(platform::FileHandle file, int64_t offset, int64_t size);
    // Frees the tail (closing its file).
    void ClearTail();
    bool HasPending() const { return dataEnd > pos || tailRemaining > 0; }
    bool HasFileTail() const { return tailFile.IsOpen(); }

    int64_t Capacity() const { return memEnd - mem; }
    int64_t Size() const { return dataEnd - mem; }
};

} // namespace norlib
