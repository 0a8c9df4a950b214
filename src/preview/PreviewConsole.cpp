#include "preview/PreviewConsole.h"

namespace preview {

namespace {

std::string OnOneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            line += "&#10;";
        else if (c == '\r')
            line += "&#13;";
        else
            line += c;
    }
    return line;
}

} // namespace

void PreviewConsole::Line(std::FILE* stream, const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

void PreviewConsole::OnTrace(const std::string& text) {
    // A debug player logs a trace line by line; "\r\n", "\n" and "\r" all end a line.
    size_t start = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", start);
        Line(out_,
             "trace: " + text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return;
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
}

void PreviewConsole::OnFlashCall(const std::string& request) {
    Line(out_, "call: " + OnOneLine(request));
}

void PreviewConsole::OnFSCommand(const std::string& command, const std::string& arguments) {
    Line(out_, "fscommand: " + OnOneLine(command) + " " + OnOneLine(arguments));
    if (command == "quit" && onEnd_)
        onEnd_(0);
}

void PreviewConsole::OnPlayerError(const std::string& message) {
    Line(err_, "launcher-preview: " + OnOneLine(message));
    if (onEnd_)
        onEnd_(1);
}

} // namespace preview
