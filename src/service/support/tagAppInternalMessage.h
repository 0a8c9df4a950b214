#pragma once
// Internal message record that work sockets queue for their processing thread.

#include <cstdint>

namespace norlib {

struct tagAppInternalMessage {
    uint32_t code = 0;
    uint32_t reserved = 0;
    uint32_t params[8] = {};
};

} // namespace norlib
