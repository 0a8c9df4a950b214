#include "service/ReadCachedResource.h"

#include "platform/ConfinedFolder.h"
#include "service/CacheMask.h"
#include "service/CheckValue.h"
#include "service/Crc32.h"
#include "service/support/CHandleStream.h"

#include <algorithm>
#include <limits>

using namespace norlib::stream;

bool ReadCachedResource(norlib::CDataPacket& packet, const std::string& cacheFolder,
                        const std::string& relative, uint32_t expected) {
    platform::FileHandle handle = platform::ConfinedFolder(cacheFolder).OpenForReading(relative);
    if (!handle.IsOpen())
        return false;
    CHandleStream file(handle.Get());
    int64_t size = file.Size();
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return false;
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
