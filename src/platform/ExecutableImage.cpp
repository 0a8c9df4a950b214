#include "platform/ExecutableImage.h"

#include <algorithm>

namespace platform {

namespace {

// Reads little- or big-endian integers from a byte range; every read is bounds-checked.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    bool Fits(std::uint64_t offset, std::uint64_t length) const {
        return length <= size_ && offset <= size_ - length;
    }

    std::optional<std::uint64_t> Read(std::uint64_t offset, unsigned width) const {
        if (!Fits(offset, width))
            return std::nullopt;
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) {
            unsigned index = bigEndian_ ? i : width - 1 - i;
            value = (value << 8) | data_[offset + index];
        }
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool bigEndian_;
};

// offset + length, or nothing when the sum does not fit in 64 bits.
std::optional<std::uint64_t> End(std::uint64_t offset, std::uint64_t length) {
    if (offset > UINT64_MAX - length)
        return std::nullopt;
    return offset + length;
}

constexpr std::uint64_t kPeHeaderOffsetField = 60;
constexpr std::uint64_t kPeFileHeaderSize = 20;
constexpr std::uint64_t kPeSectionEntrySize = 40;

constexpr std::uint32_t kElfSectionNoBits = 8; // SHT_NOBITS: occupies no file space

} // namespace

std::optional<std::uint64_t> PeImageEnd(const std::uint8_t* data, std::size_t size) {
    ByteReader reader(data, size, false);
    if (!reader.Fits(0, 2) || data[0] != 'M' || data[1] != 'Z')
        return std::nullopt;
    auto peOffset = reader.Read(kPeHeaderOffsetField, 4);
    if (!peOffset || !reader.Fits(*peOffset, 4 + kPeFileHeaderSize))
        return std::nullopt;
    const std::uint8_t* signature = data + *peOffset;
    if (signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 || signature[3] != 0)
        return std::nullopt;
    auto sectionCount = reader.Read(*peOffset + 6, 2);
    // The optional header's size differs between PE32 (224) and PE32+ (240).
    auto optionalHeaderSize = reader.Read(*peOffset + 4 + 16, 2);
    if (!sectionCount || !optionalHeaderSize || *sectionCount == 0)
        return std::nullopt;
    std::uint64_t table = *peOffset + 4 + kPeFileHeaderSize + *optionalHeaderSize;
    std::uint64_t last = table + (*sectionCount - 1) * kPeSectionEntrySize;
    auto rawSize = reader.Read(last + 16, 4);
    auto rawOffset = reader.Read(last + 20, 4);
    if (!rawSize || !rawOffset)
        return std::nullopt;
    return *rawOffset + *rawSize;
}

std::optional<std::uint64_t> ElfImageEnd(const std::uint8_t* data, std::size_t size) {
    if (size < 16 || data[0] != 0x7F || data[1] != 'E' || data[2] != 'L' || data[3] != 'F')
        return std::nullopt;
    const bool is64 = data[4] == 2;
    if (!is64 && data[4] != 1)
        return std::nullopt;
    if (data[5] != 1 && data[5] != 2)
        return std::nullopt;
    ByteReader reader(data, size, data[5] == 2);
    const unsigned word = is64 ? 8 : 4;

    // Header fields: offsets of the program and section header tables, entry sizes and counts.
    auto phOffset = reader.Read(is64 ? 32 : 28, word);
    auto shOffset = reader.Read(is64 ? 40 : 32, word);
    auto headerSize = reader.Read(is64 ? 52 : 40, 2);
    auto phEntrySize = reader.Read(is64 ? 54 : 42, 2);
    auto phCount = reader.Read(is64 ? 56 : 44, 2);
    auto shEntrySize = reader.Read(is64 ? 58 : 46, 2);
    auto shCount = reader.Read(is64 ? 60 : 48, 2);
    if (!phOffset || !shOffset || !headerSize || !phEntrySize || !phCount || !shEntrySize || !shCount)
        return std::nullopt;

    const std::uint64_t minPhEntry = is64 ? 56 : 32;
    const std::uint64_t minShEntry = is64 ? 64 : 40;
    std::uint64_t imageEnd = *headerSize;

    if (*phCount > 0) {
        if (*phEntrySize < minPhEntry || !reader.Fits(*phOffset, *phCount * *phEntrySize))
            return std::nullopt;
        imageEnd = std::max(imageEnd, *phOffset + *phCount * *phEntrySize);
        for (std::uint64_t i = 0; i < *phCount; ++i) {
            std::uint64_t entry = *phOffset + i * *phEntrySize;
            auto offset = reader.Read(entry + (is64 ? 8 : 4), word);
            auto fileSize = reader.Read(entry + (is64 ? 32 : 16), word);
            auto end = End(*offset, *fileSize);
            if (!end)
                return std::nullopt;
            imageEnd = std::max(imageEnd, *end);
        }
    }

    if (*shOffset != 0) {
        if (*shEntrySize < minShEntry || !reader.Fits(*shOffset, *shEntrySize))
            return std::nullopt;
        std::uint64_t count = *shCount;
        if (count == 0) // more sections than the header field holds: the count is in entry 0
            count = *reader.Read(*shOffset + (is64 ? 32 : 20), word);
        if (count > size / *shEntrySize || !reader.Fits(*shOffset, count * *shEntrySize))
            return std::nullopt;
        imageEnd = std::max(imageEnd, *shOffset + count * *shEntrySize);
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint64_t entry = *shOffset + i * *shEntrySize;
            auto type = reader.Read(entry + 4, 4);
            auto offset = reader.Read(entry + (is64 ? 24 : 16), word);
            auto dataSize = reader.Read(entry + (is64 ? 32 : 20), word);
            if (*type == kElfSectionNoBits)
                continue;
            auto end = End(*offset, *dataSize);
            if (!end)
                return std::nullopt;
            imageEnd = std::max(imageEnd, *end);
        }
    }
    return imageEnd;
}

std::optional<std::uint64_t> ExecutableImageEnd(const std::uint8_t* data, std::size_t size) {
    if (auto end = PeImageEnd(data, size))
        return end;
    return ElfImageEnd(data, size);
}

} // namespace platform
