#include "StartupProblems.h"

#include "app/LocalResourceDirectory.h"
#include "app/StartPath.h"
#include "launcher/GameStartAddress.h"
#include "launcher/LauncherLinks.h"
#include "package/PackageProblems.h"
#include "package/SettingsKeys.h"
#include "package/qt/PackagePictures.h"

#include <set>

namespace tool {

namespace {

const char kRefused[] = " (the launcher refuses to start)";

void SpidProblems(const std::string& spid, const std::string& executableName, std::vector<std::string>& out) {
    switch (app::FindSpidProblem(spid, executableName)) {
    case app::SpidProblem::LeavesFolder:
        out.push_back("spid is \"" + spid + "\": it must name folders below the launcher's folder" +
                      kRefused);
        break;
    case app::SpidProblem::NamesExecutable:
        out.push_back("spid is \"" + spid + "\": its first folder has the launcher's own file name, \"" +
                      executableName + "\", so it cannot be created" + kRefused);
        break;
    case app::SpidProblem::None:
        break;
    }
}

// Without a start address the login page starts the game: it must be there, and its own
// address must not read as a game start.
void LoginPageProblems(const package::LauncherSettings& settings, std::vector<std::string>& out) {
    if (app::ChooseStartPath(settings.firstUrl, {}).kind != app::StartPath::LauncherWindow)
        return;
    const std::vector<std::string> pages = launcher::HtmlAreaPages(settings);
    if (pages.empty())
        out.push_back("no link of type " + std::to_string(launcher::kHtmlAreaLinkType) +
                      " holds the login page and firstUrl names no start address: the launcher window "
                      "waits for its page for ever");
    for (const auto& page : pages)
        if (launcher::GameStartAddress(page, settings.gameheader))
            out.push_back("gameheader \"" + settings.gameheader +
                          "\" matches the login page's own address \"" + page +
                          "\": the page itself would start the game (an endless loading window)");
}

void PictureProblems(const package::LauncherConfig& config, const package::LauncherSettings& settings,
                     std::vector<std::string>& out) {
    std::set<std::string> checked;
    for (const auto& item : package::RequiredItems(settings)) {
        if (!item.ends_with(".png") || !checked.insert(item).second)
            continue;
        std::vector<std::uint8_t> bytes;
        if (config.ReadItem(item, bytes) && !package::DecodesAsPicture(bytes))
            out.push_back(item + " does not decode as a picture (the launcher shows nothing of it)");
    }
}

} // namespace

std::vector<std::string> FindStartupProblems(const package::LauncherConfig& config,
                                             const package::LauncherSettings& settings,
                                             const std::string& executableName) {
    std::vector<std::string> problems;
    for (const auto& out : package::FindSettingsOutOfLimits(settings))
        problems.push_back(std::string(out.key) + " is " + std::to_string(out.value) + ", outside " +
                           std::to_string(out.minimum) + " to " + std::to_string(out.maximum) + kRefused);
    SpidProblems(settings.spid, executableName, problems);
    LoginPageProblems(settings, problems);
    PictureProblems(config, settings, problems);
    return problems;
}

} // namespace tool
