#pragma once
// The outcome of one download. It is destroyed together with its request by whoever ends the
// pair's life (the HTTP client, or the file writer after storing the body).

#include "service/BodyBufferPool.h"
#include "service/CCurlHttpRequest.h"
#include "service/support/CCObject.h"

#include <memory>
#include <string>
#include <vector>

class CCurlHttpResponse : public norlib::CCObject {
public:
    explicit CCurlHttpResponse(CCurlHttpRequest* answered) : request(answered) {}
    virtual ~CCurlHttpResponse() {
        if (bodyPool != nullptr)
            bodyPool->Give(std::move(body));
        delete request;
    }
    CCurlHttpResponse(const CCurlHttpResponse&) = delete;
    CCurlHttpResponse& operator=(const CCurlHttpResponse&) = delete;

    CCurlHttpRequest* request;
    bool success = false;
    std::vector<char> body;
    int status = 0; // HTTP status, 0 when no transfer took place
    std::string errorText;
    // Where the body's memory goes back to, and comes from once its length is announced; null
    // for a response that no transfer fills.
    BodyBufferPool* bodyPool = nullptr;
};
