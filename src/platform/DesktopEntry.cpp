#include "platform/DesktopEntry.h"

#include <fstream>
#include <sys/stat.h>

namespace platform {

namespace {

// Characters that force quoting of an Exec argument.
bool IsReserved(char c) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    return reserved.find(c) != std::string::npos;
}

// Escapes of the "string" value type: applied over the whole Exec value.
std::string EscapeStringValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string UnescapeStringValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char next = text[++i];
        switch (next) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += next;
        }
    }
    return out;
}

} // namespace

std::string QuoteExecArgument(const std::string& path) {
    std::string escaped;
    bool quote = false;
    for (char c : path) {
        if (c == '%') {
            escaped += "%%"; // field codes start with %
            continue;
        }
        if (IsReserved(c))
            quote = true;
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return quote ? "\"" + escaped + "\"" : escaped;
}

bool FirstExecArgument(const std::string& execValue, std::string& argument) {
    argument.clear();
    size_t i = execValue.find_first_not_of(" \t");
    if (i == std::string::npos)
        return false;
    bool quoted = execValue[i] == '"';
    if (quoted)
        ++i;
    for (; i < execValue.size(); ++i) {
        char c = execValue[i];
        if (quoted && c == '"')
            return !argument.empty();
        if (!quoted && (c == ' ' || c == '\t'))
            break;
        if (quoted && c == '\\' && i + 1 < execValue.size())
            c = execValue[++i];
        else if (c == '%' && i + 1 < execValue.size() && execValue[i + 1] == '%')
            ++i;
        argument += c;
    }
    return !quoted && !argument.empty();
}

bool WriteDesktopEntry(const std::string& entryPath, const std::string& name, const std::string& target) {
    {
        std::ofstream out(entryPath, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << "[Desktop Entry]\nType=Application\nName=" << EscapeStringValue(name)
            << "\nExec=" << EscapeStringValue(QuoteExecArgument(target)) << "\nTerminal=false\n";
        if (!out.flush())
            return false;
    }
    return chmod(entryPath.c_str(), 0755) == 0;
}

bool ReadDesktopEntryTarget(const std::string& entryPath, std::string& target) {
    std::ifstream in(entryPath, std::ios::binary);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inMainGroup && line.rfind("Exec", 0) == 0) {
            size_t eq = line.find('=');
            if (eq == std::string::npos || line.find_first_not_of(" \t", 4) != eq)
                continue; // Exec[locale] or another key
            return FirstExecArgument(UnescapeStringValue(line.substr(eq + 1)), target);
        }
    }
    return false;
}

} // namespace platform
