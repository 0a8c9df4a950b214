#include "platform/MappedFile.h"

#include "platform/UserFolders.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

MappedFile::~MappedFile() {
    Close();
}

MappedFile::Status MappedFile::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::OpenFailed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::OpenFailed;
    }
    if (info.st_size <= 0) {
        ::close(fd);
        return Status::MapFailed;
    }
    auto size = static_cast<std::size_t>(info.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping keeps its own reference to the file.
    ::close(fd);
    if (view == MAP_FAILED)
        return Status::MapFailed;
    data_ = static_cast<const std::uint8_t*>(view);
    size_ = size;
    return Status::Ok;
}

void MappedFile::Close() {
    if (data_)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

std::string OwnExecutablePath() {
    // Run from a bundle, the package follows the bundle, not the unpacked launcher.
    const std::string bundle = BundlePath();
    return bundle.empty() ? "/proc/self/exe" : bundle;
}

} // namespace platform
