#pragma once

#include <cstddef>
#include <string>

namespace platform {

// One blocking HTTP(S) GET through the system's proxy settings (the usual proxy environment
// variables), for small pages. The whole transfer is limited to timeoutMs, so a caller on the GUI
// thread never hangs for long. At most maxBytes of the body are kept. False when the page could
// not be fetched (no connection, time limit, HTTP error status). With outcome, what the transfer
// ended with lands there, so that a caller can name why it failed.
struct HttpGetOutcome {
    long status = 0;     // the final response's HTTP status, 0 when none came
    int curlResult = -1; // the transfer's CURLcode
    std::string error;   // libcurl's text of the failure, empty on success
};
bool HttpGetText(const std::string& url, long timeoutMs, size_t maxBytes, std::string& body,
                 HttpGetOutcome* outcome = nullptr);

} // namespace platform
