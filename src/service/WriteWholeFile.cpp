#include "service/WriteWholeFile.h"

#include "platform/ConfinedFolder.h"

bool WriteFileBeneath(const std::string& folder, const std::string& relative,
                      std::initializer_list<FilePiece> pieces, WriteOptions options) {
    size_t slash = relative.rfind('/');
    std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    platform::ConfinedFolder root(folder);
    platform::ConfinedFolder target = root.Subfolder(
        slash == std::string::npos ? std::string() : relative.substr(0, slash), options.createFolders);
    std::string temporary;
    platform::FileHandle file = target.CreateUniqueFile("." + name + ".part-", temporary);
    if (!file.IsOpen())
        return false;
    bool written = true;
    for (const FilePiece& piece : pieces)
        written = written && file.WriteAll(piece.data, piece.length);
    if (written && options.durable)
        written = file.SyncData();
    if (!written || !target.Replace(temporary, name)) {
        target.Remove(temporary);
        return false;
    }
    return true;
}

bool WriteWholeFile(const std::string& path, std::initializer_list<FilePiece> pieces) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return WriteFileBeneath(".", path, pieces, {});
    return WriteFileBeneath(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1), pieces, {});
}
