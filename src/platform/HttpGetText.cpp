#include "platform/HttpGetText.h"

#include "platform/TrustedCertificates.h"

#include <curl/curl.h>

#include <memory>

namespace platform {

namespace {

struct Sink {
    std::string* body;
    size_t maxBytes;
    bool full = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t bytes = size * count;
    const size_t room = sink->maxBytes - sink->body->size();
    if (bytes > room) {
        sink->body->append(data, room);
        sink->full = true;
        return 0; // enough of the page: end the transfer
    }
    sink->body->append(data, bytes);
    return bytes;
}

} // namespace

bool HttpGetText(const std::string& url, long timeoutMs, size_t maxBytes, std::string& body,
                 HttpGetOutcome* outcome) {
    body.clear();
    char error[CURL_ERROR_SIZE] = {}; // outlives the handle that writes it
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return false;
    Sink sink{&body, maxBytes};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Write);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    if (const char* certificates = TrustedCertificateFile())
        curl_easy_setopt(h, CURLOPT_CAINFO, certificates);
    CURLcode result = curl_easy_perform(h);
    if (result == CURLE_WRITE_ERROR && sink.full) {
        result = CURLE_OK;
        error[0] = '\0';
    }
    if (outcome != nullptr) {
        if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome->status) != CURLE_OK)
            outcome->status = 0;
        outcome->curlResult = result;
        outcome->error = error[0] != '\0' || result == CURLE_OK ? error : curl_easy_strerror(result);
    }
    return result == CURLE_OK;
}

} // namespace platform
