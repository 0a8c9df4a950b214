#pragma once
// Small file-system helpers shared by the subsystems. Paths are UTF-8; both "/" and "\"
// separate components in what callers pass in.

#include <string>
#include <string_view>

namespace package {

// True when the file-system entry exists.
bool FileExists(const std::string& path);

// The part of path before its last separator; empty when it has none or only a leading one.
std::string DirectoryOf(std::string_view path);

// The part of path after its last separator ("/" or "\"); the whole path when it has none.
std::string FileNameOf(std::string_view path);

// The folder of a file-system path: the part before its last "/" (a "\" is part of a Linux file
// name); empty when it has none or only a leading one.
std::string FolderOf(std::string_view path);

// Creates every missing folder along path. Fails when a component exists as something other
// than a folder, when a folder cannot be created, or when the path exceeds 4095 bytes.
bool CreateDirectoryPath(std::string_view path);

} // namespace package
