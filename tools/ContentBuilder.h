#pragma once
// Builds a content tree for the content server from a folder of game resources and a game
// loader: the resources under their relative paths, the resource dictionary with every
// resource's check value, the dictionary archive, the loader and the check file.

#include "package/LauncherSettings.h"

#include <string>

namespace tool {

struct ContentSummary {
    int resources = 0;
    unsigned long long bytes = 0;
    unsigned loaderValue = 0;
    unsigned dictionaryValue = 0;
};

// The file names and the suffix list come from the settings: hashkey, hashdicttxt, hashdictzip,
// swf and suffix. False with a message in `error` when something cannot be read or written, or a resource
// path does not fit a dictionary record (255 bytes).
bool BuildContent(const std::string& resourcesDir, const std::string& loaderFile, const std::string& outDir,
                  const package::LauncherSettings& names, ContentSummary& summary, std::string& error);

} // namespace tool
