#pragma once
// Pluggable log hook of the service layer. Without a sink nothing is formatted and the calls
// return 0; texts are UTF-8.

namespace norlib {

enum LogLevel { LogLevelInfo = 2, LogLevelError = 3 };

// Receives each formatted message with its level and byte length; its result is Log's result.
using LogSink = int (*)(int level, const char* text, int length);

void SetLogSink(LogSink sink);

int Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Logs at the error level, followed by " <code> " and the system's text for the code.
int LogError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace norlib
