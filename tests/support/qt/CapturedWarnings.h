#pragma once
// Log messages of the application kept for a test to count.

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace testing_support {

// The application's log messages (the player's warnings among them), kept while an object of
// this type lives.
class CapturedWarnings {
public:
    CapturedWarnings() { s_previous = qInstallMessageHandler(&CapturedWarnings::Handle); }
    ~CapturedWarnings() {
        qInstallMessageHandler(s_previous);
        s_lines.clear();
    }
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;
    int Count(const QString& part) const {
        return int(std::count_if(s_lines.begin(), s_lines.end(),
                                 [&](const QString& line) { return line.contains(part); }));
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        s_lines.push_back(message);
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
    static inline std::vector<QString> s_lines;
};

} // namespace testing_support
