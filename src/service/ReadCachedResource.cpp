#include "service/ReadCachedResource.h"

#include "service/CacheMask.h"
#include "service/CheckValue.h"
#include "service/Crc32.h"
#include "service/support/CHandleStream.h"

#include <algorithm>
#include <limits>

using namespace norlib::stream;

bool ReadCachedResource(norlib::CDataPacket& packet, const platform::ConfinedFolder& cacheFolder,
                        const std::string& relative, uint32_t expected) {
    uint64_t fileSize = 0;
    platform::FileHandle handle = cacheFolder.OpenForReading(relative, &fileSize);
    if (!handle.IsOpen() || fileSize > std::numeric_limits<uint32_t>::max())
        return false;
    CHandleStream file(handle.Get());
    const auto size = static_cast<int64_t>(fileSize);
    CheckKind kind = CheckKindOf(relative);
    bool listed = kind == CheckKind::Crc;
    // Types checked by length need no read to be found stale.
    if (!listed && (kind == CheckKind::Length ? static_cast<uint32_t>(size) : 0u) != expected)
        return false;

    packet.WriteU32(static_cast<uint32_t>(size));
    packet.MakeRoom(size);
    char* data = packet.pos;
    if (size > 0 && file.Read(data, size) != size)
        return false;
    ApplyCacheMask(data, std::min<size_t>(static_cast<size_t>(size), kCacheMaskSpan));
    if (listed && Crc32(0, data, static_cast<size_t>(size)) != expected)
        return false;
    packet.pos += size;
    packet.dataEnd = packet.pos;
    return true;
}
