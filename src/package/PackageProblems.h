#pragma once
// What a publisher should hear about before shipping a package: every setting the launcher
// would trip over at run time, and every picture it would ask for and not find.

#include "package/LauncherSettings.h"
#include "package/SettingsReader.h"

#include <string>
#include <vector>

namespace package {

// The package items the launcher reads with these settings: the fixed pictures, the faces of
// the link buttons and of the loading window's close button, and the launcher movie when the
// Flash launcher window is on.
std::vector<std::string> RequiredItems(const LauncherSettings& settings);

// One line per problem; empty when the package is fit to ship. items: the package's item names.
std::vector<std::string> FindPackageProblems(const LauncherSettings& settings, const SettingsCounts& counts,
                                             const std::vector<std::string>& items);

} // namespace package
