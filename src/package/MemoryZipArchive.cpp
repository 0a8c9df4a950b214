/*
 * Reads a ZIP archive held in memory by giving minizip I/O callbacks that treat a Source block
 * (pointer, size, position) as the file. Open checks the end record, points source_ at the block
 * and opens minizip over it; HasItem locates an entry, ReadItem inflates the located entry whole,
 * and ItemNames walks the directory, each moving minizip's current entry. Close drops the handle
 * and the block.
 */
#include "package/MemoryZipArchive.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

namespace package {

namespace {

// minizip reads the archive through these callbacks; the "file" is the Source block itself.
using Source = MemoryZipArchive::Source;

// Returning opaque makes the Source block the stream that every other callback receives; any mode
// other than plain reading is refused.
voidpf ZCALLBACK OpenSource(voidpf opaque, const void* /*name*/, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    return opaque;
}

uLong ZCALLBACK ReadSource(voidpf /*opaque*/, voidpf stream, void* buffer, uLong length) {
    auto* source = static_cast<Source*>(stream);
    // position never passes size because reads advance by at most left and SeekSource refuses
    // beyond the end, so left cannot wrap; a read at the end copies nothing and returns 0.
    std::uint64_t left = source->size - source->position;
    std::uint64_t count = std::min<std::uint64_t>(length, left);
    if (count > 0)
        std::memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK WriteSource(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK TellSource(voidpf /*opaque*/, voidpf stream) {
    return static_cast<Source*>(stream)->position;
}

long ZCALLBACK SeekSource(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    auto* source = static_cast<Source*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = source->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = source->size;
        break;
    default:
        return -1;
    }
    // Written as a subtraction so it cannot overflow: with size 100 and the current position 60,
    // offsets up to 40 pass and 41 returns -1.
    if (offset > source->size - base)
        return -1;
    source->position = base + offset;
    return 0;
}

int ZCALLBACK CloseSource(voidpf, voidpf) {
    return 0;
}

int ZCALLBACK ErrorSource(voidpf, voidpf) {
    return 0;
}

// minizip takes a read past the end for a successful one and goes on with unset values, so an
// end-of-central-directory record cut short is refused here. Like minizip, this looks for the
// last record signature within the final 64 KiB.
bool EndRecordComplete(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kRecordSize = 22;
    constexpr std::size_t kSearchSpan = 0xFFFF;
    if (size < 4)
        return false;
    std::size_t lowest = size > kSearchSpan ? size - kSearchSpan : 0;
    // The scan runs backwards from the last spot where four bytes fit, so the signature nearest
    // the end wins. Example: a 100-byte block with it at 80 leaves 20 bytes, short of 22, and is
    // refused.
    for (std::size_t pos = size - 4 + 1; pos-- > lowest;)
        if (data[pos] == 'P' && data[pos + 1] == 'K' && data[pos + 2] == 5 && data[pos + 3] == 6)
            return size - pos >= kRecordSize;
    return false;
}

unzFile Handle(void* handle) {
    return static_cast<unzFile>(handle);
}

// minizip's case-sensitivity argument for unzLocateFile: 1 compares names exactly, 2 ignores case.
int CaseSwitch(bool caseInsensitive) {
    return caseInsensitive ? 2 : 1;
}

} // namespace

MemoryZipArchive::~MemoryZipArchive() {
    Close();
}

bool MemoryZipArchive::Open(const std::uint8_t* data, std::size_t size) {
    Close();
    // source_ is set before unzOpen2_64 because the callbacks reach it through opaque; the object
    // cannot be copied, so that pointer keeps pointing at it.
    if (!data || !EndRecordComplete(data, size))
        return false;
    source_ = {data, size, 0};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = OpenSource;
    functions.zread_file = ReadSource;
    functions.zwrite_file = WriteSource;
    functions.ztell64_file = TellSource;
    functions.zseek64_file = SeekSource;
    functions.zclose_file = CloseSource;
    functions.zerror_file = ErrorSource;
    functions.opaque = &source_;
    handle_ = unzOpen2_64("package", &functions);
    return handle_ != nullptr;
}

void MemoryZipArchive::Close() {
    if (handle_)
        unzClose(Handle(handle_));
    handle_ = nullptr;
    source_ = {};
}

bool MemoryZipArchive::HasItem(const std::string& name, bool caseInsensitive) const {
    return handle_ && unzLocateFile(Handle(handle_), name.c_str(), CaseSwitch(caseInsensitive)) == UNZ_OK;
}

bool MemoryZipArchive::ReadItem(const std::string& name, std::vector<std::uint8_t>& out,
                                bool caseInsensitive) const {
    out.clear();
    if (!HasItem(name, caseInsensitive))
        return false;
    unzFile file = Handle(handle_);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    // The declared size is checked before the buffer is allocated, so an oversized declaration
    // costs no allocation.
    if (info.uncompressed_size > kMaxItemSize)
        return false;
    if (unzOpenCurrentFile(file) != UNZ_OK)
        return false;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(info.uncompressed_size));
    std::size_t filled = 0;
    bool ok = true;
    // A read may return fewer bytes than asked, hence the loop; 0 before the buffer is full means
    // the data is shorter than declared, and a negative value is an error.
    while (filled < buffer.size()) {
        int count =
            unzReadCurrentFile(file, buffer.data() + filled, static_cast<unsigned>(buffer.size() - filled));
        if (count <= 0) {
            ok = false;
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    // Nothing may follow the declared size; closing checks the CRC once everything was read.
    std::uint8_t extra = 0;
    if (ok && unzReadCurrentFile(file, &extra, 1) != 0)
        ok = false;
    if (unzCloseCurrentFile(file) != UNZ_OK)
        ok = false;
    if (!ok)
        return false;
    // out stays empty on every failure, since it is cleared at the start and assigned only here.
    out = std::move(buffer);
    return true;
}

std::vector<std::string> MemoryZipArchive::ItemNames() const {
    std::vector<std::string> names;
    if (!handle_)
        return names;
    unzFile file = Handle(handle_);
    for (int rc = unzGoToFirstFile(file); rc == UNZ_OK; rc = unzGoToNextFile(file)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        // size_filename excludes the terminator; the extra byte in the buffer size lets minizip
        // write its zero into the string's own terminator slot.
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(file, &info, name.data(), static_cast<uLong>(name.size() + 1), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            break;
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace package
