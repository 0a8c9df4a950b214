#include "app/CacheHousekeepingSetup.h"

#include "loading/CSelfUpdate.h"
#include "loading/UpdateScript.h"
#include "platform/Process.h"
#include "service/CFileService.h"

namespace app {

bool IsLauncherOwnFile(std::string_view path, const package::LauncherSettings& settings) {
    for (const std::string& name : {settings.hashdicttxt, settings.hashdictzip, settings.hashkey,
                                    settings.swf, std::string(loading::kUpdateScriptName)})
        if (path == name)
            return true;
    return loading::IsUpdateDownloadName(std::string(path), settings.exeUrl);
}

std::optional<CacheHousekeepingRules> MakeHousekeepingRules(const package::LauncherSettings& settings,
                                                            const std::string& localResourceDirectory) {
    if (settings.spid.find_first_not_of("/\\") == std::string::npos)
        return std::nullopt;
    CacheHousekeepingRules rules;
    rules.folder = localResourceDirectory;
    rules.dictionaryPath = localResourceDirectory + settings.hashdicttxt;
    // A copy: the pass may outlive the application object when it does not stop in time.
    rules.isOwnFile = [settings](std::string_view path) { return IsLauncherOwnFile(path, settings); };
    rules.wasRequested = [](std::string_view path) { return CFileService::WasRequested(std::string(path)); };
    rules.connectionFolders = [] { return CFileService::ConnectionFolders(); };
    rules.limitBytes =
        settings.cacheLimitMB > 0 ? static_cast<unsigned long long>(settings.cacheLimitMB) << 20 : 0;
    rules.sessionStart = platform::ProcessStartTime();
    return rules;
}

} // namespace app
