#include "service/ReadCachedResource.h"

#include "service/CacheMask.h"
#include "service/CheckValue.h"
#include "service/Crc32.h"
#include "service/support/CFileStream.h"

#include <algorithm>
#include <limits>

using namespace norlib::stream;

bool ReadCachedResource(norlib::CDataPacket& packet, const std::string& cacheFile, uint32_t expected) {
    CFileStream file(cacheFile.c_str(), StreamShareRead | StreamRead | StreamWrite);
    if (!file.IsOpen())
        return false;
    int64_t size = file.Size();
    if (size < 0 || size > std::numeric_limits<uint32_t>::max())
        return false;
    bool hasType = cacheFile.find('.') != std::string::npos;
    bool listed = IsListedType(cacheFile);
    // Types checked by length need no read to be found stale.
    if (!listed && (hasType ? static_cast<uint32_t>(size) : 0u) != expected)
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
