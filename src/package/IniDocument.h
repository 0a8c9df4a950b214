#pragma once
// The parsed settings text: sections and keys matched without regard to ASCII case, a key given
// twice keeping its later value, values taken whole to the end of the line (a trailing ";"
// comment stays part of the value), an optional UTF-8 byte-order mark skipped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace package {

class IniDocument {
public:
    IniDocument();
    ~IniDocument();
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Replaces the document by the parsed text (UTF-8). False when the parser reports an error.
    bool Parse(const char* data, std::size_t size);

    // The value, or the given default when the section or the key is absent.
    std::string GetText(const char* section, const char* key, const char* defaultText) const;
    // Read with ParseLeadingInt (package/LeadingInt.h).
    std::int32_t GetInt(const char* section, const char* key, std::int32_t defaultValue) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace package
