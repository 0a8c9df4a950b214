#pragma once
// The kind of every download the application issues, carried in the request's tagKind. The
// completion router hands kinds 1 to 5 to the loading window, the others to the self-update.

namespace loading {

enum DownloadKind {
    GameInfo = 1,
    HashKey = 2,
    HashDict = 3,
    GameLoader = 4,
    AsyncNotice = 5,
    VersionCheck = 6,
    UpdateDownload = 7,
    UpdateSignatureDownload = 8, // detached signature of the new executable
};

inline bool IsSelfUpdateKind(int kind) {
    return kind == VersionCheck || kind == UpdateDownload || kind == UpdateSignatureDownload;
}

} // namespace loading
