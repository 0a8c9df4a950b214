#pragma once
// Sends part of an open file on a socket straight from the page cache, without passing its bytes
// through memory of ours.

#include <cstdint>

namespace platform {

struct SendFileResult {
    int64_t sent = 0; // bytes sent, > 0 on success
    // 0 on success; EAGAIN when the socket takes nothing more now; ENODATA when the file ends
    // before the range (it was cut short since it was opened); any other errno of the call.
    int error = 0;
};

// Sends up to count bytes of file, from offset, on socket. A peer that went away gives EPIPE,
// never a SIGPIPE: the calling thread keeps SIGPIPE blocked from its first call on, and the signal
// such a call raised is taken back.
SendFileResult SendFileRange(int socket, int file, int64_t offset, int64_t count);

} // namespace platform
