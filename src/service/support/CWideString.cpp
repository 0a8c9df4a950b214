#include "service/support/CWideString.h"

#include <cstdlib>
#include <cstring>

namespace norlib::string {

CWideString::CWideString(const char* text) {
    if (text) {
        const size_t bytes = std::strlen(text) + 1;
        std::memcpy(Realloc(bytes), text, bytes);
    }
}

char* CWideString::Realloc(size_t bytes) {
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

CAnsiString* CWideString::ToAnsi(CAnsiString* target) const {
    if (IsEmpty()) {
        if (target)
            target->Assign(nullptr);
        return target;
    }
    if (!target)
        target = new CAnsiString();
    target->Assign(text_);
    return target;
}

} // namespace norlib::string
