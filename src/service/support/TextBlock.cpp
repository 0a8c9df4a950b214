#include "service/support/TextBlock.h"

#include <cstdlib>
#include <cstring>

namespace norlib::string {

char* ResizeTextBlock(char*& text, size_t bytes) {
    if (bytes == 0) {
        std::free(text);
        text = nullptr;
        return nullptr;
    }
    auto* grown = static_cast<char*>(std::realloc(text, bytes));
    if (!grown)
        std::abort();
    text = grown;
    return text;
}

void CopyTextBlock(char*& text, const char* source) {
    if (!source) {
        ResizeTextBlock(text, 0);
        return;
    }
    const size_t bytes = std::strlen(source) + 1;
    std::memcpy(ResizeTextBlock(text, bytes), source, bytes);
}

} // namespace norlib::string
