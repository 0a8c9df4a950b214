// Feeds arbitrary bytes to the reader of the content server's check file.
#include "loading/GameStartReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    uint32_t loader = 0, dictionary = 0;
    const bool parsed = loading::ParseCheckFile(text, loader, dictionary);
    // A text with a blank followed by something else is always read.
    const size_t blank = text.find_first_of(" \t");
    const bool readable =
        blank != std::string::npos && text.find_first_not_of(" \t", blank) != std::string::npos;
    if (parsed != readable)
        std::abort();
    return 0;
}
