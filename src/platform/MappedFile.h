#pragma once
// A read-only memory mapping of a whole file. The package reader keeps the mapping of the own
// executable for the life of the process and reads the appended archive straight from it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class MappedFile {
public:
    enum class Status {
        Ok,
        OpenFailed, // the file cannot be opened for reading
        MapFailed,  // the file is empty or cannot be mapped
    };

    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    Status Open(const std::string& path);
    void Close();

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// The path under which the file carrying the running launcher (and its package) can be opened.
std::string OwnExecutablePath();

} // namespace platform
