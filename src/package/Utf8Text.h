#pragma once
// Cutting UTF-8 texts to a storage limit without leaving half a character behind.

#include <cstddef>
#include <string>
#include <string_view>

namespace package {

// The longest prefix of text of at most maxBytes bytes that does not end inside a character.
std::string CutUtf8Bytes(std::string_view text, std::size_t maxBytes);

// The 1-based line of the first byte sequence that is not UTF-8, or 0 when all of text is.
std::size_t FirstLineNotUtf8(std::string_view text);

// The first maxChars characters of text (all of it when it has fewer).
std::string CutUtf8Chars(std::string_view text, std::size_t maxChars);

} // namespace package
