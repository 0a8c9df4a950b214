#pragma once
// Owned, zero-terminated narrow text; null when there is no text.

#include <cstddef>

namespace norlib::string {

class CAnsiString {
public:
    CAnsiString() = default;
    explicit CAnsiString(const char* text) { Assign(text); }
    CAnsiString(const CAnsiString&) = delete;
    CAnsiString& operator=(const CAnsiString&) = delete;
    virtual ~CAnsiString() { Realloc(0); }

    // A size of 0 frees the storage; any other size reallocates it to that many bytes.
    virtual char* Realloc(size_t bytes);

    void Assign(const char* text);
    const char* c_str() const { return text_; }
    bool IsEmpty() const { return !text_ || !*text_; }

private:
    char* text_ = nullptr;
};

} // namespace norlib::string
