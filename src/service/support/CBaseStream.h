#pragma once
// Stream interface: 64-bit positions, -1 for failure.

#include <cstdint>

namespace norlib::stream {

enum SeekOrigin { SeekBegin = 0, SeekCurrent = 1, SeekEnd = 2 };

class CBaseStream {
public:
    virtual ~CBaseStream() = default;
    virtual int64_t Size();
    virtual bool SetSize(int64_t) { return false; }
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Copies count bytes from the source's position; 0 copies the whole source from its start.
    // The source's position is restored afterwards.
    virtual int64_t CopyFrom(CBaseStream& source, int64_t count);
};

} // namespace norlib::stream
