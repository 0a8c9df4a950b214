#include "service/support/Log.h"

#include "service/support/CCSLock.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace norlib {
namespace {

// 1024 wide characters of the original buffer, each up to four bytes in UTF-8.
constexpr int kLogBufferBytes = 4096;

std::atomic<LogSink> g_sink{nullptr};

struct LogState {
    sync::lock::CCSLock lock;
    char buffer[kLogBufferBytes];
};

LogState& State() {
    static LogState state;
    return state;
}

// Cuts a truncated text back to the last whole UTF-8 character.
int TrimToCharacter(const char* text, int length) {
    int end = length;
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80)
        --end;
    if (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0x80)) {
        const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
        const int needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length - (end - 1) < needed)
            return end - 1;
    }
    return length;
}

int Append(char* buffer, int used, const char* format, va_list args) {
    if (used >= kLogBufferBytes - 1)
        return used;
    const int wrote =
        std::vsnprintf(buffer + used, static_cast<size_t>(kLogBufferBytes - used), format, args);
    if (wrote < 0)
        return used;
    if (used + wrote >= kLogBufferBytes)
        return TrimToCharacter(buffer, kLogBufferBytes - 1);
    return used + wrote;
}

int AppendFormat(char* buffer, int used, const char* format, ...) {
    va_list args;
    va_start(args, format);
    used = Append(buffer, used, format, args);
    va_end(args);
    return used;
}

} // namespace

void SetLogSink(LogSink sink) {
    g_sink.store(sink);
}

int Log(int level, const char* format, ...) {
    const LogSink sink = g_sink.load();
    if (!sink)
        return 0;
    LogState& state = State();
    sync::lock::CLockGuard guard(&state.lock);
    va_list args;
    va_start(args, format);
    const int length = Append(state.buffer, 0, format, args);
    va_end(args);
    state.buffer[length] = '\0';
    return sink(level, state.buffer, length);
}

int LogError(int code, const char* format, ...) {
    const LogSink sink = g_sink.load();
    if (!sink)
        return 0;
    LogState& state = State();
    sync::lock::CLockGuard guard(&state.lock);
    va_list args;
    va_start(args, format);
    int length = Append(state.buffer, 0, format, args);
    va_end(args);
    length = AppendFormat(state.buffer, length, " %d ", code);

    char system[4096];
    const char* text = strerror_r(code, system, sizeof system);
    int textLength = static_cast<int>(std::strlen(text));
    while (textLength > 0 && static_cast<unsigned char>(text[textLength - 1]) <= 32)
        --textLength;
    length = AppendFormat(state.buffer, length, "%.*s", textLength, text);
    state.buffer[length] = '\0';
    return sink(LogLevelError, state.buffer, length);
}

} // namespace norlib
