#include "service/ReadCachedResource.h"

#include "service/CacheMask.h"
#include "service/CheckValue.h"
#include "service/CheckedFiles.h"
#include "service/Crc32.h"
#include "service/support/CSendPacketPool.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

// Files of CRC-checked types found whole by this process.
CheckedFiles& Checked() {
    static CheckedFiles files;
    return files;
}

int64_t WallClockNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool AppendUnmasked(norlib::CDataPacket& packet, const platform::FileHandle& file, int64_t count) {
    packet.MakeRoom(count);
    char* data = packet.pos;
    if (count > 0 && !file.ReadAllAt(data, static_cast<size_t>(count), 0))
        return false;
    ApplyCacheMask(data, std::min<size_t>(static_cast<size_t>(count), kCacheMaskSpan));
    packet.pos += count;
    packet.dataEnd = packet.pos;
    return true;
}

bool ReadCachedResource(norlib::CDataPacket& packet, const platform::ConfinedFolder& cacheFolder,
                        const std::string& relative, uint32_t expected) {
    platform::FileStatus status;
    platform::FileHandle handle = cacheFolder.OpenForReading(relative, &status);
    if (!handle.IsOpen() || status.size > std::numeric_limits<uint32_t>::max())
        return false;
    const auto size = static_cast<int64_t>(status.size);
    CheckKind kind = CheckKindOf(relative);
    bool listed = kind == CheckKind::Crc;
    // Types checked by length need no read to be found stale.
    if (!listed && (kind == CheckKind::Length ? static_cast<uint32_t>(size) : 0u) != expected)
        return false;
    const std::optional<uint32_t> remembered = listed ? Checked().Find(status) : std::nullopt;
    if (remembered && *remembered != expected)
        return false;
    const bool checked = !listed || remembered.has_value();

    packet.WriteU32(static_cast<uint32_t>(size));
    // A large checked file leaves straight from the file after its unmasked head.
    if (checked && size >= kSentFromFileFrom && packet.pool != nullptr && packet.pool->MayQueueFileTail()) {
        const auto head = static_cast<int64_t>(kCacheMaskSpan);
        if (!AppendUnmasked(packet, handle, head))
            return false;
        packet.SetFileTail(std::move(handle), head, size - head);
        return true;
    }
    if (!AppendUnmasked(packet, handle, size))
        return false;
    if (checked)
        return true;
    const uint32_t value = Crc32(0, packet.pos - size, static_cast<size_t>(size));
    if (value != expected)
        return false;
    Checked().Remember(status, value, WallClockNs());
    return true;
}
