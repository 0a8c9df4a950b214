#pragma once
// Owned "wide" text. On this platform wide texts are UTF-8, like every text of the launcher, so the
// holder keeps UTF-8 bytes and ToAnsi is a copy.

#include "service/support/CAnsiString.h"

#include <cstddef>

namespace norlib::string {

class CWideString {
public:
    explicit CWideString(const char* text = nullptr);
    CWideString(const CWideString&) = delete;
    CWideString& operator=(const CWideString&) = delete;
    virtual ~CWideString() { Realloc(0); }

    virtual char* Realloc(size_t bytes);

    // Copies the text into target, or into a new string when target is null; an empty text
    // clears a given target. Returns the target.
    CAnsiString* ToAnsi(CAnsiString* target) const;

    const char* c_str() const { return text_; }
    bool IsEmpty() const { return !text_ || !*text_; }

private:
    char* text_ = nullptr;
};

} // namespace norlib::string
