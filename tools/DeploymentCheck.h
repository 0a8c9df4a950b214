#pragma once
// The deployment check of launcher-tool inspect --online: asks the game server for the start data
// as the loading window does, fetches what the loading window fetches from the content server, and
// says what a player's launcher would trip over.

#include "package/LauncherSettings.h"

#include <string>
#include <vector>

namespace tool {

struct DeploymentCheckOptions {
    std::string startAddress; // as the launcher window hands it over, without connectPort
    int resources = 0;        // dictionary entries to fetch and check, in path order
    long timeoutMs = 30000;   // per request
};

// One line per problem; empty when the deployment is sound.
std::vector<std::string> CheckDeployment(const package::LauncherSettings& settings,
                                         const DeploymentCheckOptions& options);

} // namespace tool
