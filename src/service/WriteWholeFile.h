#pragma once
// Writes a file so that its name never shows a half-written state: the bytes go to a temporary
// file in the same folder, which then replaces the target by rename. A crash or a kill leaves
// either the old file or the complete new one (and at worst a stray temporary file). Used for the
// downloads the launcher installs (dictionary, game loader, new launcher) and for cache files.

#include <cstddef>
#include <initializer_list>
#include <string>

struct FilePiece {
    const void* data;
    size_t length;
};

// The file holds the pieces one after the other. False when it cannot be created or not all of
// the data could be written.
bool WriteWholeFile(const std::string& path, std::initializer_list<FilePiece> pieces);

inline bool WriteWholeFile(const std::string& path, const void* data, size_t length) {
    return WriteWholeFile(path, {FilePiece{data, length}});
}
