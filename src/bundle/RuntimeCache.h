#pragma once
// The user's cache of unpacked runtimes: one folder per runtime image, named by its key. A folder
// is used only once it is complete and still holds every file at its unpacked size; a runtime in
// use is held by a shared lock that the launcher keeps for its whole life, and runtimes that no
// process holds any more are removed when another one starts.

#include "bundle/RuntimeImage.h"

#include <string>

namespace bundle {

// Folder under which runtimes are unpacked: $XDG_CACHE_HOME/launcher-runtime, or
// $HOME/.cache/launcher-runtime.
std::string RuntimeCacheRoot();

struct ReadyRuntime {
    std::string folder; // the complete runtime
    int lockFd = -1;    // holds the runtime's shared lock; stays open across exec
};

// The runtime of `key` under `root`, checked, or unpacked from the image when missing or damaged;
// on failure `error` says why and nothing stays locked.
bool PrepareRuntime(const std::string& root, const std::string& key, int imageFd, const FileRange& image,
                    ReadyRuntime& ready, std::string& error);

// Removes every other runtime under `root` that no process holds.
void RemoveUnusedRuntimes(const std::string& root, const std::string& keepKey);

} // namespace bundle
