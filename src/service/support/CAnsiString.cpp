#include "service/support/CAnsiString.h"

#include "service/support/TextBlock.h"

namespace norlib::string {

char* CAnsiString::Realloc(size_t bytes) {
    return ResizeTextBlock(text_, bytes);
}

void CAnsiString::Assign(const char* text) {
    CopyTextBlock(text_, text);
}

} // namespace norlib::string
