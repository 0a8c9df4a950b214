#include "service/support/CFileStream.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace norlib::stream {
namespace {

int OpenFlags(uint32_t flags) {
    if (flags & StreamCreate)
        return O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
    const bool read = flags & (StreamRead | StreamShareRead);
    const bool write = flags & (StreamWrite | StreamShareWrite);
    const int access = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    return access | O_CLOEXEC;
}

} // namespace

CFileStream::CFileStream(const char* path, uint32_t flags) : CHandleStream(-1) {
    if (!path)
        return;
    path_ = strdup(path);
    handle_ = open(path, OpenFlags(flags), 0644);
}

CFileStream::~CFileStream() {
    if (handle_ != -1)
        close(handle_);
    std::free(path_);
}

} // namespace norlib::stream
