#pragma once
// Writes a file so that its name never shows a half-written state: the bytes go to a temporary
// file in the same folder, which then replaces the target by rename. A crash or a kill leaves
// either the old file or the complete new one (and at worst a stray temporary file). Temporary
// names are random and created exclusively, so nothing planted under a guessed name is written
// through. Used for the downloads the launcher installs (dictionary, game loader, new launcher)
// and for cache files.

#include <cstddef>
#include <initializer_list>
#include <string>

struct FilePiece {
    const void* data;
    size_t length;
};

struct WriteOptions {
    // Missing folders between the folder and the file are created.
    bool createFolders = false;
    // The data reaches the disk before the rename, so a power cut never leaves a file of the
    // right length with the wrong bytes under the name.
    bool durable = false;
};

// Writes relative ("/"-separated) below folder, holding the pieces one after the other; no symlink
// below folder is followed. False when it cannot be created or not all of the data was written.
bool WriteFileBeneath(const std::string& folder, const std::string& relative,
                      std::initializer_list<FilePiece> pieces, WriteOptions options);

// The same for a file in an existing folder given by the file's whole path.
bool WriteWholeFile(const std::string& path, std::initializer_list<FilePiece> pieces);

inline bool WriteWholeFile(const std::string& path, const void* data, size_t length) {
    return WriteWholeFile(path, {FilePiece{data, length}});
}
