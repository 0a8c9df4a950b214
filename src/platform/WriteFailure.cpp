/*
 * Works out from the file system why writing a file of a given size failed. It checks in turn for
 * a folder standing at the path, a folder that cannot be written or entered, and too little free
 * space.
 */
#include "platform/WriteFailure.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::string FolderOfPath(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

WriteFailure DiagnoseWriteFailure(const std::string& path, std::uint64_t bytes) {
    struct stat target {};
    if (stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
        return WriteFailure::NotWritable;
    const std::string folder = FolderOfPath(path);
    struct stat folderState {};
    // Creating an entry needs both write and search (execute) permission on the folder.
    if (stat(folder.c_str(), &folderState) != 0 || !S_ISDIR(folderState.st_mode) ||
        access(folder.c_str(), W_OK | X_OK) != 0)
        return WriteFailure::NotWritable;
    struct statvfs space {};
    // The file is written beside its target first, so its whole length must fit, block by block.
    if (statvfs(folder.c_str(), &space) == 0) {
        const std::uint64_t block = space.f_frsize ? space.f_frsize : space.f_bsize;
        // Example: 10000 bytes in 4096-byte blocks needs ceil(10000/4096) = 3 blocks plus one, so
        // 4. f_bavail counts the blocks that unprivileged users may use.
        const std::uint64_t needed = (bytes + block - 1) / block + 1;
        if (space.f_bavail < needed)
            return WriteFailure::DiskFull;
    }
    // Also returned when statvfs itself fails.
    return WriteFailure::Unknown;
}

} // namespace platform
