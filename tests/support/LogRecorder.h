#pragma once
// Installs itself as the service log sink for its lifetime and keeps every message.

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

struct LogEntry {
    int level;
    std::string text;
};

class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<LogEntry> Entries();
    // Messages equal to text.
    int Count(const std::string& text);
    // Waits until a message equal to text was logged (the service logs from its own threads).
    bool WaitFor(const std::string& text, int timeoutMs = 10000);
    bool Has(int level, const std::string& text);

private:
    static int Sink(int level, const char* text, int length);

    std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

} // namespace testing_support
