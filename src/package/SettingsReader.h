#pragma once
// Turns the parsed settings text into the settings record and checks what the launcher cannot
// run without.

#include "package/IniDocument.h"
#include "package/LauncherSettings.h"
#include "package/SettingsKeys.h"

#include <string>
#include <vector>

namespace package {

// Reads every key and record list of the document into settings. arguments are the process's
// command-line arguments without the program name; exactly one that is not "/autorun" becomes
// startPage. Never fails; ValidateSettings says whether the launcher can run with the result.
void ReadSettings(const IniDocument& document, const std::vector<std::string>& arguments,
                  LauncherSettings& settings, SettingsCounts* counts = nullptr);

// The start-up checks: an aesKey that is not exactly 16 bytes shows "len error" (caption
// "load fail"); no links ends start-up without a message. True when the launcher can go on.
bool ValidateSettings(const LauncherSettings& settings);

} // namespace package
