/*
 * Writes the launcher's log through a stdio stream whose writes go to a file that is rotated by
 * size. Every chunk stdio writes passes RedactSecrets first, and then WriteRotating counts its
 * bytes. The cookie is a heap RotatingFile that CloseRotating frees when the stream closes.
 * ChooseLogFilePlace picks the folder and name from an environment value or the state folder.
 */
#include "platform/RotatingLogFile.h"

#include "platform/UserFolders.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Matched as suffixes of a lowercased name, so "api_key" and "AuthToken" both match.
const char* const kSecretWords[] = {"password", "passwd",    "pwd", "pass",   "token", "key", "secret",
                                    "session",  "sessionid", "sid", "ticket", "sign",  "auth"};

bool EndsWithSecretWord(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (std::string_view word : kSecretWords)
        if (name.size() >= word.size() && name.compare(name.size() - word.size(), word.size(), word) == 0)
            return true;
    return false;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

bool EndsValue(char c) {
    return c == '&' || c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '<' || c == ',' || c == ';' ||
           c == '\n';
}

struct RotatingFile {
    std::string path;
    int files = 0;
    std::size_t maxBytes = 0;
    int fd = -1;
    std::size_t size = 0;

    bool Open() {
        // O_APPEND keeps writes at the end. The starting size comes from fstat, so an existing log
        // keeps its count toward maxBytes.
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        struct stat state {};
        size = fd >= 0 && fstat(fd, &state) == 0 ? static_cast<std::size_t>(state.st_size) : 0;
        return fd >= 0;
    }
    void Rotate() {
        close(fd);
        // With files = 3: name.1 becomes name.2 (replacing the oldest), then name becomes name.1,
        // and Open starts a new name.
        for (int n = files - 1; n >= 1; --n)
            std::rename((n == 1 ? path : path + "." + std::to_string(n - 1)).c_str(),
                        (path + "." + std::to_string(n)).c_str());
        // With one file or fewer, no copy is kept: the full log is deleted and started again.
        if (files <= 1)
            unlink(path.c_str());
        Open();
    }
};

ssize_t WriteRotating(void* cookie, const char* data, size_t length) {
    auto* file = static_cast<RotatingFile*>(cookie);
    const std::string text = RedactSecrets(std::string(data, length));
    // An empty file is never rotated, so a single chunk larger than maxBytes is still written
    // whole instead of rotating over and over.
    if (file->size > 0 && file->size + text.size() > file->maxBytes)
        file->Rotate();
    // The fd is negative when Open failed during a rotation.
    if (file->fd < 0)
        return -1;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(file->fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return -1;
        done += static_cast<std::size_t>(n);
    }
    file->size += done;
    // Reports the caller's length, not the redacted length, because stdio counts the bytes it
    // handed over.
    return static_cast<ssize_t>(length);
}

int CloseRotating(void* cookie) {
    auto* file = static_cast<RotatingFile*>(cookie);
    if (file->fd >= 0)
        close(file->fd);
    delete file;
    return 0;
}

} // namespace

LogFilePlace ChooseLogFilePlace(const char* logFileVariable, const std::string& stateHome) {
    if (logFileVariable && *logFileVariable) {
        const std::filesystem::path path = std::filesystem::absolute(logFileVariable);
        return {path.parent_path().string(), path.filename().string()};
    }
    return {stateHome + "/launcher", "launcher.log"};
}

LogFilePlace LauncherLogFilePlace() {
    return ChooseLogFilePlace(std::getenv("LAUNCHER_LOG"), StateHome());
}

FILE* OpenRotatingLogFile(const LogFilePlace& place, int files, std::size_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::is_directory(place.folder, error)) {
        std::filesystem::create_directories(place.folder, error);
        // The mode is set only when the folder was missing; an existing folder keeps its
        // permissions.
        chmod(place.folder.c_str(), 0700);
    }
    auto* file = new RotatingFile{place.folder + "/" + place.name, files, maxBytes};
    if (!file->Open()) {
        delete file;
        return nullptr;
    }
    // No read, seek or position callbacks, so the stream can only be written.
    cookie_io_functions_t functions{nullptr, &WriteRotating, nullptr, &CloseRotating};
    FILE* stream = fopencookie(file, "a", functions);
    if (!stream)
        CloseRotating(file);
    return stream;
}

std::string RedactSecrets(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '=') {
            out += text[i++];
            continue;
        }
        std::size_t nameStart = out.size();
        // The name is read backwards from the output already built, over letters, digits, '_' and
        // '-'.
        while (nameStart > 0 && IsNameChar(out[nameStart - 1]))
            --nameStart;
        out += text[i++];
        // An '=' with no name before it, or a name that is not secret, is copied as is.
        if (nameStart == out.size() - 1 ||
            !EndsWithSecretWord(out.substr(nameStart, out.size() - 1 - nameStart)))
            continue;
        std::size_t end = i;
        while (end < text.size() && !EndsValue(text[end]))
            ++end;
        // Example: "a=1&token=abc def" becomes "a=1&token=*** def". An empty value, as in
        // "token=&x", gets no "***".
        if (end > i)
            out += "***";
        i = end;
    }
    return out;
}

} // namespace platform
