#pragma once
// A JsCallClient request of the game movie, in the player's invoke XML:
// <invoke name="JsCallClient" ...><arguments><string>3</string>...</arguments></invoke>

#include <tinyxml2.h>

#include <cstddef>
#include <string_view>

namespace game {

class CGameRequest {
public:
    // Requests longer than this, terminator included, are dropped.
    static constexpr size_t kMaxRequestBytes = 1024;
    static constexpr int kMaxArguments = 8;

    // False when the request is dropped: too long, not XML, no "invoke", a name other than
    // "JsCallClient" or no "arguments". Only "string" arguments count, empty ones are skipped,
    // at most the first eight are kept.
    bool Parse(std::string_view request);

    int Count() const { return m_count; }
    // Valid while this object lives and until the next Parse.
    const char* const* Arguments() const { return m_arguments; }

private:
    tinyxml2::XMLDocument m_document;
    const char* m_arguments[kMaxArguments] = {};
    int m_count = 0;
};

} // namespace game
