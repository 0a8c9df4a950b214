#include "bundle/RuntimeSection.h"

#include <cstring>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bundle {

namespace {

bool ReadAt(int fd, void* buffer, std::uint64_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::uint64_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

} // namespace

std::optional<FileRange> FindElfSection(int fd, const std::string& name) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    Elf64_Ehdr header{};
    if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    const std::uint64_t tableSize = std::uint64_t{header.e_shnum} * sizeof(Elf64_Shdr);
    if (!Inside(header.e_shoff, tableSize, fileSize))
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(fd, sections.data(), tableSize, header.e_shoff))
        return std::nullopt;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (!Inside(names.sh_offset, names.sh_size, fileSize) || names.sh_size > (1u << 20))
        return std::nullopt;
    std::string table(names.sh_size, '\0');
    if (!ReadAt(fd, table.data(), table.size(), names.sh_offset))
        return std::nullopt;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= table.size() || section.sh_type == SHT_NOBITS)
            continue;
        if (std::strcmp(table.c_str() + section.sh_name, name.c_str()) == 0 &&
            Inside(section.sh_offset, section.sh_size, fileSize))
            return FileRange{section.sh_offset, section.sh_size};
    }
    return std::nullopt;
}

} // namespace bundle
