#include "package/Utf8Text.h"

namespace package {

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return std::string(text);
    // Step back over the continuation bytes (at most three) of a character that would be split;
    // bytes that are no valid UTF-8 are cut at the limit.
    std::size_t end = maxBytes;
    while (end > 0 && maxBytes - end < 3 && IsContinuationByte(text[end]))
        --end;
    if (IsContinuationByte(text[end]))
        end = maxBytes;
    return std::string(text.substr(0, end));
}

std::string CutUtf8Chars(std::string_view text, std::size_t maxChars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsContinuationByte(text[i]))
            continue;
        if (chars == maxChars)
            return std::string(text.substr(0, i));
        ++chars;
    }
    return std::string(text);
}

} // namespace package
