#include "LogRecorder.h"

#include "service/support/Log.h"
#include "support/PollUntil.h"

#include <chrono>

namespace testing_support {
namespace {

LogRecorder* g_recorder = nullptr;

} // namespace

LogRecorder::LogRecorder() {
    g_recorder = this;
    norlib::SetLogSink(&LogRecorder::Sink);
}

LogRecorder::~LogRecorder() {
    norlib::SetLogSink(nullptr);
    g_recorder = nullptr;
}

int LogRecorder::Sink(int level, const char* text, int length) {
    LogRecorder* recorder = g_recorder;
    if (!recorder)
        return 0;
    std::lock_guard<std::mutex> guard(recorder->mutex_);
    recorder->entries_.push_back({level, std::string(text, static_cast<size_t>(length))});
    return length;
}

std::vector<LogEntry> LogRecorder::Entries() {
    std::lock_guard<std::mutex> guard(mutex_);
    return entries_;
}

int LogRecorder::Count(const std::string& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    int count = 0;
    for (const LogEntry& entry : entries_)
        count += entry.text == text;
    return count;
}

bool LogRecorder::Has(int level, const std::string& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const LogEntry& entry : entries_)
        if (entry.level == level && entry.text == text)
            return true;
    return false;
}

bool LogRecorder::WaitFor(const std::string& text, int timeoutMs) {
    return PollUntil([&] { return Count(text) > 0; }, std::chrono::milliseconds(timeoutMs));
}

} // namespace testing_support
