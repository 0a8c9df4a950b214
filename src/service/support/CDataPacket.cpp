#include "service/support/CDataPacket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace norlib {

void CDataPacket::Reserve(int64_t n) {
    const int64_t capacity = (n + 256) & ~int64_t{255};
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer)
        std::abort();
    const int64_t written = std::min<int64_t>(dataEnd - mem, capacity);
    if (written > 0)
        std::memcpy(buffer, mem, static_cast<size_t>(written));
    pos = buffer + std::min<int64_t>(pos - mem, capacity);
    dataEnd = buffer + written;
    std::free(mem);
    mem = buffer;
    memEnd = buffer + capacity;
}

void CDataPacket::MakeRoom(int64_t n) {
    if (memEnd - pos < n)
        Reserve(Size() + n);
}

void CDataPacket::WriteBytes(const void* data, int64_t n) {
    if (n <= 0)
        return;
    if (memEnd - pos < n)
        Reserve(Capacity() + n);
    std::memcpy(pos, data, static_cast<size_t>(n));
    pos += n;
    if (dataEnd < pos)
        dataEnd = pos;
}

void CDataPacket::WriteU8(uint8_t value) {
    WriteBytes(&value, 1);
}

void CDataPacket::WriteU32(uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    WriteBytes(bytes, 4);
}

void CDataPacket::WriteString(const char* text, int64_t length) {
    if (length == -1)
        length = text ? static_cast<int64_t>(std::strlen(text)) : 0;
    const uint16_t field = static_cast<uint16_t>(length & 0xFFFF);
    const unsigned char header[2] = {static_cast<unsigned char>(field),
                                     static_cast<unsigned char>(field >> 8)};
    WriteBytes(header, 2);
    if (text)
        WriteBytes(text, length);
    WriteU8(0);
}

void CDataPacket::Release() {
    ClearTail();
    std::free(mem);
    mem = memEnd = pos = dataEnd = nullptr;
}

void CDataPacket::SetTail(std::shared_ptr<const void> owner, const char* data, int64_t size) {
    ClearTail();
    tailOwner = std::move(owner);
    tailData = data;
    tailRemaining = size;
}

void CDataPacket::SetFileTail(platform::FileHandle file, int64_t offset, int64_t size) {
    ClearTail();
    tailFile = std::move(file);
    tailOffset = offset;
    tailRemaining = size;
}

void CDataPacket::ClearTail() {
    tailOwner.reset();
    tailData = nullptr;
    tailFile = platform::FileHandle();
    tailOffset = 0;
    tailRemaining = 0;
}

} // namespace norlib
