#pragma once
// Stream over a file descriptor it does not own.

#include "service/support/CBaseStream.h"

namespace norlib::stream {

class CHandleStream : public CBaseStream {
public:
    explicit CHandleStream(int handle) : handle_(handle) {}

    // A regular file's length in one system call instead of three seeks; other descriptors
    // measure by seeking.
    int64_t Size() override;
    bool SetSize(int64_t size) override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;

    int Handle() const { return handle_; }

protected:
    int handle_;
};

} // namespace norlib::stream
