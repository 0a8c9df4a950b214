#pragma once
// A ZIP archive read in place from a memory block (the package appended to the executable, or
// a downloaded archive). The bytes are never copied; they must outlive the archive. One thread
// at a time: reading an item moves the archive's current entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace package {

class MemoryZipArchive {
public:
    // Items declaring more than this are refused rather than allocated.
    static constexpr std::uint64_t kMaxItemSize = 256u * 1024 * 1024;

    MemoryZipArchive() = default;
    ~MemoryZipArchive();
    MemoryZipArchive(const MemoryZipArchive&) = delete;
    MemoryZipArchive& operator=(const MemoryZipArchive&) = delete;

    // Opens the archive over [data, data + size); offsets inside it count from data.
    bool Open(const std::uint8_t* data, std::size_t size);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // Item names are compared exactly, or without regard to ASCII case on request.
    bool HasItem(const std::string& name, bool caseInsensitive = false) const;

    // Inflates the whole item into out, sized exactly to its uncompressed size. Fails when the
    // item is missing, declares more than kMaxItemSize, or its data does not match its declared
    // size and checksum.
    bool ReadItem(const std::string& name, std::vector<std::uint8_t>& out,
                  bool caseInsensitive = false) const;

    // Every item name in directory order.
    std::vector<std::string> ItemNames() const;

    // The block and the reading position the archive library's I/O callbacks work on.
    struct Source {
        const std::uint8_t* data = nullptr;
        std::uint64_t size = 0;
        std::uint64_t position = 0;
    };

private:
    Source source_;
    void* handle_ = nullptr; // unzFile
};

} // namespace package
