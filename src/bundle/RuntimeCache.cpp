#include "bundle/RuntimeCache.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bundle {

namespace {

// Written last into a complete runtime: one "SIZE PATH" line per file.
constexpr const char* kFileList = ".files";
constexpr const char* kLockSuffix = ".lock";

// Open-file-description locks: converting the writer's lock to a reader's is atomic, and the lock
// belongs to the descriptor, which the launcher inherits across exec.
bool Lock(int fd, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0;
}

int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

void RemoveTree(const std::string& path) {
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool MakeFolders(const std::string& path) {
    for (std::size_t slash = 1; slash != std::string::npos;) {
        slash = path.find('/', slash + 1);
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

// True when `folder` holds the file list written at the end of unpacking and every file in it
// still has its size.
bool IsComplete(const std::string& folder) {
    std::ifstream list(folder + "/" + kFileList);
    if (!list)
        return false;
    std::uint64_t size = 0;
    std::string path;
    bool any = false;
    while (list >> size && list.get() == ' ' && std::getline(list, path)) {
        struct stat info {};
        if (::lstat((folder + "/" + path).c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<std::uint64_t>(info.st_size) != size)
            return false;
        any = true;
    }
    return any && list.eof();
}

bool WriteFileList(const std::string& folder, const std::vector<RuntimeFile>& files) {
    const std::string path = folder + "/" + kFileList;
    const std::string partial = path + ".partial";
    {
        std::ofstream list(partial, std::ios::trunc);
        for (const RuntimeFile& file : files)
            list << file.size << ' ' << file.path << '\n';
        if (!list.flush())
            return false;
    }
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

bool IsKey(const std::string& name) {
    if (name.size() != 64)
        return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool Unpack(const std::string& root, const std::string& key, int imageFd, const FileRange& image,
            std::string& error) {
    const std::string folder = root + "/" + key;
    const std::string partial = folder + ".partial-" + std::to_string(::getpid());
    RemoveTree(partial);
    if (::mkdir(partial.c_str(), 0700) != 0) {
        error = "cannot create " + partial;
        return false;
    }
    std::vector<RuntimeFile> files;
    if (!UnpackRuntimeImage(imageFd, image, key, partial, files, error) || !WriteFileList(partial, files)) {
        if (error.empty())
            error = "cannot write into " + partial;
        RemoveTree(partial);
        return false;
    }
    RemoveTree(folder); // an incomplete or damaged copy
    if (std::rename(partial.c_str(), folder.c_str()) != 0) {
        error = "cannot move the runtime into " + folder;
        RemoveTree(partial);
        return false;
    }
    return true;
}

} // namespace

std::string RuntimeCacheRoot() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/')
        return std::string(cache) + "/launcher-runtime";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.cache/launcher-runtime";
}

bool PrepareRuntime(const std::string& root, const std::string& key, int imageFd, const FileRange& image,
                    ReadyRuntime& ready, std::string& error) {
    if (!MakeFolders(root)) {
        error = "cannot create " + root;
        return false;
    }
    const std::string folder = root + "/" + key;
    const int lockFd = ::open((folder + kLockSuffix).c_str(), O_RDWR | O_CREAT, 0600);
    if (lockFd < 0) {
        error = "cannot create " + folder + kLockSuffix;
        return false;
    }
    // A complete runtime is taken under the shared lock at once; otherwise one starter unpacks
    // under the exclusive lock while the others wait for it.
    if (Lock(lockFd, F_RDLCK, true) && IsComplete(folder)) {
        ready = {folder, lockFd};
        return true;
    }
    if (!Lock(lockFd, F_WRLCK, true)) {
        error = "cannot lock " + folder;
        ::close(lockFd);
        return false;
    }
    const bool ok = IsComplete(folder) || Unpack(root, key, imageFd, image, error);
    if (!ok || !Lock(lockFd, F_RDLCK, true)) {
        ::close(lockFd);
        return false;
    }
    ready = {folder, lockFd};
    return true;
}

void RemoveUnusedRuntimes(const std::string& root, const std::string& keepKey) {
    DIR* folder = ::opendir(root.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        const std::size_t suffix = name.size() - std::min(name.size(), std::string(kLockSuffix).size());
        if (name.compare(suffix, std::string::npos, kLockSuffix) != 0)
            continue;
        const std::string key = name.substr(0, suffix);
        if (!IsKey(key) || key == keepKey)
            continue;
        const std::string lockPath = root + "/" + name;
        const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
        if (lockFd < 0)
            continue;
        if (Lock(lockFd, F_WRLCK, false)) {
            RemoveTree(root + "/" + key);
            ::unlink(lockPath.c_str());
        }
        ::close(lockFd);
    }
    ::closedir(folder);
}

} // namespace bundle
