#include "loading/UpdateScript.h"

namespace loading {

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string BuildUpdateScript(const std::string& executablePath, const std::string& localDirectory,
                              const std::string& downloadPath) {
    auto slash = executablePath.rfind('/');
    std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    std::string renamed = ShellQuote(localDirectory + name);
    std::string exe = ShellQuote(executablePath);
    return "#!/bin/sh\n"
           "sleep 1\n"
           "mv -f -- " +
           ShellQuote(downloadPath) + " " + renamed + "\n" + "chmod --reference=" + exe + " -- " + renamed +
           " && mv -f -- " + renamed + " " + exe + "\n" + "exec " + exe + " </dev/null >/dev/null 2>&1\n";
}

} // namespace loading
