/*
 * Finds the user's XDG folders from the environment with fallbacks under $HOME, the desktop folder
 * from user-dirs.dirs, and this program's own path. It also checks whether a folder or file can be
 * written or replaced.
 */
#include "platform/UserFolders.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

std::string Home() {
    const char* home = std::getenv("HOME");
    // An unset HOME gives an empty string, so the fallbacks become "/.config" and the like.
    return home ? home : "";
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    // Values that are not absolute paths are ignored and the fallback is used.
    return value && *value == '/' ? std::string(value) : fallback;
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop" (a shell assignment, always quoted,
// where only $HOME is expanded).
bool ParseUserDir(const std::string& line, const std::string& name, std::string& out) {
    std::string prefix = name + "=\"";
    if (line.rfind(prefix, 0) != 0)
        return false;
    auto end = line.rfind('"');
    // The last quote must come after the opening one. A line with only the opening quote is
    // rejected.
    if (end <= prefix.size() - 1)
        return false;
    std::string value = line.substr(prefix.size(), end - prefix.size());
    if (value.rfind("$HOME", 0) == 0)
        value = Home() + value.substr(5);
    if (value.empty() || value[0] != '/')
        return false;
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash is dropped and the character after it is kept; a lone final backslash is
        // kept.
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    out = unescaped;
    return true;
}

} // namespace

std::string BundlePath() {
    // The static is initialized once, thread-safely, so the variable is read and removed only on
    // the first call.
    static const std::string path = [] {
        const char* value = std::getenv(kBundlePathVariable);
        std::string bundle = value && *value == '/' ? value : "";
        unsetenv(kBundlePathVariable);
        return bundle;
    }();
    return path;
}

std::string ExecutablePath() {
    if (std::string bundle = BundlePath(); !bundle.empty())
        return bundle;
    char buffer[PATH_MAX];
    // readlink does not add a terminator; the returned length bounds the string.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

bool IsWritableFolder(const std::string& folder) {
    struct statvfs info {};
    if (statvfs(folder.c_str(), &info) != 0 || (info.f_flag & ST_RDONLY))
        return false;
    return access(folder.c_str(), W_OK) == 0;
}

bool IsReplaceableFile(const std::string& path) {
    const auto slash = path.rfind('/');
    // "a.txt" gives ".", "/a" gives "/", and "/x/y" gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return access(path.c_str(), W_OK) == 0 && IsWritableFolder(folder);
}

std::string ConfigHome() {
    return EnvOr("XDG_CONFIG_HOME", Home() + "/.config");
}

std::string DataHome() {
    return EnvOr("XDG_DATA_HOME", Home() + "/.local/share");
}

std::string StateHome() {
    return EnvOr("XDG_STATE_HOME", Home() + "/.local/state");
}

std::string DesktopFolder() {
    std::ifstream dirs(ConfigHome() + "/user-dirs.dirs");
    std::string line, desktop;
    // The first matching line wins. A missing file leaves the stream failed, and the loop does not
    // run.
    while (std::getline(dirs, line)) {
        if (ParseUserDir(line, "XDG_DESKTOP_DIR", desktop))
            return desktop;
    }
    return Home() + "/Desktop";
}

} // namespace platform
