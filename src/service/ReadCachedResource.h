#pragma once
// One read per cache hit: the cache file goes straight into the reply packet, unmasked, and its
// check value is computed on the way.

#include "platform/ConfinedFolder.h"
#include "service/support/CDataPacket.h"

#include <cstdint>
#include <string>

// Appends the size (u32) and the unmasked bytes of the cache file relative ("/"-separated) below
// the cache folder to the packet. The file is opened read-only, and only when it is a regular file
// reached without a symlink. True only when the whole file was read and its check value equals
// expected; otherwise the packet holds partial data and must be dropped. A missing or unreadable
// file gives false, so it is fetched again.
bool ReadCachedResource(norlib::CDataPacket& packet, const platform::ConfinedFolder& cacheFolder,
                        const std::string& relative, uint32_t expected);
