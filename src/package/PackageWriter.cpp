/*
 * Writes a ZIP archive into a byte vector in one pass: each entry is deflated and written after
 * its local header while a CentralRecord keeps its CRC, sizes, time stamp and offset; the central
 * directory is then written from those records, and the end record closes the archive. Numbers are
 * little-endian through ByteSink, and offsets count from where the archive starts in out.
 */
#include "package/PackageWriter.h"

#include <zlib.h>

#include <limits>

namespace package {

namespace {

constexpr std::uint16_t kUtf8NamesFlag = 1u << 11;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint16_t kVersionNeeded = 20;
// High byte 3 marks Unix as the host, low byte 30 is version 3.0, so readers take the high half of
// the external attributes as a Unix mode; 0100644 is a regular file with mode 644.
constexpr std::uint16_t kVersionMadeByUnix = (3u << 8) | 30;
constexpr std::uint32_t kRegularFileMode = 0100644;

class ByteSink {
public:
    explicit ByteSink(std::vector<std::uint8_t>& out) : out_(out) {}
    // Least significant byte first, as ZIP stores every number.
    void U16(std::uint32_t value) {
        out_.push_back(static_cast<std::uint8_t>(value));
        out_.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value) {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out_.insert(out_.end(), bytes, bytes + size);
    }

private:
    std::vector<std::uint8_t>& out_;
};

struct DosStamp {
    std::uint16_t time = 0;
    std::uint16_t date = (0 << 9) | (1 << 5) | 1; // 1980-01-01
};

DosStamp ToDosStamp(std::time_t when) {
    std::tm local{};
    DosStamp stamp;
    if (!localtime_r(&when, &local) || local.tm_year < 80)
        return stamp;
    // Two-second resolution: 14:30:15 gives (14 << 11) | (30 << 5) | 7. Years before 1980, which
    // the year field cannot hold, and failed conversions keep the default stamp.
    stamp.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    stamp.date =
        static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return stamp;
}

bool Deflate(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out) {
    z_stream stream{};
    // Negative window bits: raw deflate data, as ZIP stores it.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound gives the largest possible output, so one deflate call with Z_FINISH can finish
    // the stream; any other result counts as failure.
    out.resize(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return rc == Z_STREAM_END;
}

struct CentralRecord {
    // Points into the caller's entries vector, which outlives the records.
    const ArchiveEntry* entry;
    DosStamp stamp;
    std::uint32_t crc;
    std::uint32_t compressedSize;
    std::uint32_t offset;
};

// The fields a local header and its central directory record share, from the version needed up
// to the name length.
void WriteSharedFields(ByteSink& sink, const CentralRecord& record) {
    sink.U16(kVersionNeeded);
    sink.U16(kUtf8NamesFlag);
    sink.U16(kDeflated);
    sink.U16(record.stamp.time);
    sink.U16(record.stamp.date);
    sink.U32(record.crc);
    sink.U32(record.compressedSize);
    sink.U32(static_cast<std::uint32_t>(record.entry->data.size()));
    sink.U16(static_cast<std::uint32_t>(record.entry->name.size()));
}

} // namespace

bool WriteZipArchive(const std::vector<ArchiveEntry>& entries, std::vector<std::uint8_t>& out) {
    constexpr std::uint64_t kLimit = std::numeric_limits<std::uint32_t>::max();
    // The end record stores the entry count in 16 bits.
    if (entries.size() >= 0xFFFF)
        return false;
    const std::size_t start = out.size();
    ByteSink sink(out);
    std::vector<CentralRecord> records;
    std::vector<std::uint8_t> compressed;

    for (const auto& entry : entries) {
        if (entry.data.size() >= kLimit || entry.name.size() > 0xFFFF || !Deflate(entry.data, compressed))
            return false;
        CentralRecord record{
            &entry, ToDosStamp(entry.modified),
            static_cast<std::uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size()))),
            static_cast<std::uint32_t>(compressed.size()), static_cast<std::uint32_t>(out.size() - start)};
        // 30 is the local header's fixed size; the check keeps every later offset within 32 bits.
        if (out.size() - start + compressed.size() + entry.name.size() + 30 >= kLimit)
            return false;
        sink.U32(0x04034b50);
        WriteSharedFields(sink, record);
        sink.U16(0);
        sink.Bytes(entry.name.data(), entry.name.size());
        sink.Bytes(compressed.data(), compressed.size());
        records.push_back(record);
    }

    // Taken before any central record is written, relative to the archive start like the entry
    // offsets.
    const std::size_t directoryStart = out.size() - start;
    for (const auto& record : records) {
        const ArchiveEntry& entry = *record.entry;
        sink.U32(0x02014b50);
        sink.U16(kVersionMadeByUnix);
        WriteSharedFields(sink, record);
        sink.U16(0); // extra field
        sink.U16(0); // comment
        sink.U16(0); // disk
        sink.U16(0); // internal attributes
        sink.U32(kRegularFileMode << 16);
        sink.U32(record.offset);
        sink.Bytes(entry.name.data(), entry.name.size());
    }
    const std::size_t directorySize = out.size() - start - directoryStart;
    if (out.size() - start >= kLimit)
        return false;

    sink.U32(0x06054b50);
    // Both disk numbers are 0 for a single-part archive, so the entry count appears twice, for
    // this disk and in total; the final 0 is the comment length.
    sink.U16(0);
    sink.U16(0);
    sink.U16(static_cast<std::uint32_t>(records.size()));
    sink.U16(static_cast<std::uint32_t>(records.size()));
    sink.U32(static_cast<std::uint32_t>(directorySize));
    sink.U32(static_cast<std::uint32_t>(directoryStart));
    sink.U16(0);
    return true;
}

} // namespace package
