#pragma once
// Turns the parsed settings text into the settings record and checks what the launcher cannot
// run without.

#include "package/IniDocument.h"
#include "package/LauncherSettings.h"

#include <string>
#include <vector>

namespace package {

// Lists longer than this are cut: a count key far beyond any real skin would otherwise make
// the loader allocate entries for millions of absent sections.
constexpr int kMaxListEntries = 1024;

// The count keys as written, before any cut; kept for the publisher's checks.
struct SettingsCounts {
    std::int32_t linkCount = 0;
    std::int32_t menuCount = 0;
    std::int32_t picCount = 0;
    std::int32_t gameButtonCount = 0;
};

// Reads every key and record list of the document into settings. arguments are the process's
// command-line arguments without the program name; exactly one that is not "/autorun" becomes
// startPage. Never fails; ValidateSettings says whether the launcher can run with the result.
void ReadSettings(const IniDocument& document, const std::vector<std::string>& arguments,
                  LauncherSettings& settings, SettingsCounts* counts = nullptr);

// The start-up checks: an aesKey that is not exactly 16 bytes shows "len error" (caption
// "load fail"); no links ends start-up without a message. True when the launcher can go on.
bool ValidateSettings(const LauncherSettings& settings);

} // namespace package
