// Feeds arbitrary bytes to the reader of the game server's start reply, as the loading window
// receives them (not terminated, any length).
#include "loading/GameStartReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loading::GameStartReply reply;
    if (loading::ParseGameStartReply(data, size, reply)) {
        // Every text came out of the input: none can be longer than it.
        if (reply.flashVars.size() > size || reply.cdnUrl.size() > size || reply.asynUrl.size() > size)
            std::abort();
    }
    return 0;
}
