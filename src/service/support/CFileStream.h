#pragma once
// Stream over a file it opens and owns. The handle is -1 when opening failed.

#include "service/support/CHandleStream.h"

#include <cstdint>

namespace norlib::stream {

enum : uint32_t {
    StreamRead = 0x0001,
    StreamWrite = 0x0002,
    StreamShareRead = 0x0100,
    StreamShareWrite = 0x0200,
    StreamShareDelete = 0x0400,
    StreamCreate = 0x1000,
};

class CFileStream : public CHandleStream {
public:
    // Without StreamCreate the file must exist; StreamCreate creates or truncates it for reading
    // and writing. Linux has no share modes, so the share flags only add their access.
    CFileStream(const char* path, uint32_t flags);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    bool IsOpen() const { return handle_ != -1; }
    const char* Path() const { return path_; }

private:
    char* path_ = nullptr;
};

} // namespace norlib::stream
