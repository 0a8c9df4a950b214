#pragma once
// Files and byte images for the package tests: a scratch folder, hand-made PE images, packages
// built by appending a ZIP archive to an executable image.

#include "package/PackageWriter.h"
#include "support/TempDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace package_fixtures {

using Bytes = std::vector<std::uint8_t>;

using TempDir = testing_support::TempDir;

inline Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    Bytes bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

inline Bytes Concat(Bytes head, const Bytes& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// A ZIP archive of (name, content) pairs as launcher-tool pack writes it.
inline Bytes MakeZip(const std::vector<std::pair<std::string, std::string>>& items) {
    std::vector<package::ArchiveEntry> entries;
    for (const auto& [name, content] : items)
        entries.push_back({name, ToBytes(content), 0});
    Bytes zip;
    if (!package::WriteZipArchive(entries, zip))
        throw std::runtime_error("WriteZipArchive failed");
    return zip;
}

inline void Put(Bytes& bytes, std::size_t offset, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A PE image with two sections whose last one ends at 0x500. The optional header is the
// 224-byte PE32 one or the 240-byte PE32+ one.
constexpr std::size_t kPeImageEnd = 0x500;
inline Bytes MakePe(bool pe32Plus) {
    Bytes image(kPeImageEnd, 0xCC);
    const std::size_t pe = 0x80;
    const std::size_t optionalSize = pe32Plus ? 240 : 224;
    std::fill(image.begin(), image.begin() + 0x200, 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put(image, 60, pe, 4);
    image[pe] = 'P';
    image[pe + 1] = 'E';
    Put(image, pe + 4, pe32Plus ? 0x8664 : 0x14C, 2); // machine
    Put(image, pe + 6, 2, 2);                         // section count
    Put(image, pe + 4 + 16, optionalSize, 2);
    Put(image, pe + 24, pe32Plus ? 0x20B : 0x10B, 2); // optional header magic
    const std::size_t table = pe + 24 + optionalSize;
    const std::uint32_t sections[2][2] = {{0x200, 0x200}, {0x400, 0x100}}; // raw offset, raw size
    for (int i = 0; i < 2; ++i) {
        std::size_t entry = table + i * 40;
        Put(image, entry, i == 0 ? 0x7865742e : 0x7461642e, 4); // ".tex", ".dat"
        Put(image, entry + 16, sections[i][1], 4);
        Put(image, entry + 20, sections[i][0], 4);
    }
    return image;
}

inline Bytes OwnExecutable() {
    return ReadBytes("/proc/self/exe");
}

} // namespace package_fixtures
