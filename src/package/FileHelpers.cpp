/*
 * File-system helpers over UTF-8 paths: existence, splitting a path at its last separator, and
 * creating a folder chain one component at a time.
 */
#include "package/FileHelpers.h"

#include <filesystem>
#include <system_error>

namespace package {

namespace {

constexpr std::size_t kMaxPathBytes = 4095;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

bool FileExists(const std::string& path) {
    std::error_code error;
    // symlink_status looks at a link itself, so a link whose target is gone still counts; any
    // lookup error gives false.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
           !error;
}

std::string DirectoryOf(std::string_view path) {
    // "/file" gives empty and "a\b/c" gives "a\b"; the root alone is never returned.
    std::size_t last = path.find_last_of("/\\");
    if (last == std::string_view::npos || last == 0)
        return {};
    return std::string(path.substr(0, last));
}

std::string FileNameOf(std::string_view path) {
    std::size_t last = path.find_last_of("/\\");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string FolderOf(std::string_view path) {
    // Only '/' counts here, so "a\b" has no folder.
    std::size_t last = path.rfind('/');
    if (last == std::string_view::npos || last == 0)
        return {};
    return std::string(path.substr(0, last));
}

bool CreateDirectoryPath(std::string_view path) {
    std::string built;
    std::size_t pos = 0;
    if (!path.empty() && IsSeparator(path[0]))
        built = "/";
    // "/a//b" builds "/a", then "/a/b", creating each one that is missing.
    while (pos < path.size()) {
        // Repeated separators count as one, so "a//b" still creates b.
        while (pos < path.size() && IsSeparator(path[pos]))
            ++pos;
        std::size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end == pos)
            break;
        std::string_view component = path.substr(pos, end - pos);
        // built already holds the earlier components with their separators, so the limit covers
        // the whole path so far.
        if (built.size() + component.size() > kMaxPathBytes)
            return false;
        built.append(component);
        pos = end;

        std::error_code error;
        auto status = std::filesystem::status(built, error);
        if (status.type() == std::filesystem::file_type::not_found) {
            std::error_code createError;
            std::filesystem::create_directory(built, createError);
            if (createError)
                return false;
        } else if (!error && status.type() != std::filesystem::file_type::directory) {
            return false;
        }
        // Any other lookup error: treated as an existing folder.
        built.push_back('/');
    }
    return true;
}

} // namespace package
