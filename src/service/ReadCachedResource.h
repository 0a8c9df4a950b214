#pragma once
// One read per cache hit: the cache file goes straight into the reply packet, unmasked, and its
// check value is computed on the way.

#include "service/support/CDataPacket.h"

#include <cstdint>
#include <string>

// Appends the file's size (u32) and its unmasked bytes to the packet. True only when the whole
// file was read and its check value equals expected; otherwise the packet holds partial data and
// must be dropped. A missing or unreadable file gives false, so it is fetched again.
bool ReadCachedResource(norlib::CDataPacket& packet, const std::string& cacheFile, uint32_t expected);
