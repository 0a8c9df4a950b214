#include "service/support/CWideString.h"

#include "service/support/TextBlock.h"

#include <cstdlib>
#include <cstring>

namespace norlib::string {

CWideString::CWideString(const char* text) {
    CopyTextBlock(text_, text);
}

char* CWideString::Realloc(size_t bytes) {
    return ResizeTextBlock(text_, bytes);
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
