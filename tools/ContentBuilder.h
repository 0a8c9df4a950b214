#pragma once
// Builds a content tree for the content server from a folder of game resources and a game
// loader: the resources under their relative paths, the resource dictionary with every
// resource's check value, the dictionary archive, the loader and the check file.

#include "package/LauncherSettings.h"

#include <string>
#include <vector>

namespace tool {

struct ContentSummary {
    int resources = 0;
    unsigned long long bytes = 0;
    unsigned loaderValue = 0;
    unsigned dictionaryValue = 0;
    std::string prefetchName;               // where the prefetch list went, empty without one
    size_t prefetchNames = 0;               // names of the list
    std::vector<std::string> prefetchSkips; // "NAME: reason" for each name the launcher will skip
};

// The file names and the suffix list come from the settings: hashkey, hashdicttxt, hashdictzip,
// swf, suffix, and prefetchList for the copy of prefetchFile (the list file's own name when the
// settings name none). False with a message in `error` when something cannot be read or written,
// a resource path does not fit a dictionary record (255 bytes), or the prefetch list is over its
// bound or would sit under a name the launcher refuses or another file uses.
bool BuildContent(const std::string& resourcesDir, const std::string& loaderFile,
                  const std::string& prefetchFile, const std::string& outDir,
                  const package::LauncherSettings& names, ContentSummary& summary, std::string& error);

} // namespace tool
