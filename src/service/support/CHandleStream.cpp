#include "service/support/CHandleStream.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace norlib::stream {
namespace {

// Counts travel as their low 32 bits, as the stream interface has always done.
size_t Low32(int64_t count) {
    return static_cast<uint32_t>(count);
}

} // namespace

int64_t CHandleStream::Size() {
    struct stat status {};
    if (fstat(handle_, &status) == 0 && S_ISREG(status.st_mode))
        return status.st_size;
    return CBaseStream::Size();
}

bool CHandleStream::SetSize(int64_t size) {
    return Seek(size, SeekBegin) == size && ftruncate(handle_, size) == 0;
}

int64_t CHandleStream::Seek(int64_t offset, int origin) {
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return -1;
    return lseek(handle_, offset, kWhence[origin]);
}

int64_t CHandleStream::Read(void* buffer, int64_t count) {
    const size_t wanted = Low32(count);
    size_t done = 0;
    while (done < wanted) {
        const ssize_t got = read(handle_, static_cast<char*>(buffer) + done, wanted - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return done > 0 ? static_cast<int64_t>(done) : -1;
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

int64_t CHandleStream::Write(const void* buffer, int64_t count) {
    const size_t wanted = Low32(count);
    size_t done = 0;
    while (done < wanted) {
        const ssize_t put = write(handle_, static_cast<const char*>(buffer) + done, wanted - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return done > 0 ? static_cast<int64_t>(done) : -1;
        done += static_cast<size_t>(put);
    }
    return static_cast<int64_t>(done);
}

} // namespace norlib::stream
