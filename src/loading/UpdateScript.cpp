/*
 * Writes the shell script that replaces the launcher's executable with a download. Every path is
 * quoted into one shell word, and the swap takes one move or two depending on where the local
 * directory lies.
 */
#include "loading/UpdateScript.h"

namespace loading {

// Each quote inside closes the quoted word, adds an escaped quote and reopens it, so it's becomes
// 'it'\''s'.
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
    const std::string exe = ShellQuote(executablePath);
    const std::string download = ShellQuote(downloadPath);
    const std::string quiet = " </dev/null >/dev/null 2>&1\n";
    std::string swap, leftovers = download;
    // E /g/Launcher with D /g/ matches, so the download moves straight over E; otherwise it first
    // becomes D plus the name, which also joins the files removed when the swap fails.
    if (localDirectory + name == executablePath) {
        // The local resource directory is the executable's own folder: one move does it.
        swap = "chmod --reference=" + exe + " -- " + download + " && mv -f -- " + download + " " + exe;
    } else {
        const std::string renamed = ShellQuote(localDirectory + name);
        swap = "mv -f -- " + download + " " + renamed + " && chmod --reference=" + exe + " -- " + renamed +
               " && mv -f -- " + renamed + " " + exe;
        leftovers += " " + renamed;
    }
    return "#!/bin/sh\n"
           "sleep 1\n"
           "if " +
           swap + "; then\n    exec " + exe + quiet + "fi\nrm -f -- " + leftovers + "\n" +
           kSkipUpdateVariable + "=1\nexport " + kSkipUpdateVariable + "\nexec " + exe + quiet;
}

} // namespace loading
