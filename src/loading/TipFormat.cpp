#include "loading/TipFormat.h"

#include <cstdio>
#include <cstring>

namespace loading {

std::string FormatTip(const std::string& format, int number) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width]conversion with an integer conversion.
        size_t end = i + 1;
        while (end < format.size() && std::strchr("-+ 0#", format[end]))
            ++end;
        while (end < format.size() && end - i < 8 && format[end] >= '0' && format[end] <= '9')
            ++end;
        if (end < format.size() && std::strchr("dixXu", format[end])) {
            std::string spec = format.substr(i, end - i + 1);
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), spec.c_str(), number);
            out += buffer;
            i = end;
        } else {
            out += '%';
        }
    }
    return out;
}

} // namespace loading
