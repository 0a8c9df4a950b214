#pragma once

#include <cstddef>
#include <string>

namespace platform {

// One blocking HTTP(S) GET through the system's proxy settings (the usual proxy environment
// variables), for small pages. The whole transfer is limited to timeoutMs, so a caller on the GUI
// thread never hangs for long. At most maxBytes of the body are kept. False when the page could
// not be fetched (no connection, time limit, HTTP error status). With status, the final response's
// status lands there.
bool HttpGetText(const std::string& url, long timeoutMs, size_t maxBytes, std::string& body,
                 long* status = nullptr);

} // namespace platform
