#include "service/support/CAnsiString.h"

#include <cstdlib>
#include <cstring>

namespace norlib::string {

char* CAnsiString::Realloc(size_t bytes) {
    if (bytes == 0) {
        std::free(text_);
        text_ = nullptr;
        return nullptr;
    }
    auto* grown = static_cast<char*>(std::realloc(text_, bytes));
    if (!grown)
        std::abort();
    text_ = grown;
    return text_;
}

void CAnsiString::Assign(const char* text) {
    if (!text) {
        Realloc(0);
        return;
    }
    const size_t bytes = std::strlen(text) + 1;
    std::memcpy(Realloc(bytes), text, bytes);
}

} // namespace norlib::string
