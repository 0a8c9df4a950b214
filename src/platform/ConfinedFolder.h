#pragma once
// A folder opened once, below which files are read, created and replaced without ever leaving it:
// no symlink below the folder is followed and ".." is refused, whatever another process planted
// there. The resource cache lives in such a folder.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// An open file descriptor, closed with the object.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }

    // Writes every byte; false on the first failure.
    bool WriteAll(const void* data, size_t length) const;
    // Reads exactly length bytes from offset without moving the file position, so that readers on
    // several threads may share the handle; false on a failure or a shorter file.
    bool ReadAllAt(void* data, size_t length, uint64_t offset) const;

private:
    int fd_ = -1;
};

// What fstat tells of an open regular file: its identity, size, and its last modification and
// status change (nanoseconds since the epoch).
struct FileStatus {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
};

// A regular file or a symlink met by ConfinedFolder::Walk.
struct WalkedEntry {
    std::string_view path; // relative to the walked folder, "/"-separated
    std::string_view name; // its last component
    bool isLink = false;   // a symlink, never followed; otherwise a regular file
    unsigned long long bytes = 0;
    std::chrono::system_clock::time_point accessed;
    std::chrono::system_clock::time_point modified;
};

struct WalkLimits {
    int maxDepth;
    size_t maxEntries;
    const std::atomic<bool>& stop;
    // A folder that a removal emptied is removed too.
    bool removeEmptiedFolders = false;
};

struct WalkSummary {
    size_t entries = 0; // directory entries looked at
    size_t removed = 0;
    unsigned long long removedBytes = 0;
    // False when the walk stopped early (stop set, or maxEntries reached).
    bool complete = true;
};

class ConfinedFolder {
public:
    // Opens the folder itself; its own path may pass through symlinks (whoever configured it chose
    // it), only what lies below it is confined.
    explicit ConfinedFolder(const std::string& path);
    ConfinedFolder(ConfinedFolder&&) noexcept = default;
    ConfinedFolder& operator=(ConfinedFolder&&) noexcept = default;

    bool IsOpen() const { return folder_.IsOpen(); }

    // A regular file below the folder ("/"-separated relative path), opened read-only. Not open
    // when it is missing, is no regular file or would be reached through a symlink or "..". With
    // status, the file's status is stored there (the check for a regular file reads it anyway).
    FileHandle OpenForReading(std::string_view relative, FileStatus* status = nullptr) const;
    // True while path still leads to the folder this object holds: false once it was removed,
    // renamed or replaced, or when it was never open.
    bool IsStillAt(const std::string& path) const;
    // The folder below this one, created with its missing parents when create holds. Not open when
    // a component is no folder, is a symlink or is "..".
    ConfinedFolder Subfolder(std::string_view relative, bool create) const;
    // A new empty file in this folder named prefix followed by random characters, created
    // exclusively (O_EXCL), so nothing planted under a guessed name is ever written through. It is
    // open for reading too: what was written can be read back before the file gets its name.
    FileHandle CreateUniqueFile(const std::string& prefix, std::string& name) const;
    // Renames a file of this folder over another name of this folder (a symlink there is replaced,
    // not followed).
    bool Replace(const std::string& from, const std::string& to) const;
    void Remove(const std::string& name) const;
    // Visits the regular files and symlinks of this folder and of the folders below it (symlinks
    // are met, never followed; no other file system or mount, bind mounts too, is entered), at most
    // limits.maxDepth levels down and limits.maxEntries directory entries in all, and removes each one for
    // which `remove` returns true: always relative to a descriptor of its own folder, so nothing outside this
    // folder can be reached whatever is renamed meanwhile. Stops early once limits.stop is set.
    WalkSummary Walk(const WalkLimits& limits, const std::function<bool(const WalkedEntry&)>& remove) const;
    // Removes the regular files of this folder and of the folders below it (at most maxDepth levels
    // down and maxEntries directory entries in all, on the same mount, no symlink followed) whose
    // name `matches` and which were last modified before `before`. Stops early once `stop` is set.
    // Returns how many it removed.
    size_t RemoveOldFiles(const std::function<bool(std::string_view)>& matches,
                          std::chrono::system_clock::time_point before, int maxDepth, size_t maxEntries,
                          const std::atomic<bool>& stop) const;
    // Makes everything written to the folder's file system durable (syncfs).
    bool SyncFileSystem() const;
    // The device of the folder's file system, 0 when it is not open.
    unsigned long long Device() const;

private:
    explicit ConfinedFolder(FileHandle folder) : folder_(std::move(folder)) {}

    FileHandle folder_;
};

} // namespace platform
