#pragma once
// The heap block behind the string holders: resized in place, freed at size 0.

#include <cstddef>

namespace norlib::string {

// Resizes `text` to `bytes` (0 frees it and leaves null) and returns it; ends the process when
// memory runs out, as the holders cannot report it.
char* ResizeTextBlock(char*& text, size_t bytes);

// Replaces `text` with a copy of `source` and its terminator (null frees it).
void CopyTextBlock(char*& text, const char* source);

} // namespace norlib::string
