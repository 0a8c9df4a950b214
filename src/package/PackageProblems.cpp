/*
 * Lists the package items the launcher will read for a settings record, and checks the record and
 * the package's item names for what would fail at run time. FindPackageProblems adds one line per
 * problem in a fixed order: key length, counts and port, list limits, loading-window pictures,
 * picture references, then items from RequiredItems absent from the package.
 */
#include "package/PackageProblems.h"

#include <set>

namespace package {

namespace {

// The loading window takes its progress bar, fill piece and close button from these entries.
constexpr int kLoadingPicFirst = 17;
// gamePic 19's count field gives the face number of the loading window's close button, so it is
// read only when at least 19 gamePics exist.
constexpr int kLoadingCloseButtonPic = 19;

std::string FaceItem(int number, const char* state) {
    return "config/" + std::to_string(number) + "_" + state + ".png";
}

// gamePic numbers are 1-based: with 20 entries, 1 to 20 name one, while 0 and 21 name none.
bool NamesGamePic(const LauncherSettings& settings, std::int32_t number) {
    return number >= 1 && static_cast<std::size_t>(number) <= settings.gamePics.size();
}

} // namespace

std::vector<std::string> RequiredItems(const LauncherSettings& settings) {
    std::vector<std::string> items{"config/cg.txt", "config/main1.png", "config/update.png",
                                   "config/style.png", "config/logo.png"};
    // Link types 1 to 3 need an _n and a _d picture named by their 1-based position: a second link
    // of type 3 asks for config/2_n.png and config/2_d.png; type 4 needs none.
    for (std::size_t i = 0; i < settings.links.size(); ++i) {
        int type = settings.links[i].type;
        if (type >= 1 && type <= 3) {
            items.push_back(FaceItem(static_cast<int>(i + 1), "n"));
            items.push_back(FaceItem(static_cast<int>(i + 1), "d"));
        }
    }
    if (settings.gamePics.size() >= kLoadingCloseButtonPic) {
        // Example: a count of 7 there asks for config/7_n.png and config/7_d.png, which may be the
        // same items as a link's faces.
        int face = settings.gamePics[kLoadingCloseButtonPic - 1].count;
        items.push_back(FaceItem(face, "n"));
        items.push_back(FaceItem(face, "d"));
    }
    if (settings.BoPlaySwf)
        items.push_back("config/launcher.swf");
    return items;
}

std::vector<std::string> FindPackageProblems(const LauncherSettings& settings, const SettingsCounts& counts,
                                             const std::vector<std::string>& items) {
    std::vector<std::string> problems;
    if (settings.aesKey.size() != 16)
        problems.push_back("aesKey is " + std::to_string(settings.aesKey.size()) +
                           " bytes long, it must be exactly 16 (the launcher stops with \"len error\")");
    if (counts.linkCount < 1)
        problems.push_back("linkCount is " + std::to_string(counts.linkCount) +
                           ", it must be 1 or more (the launcher ends without a message)");
    if (settings.connectPort < 1)
        problems.push_back("connectPort is " + std::to_string(settings.connectPort) +
                           ", it must be 1 or more");

    const std::pair<const char*, std::int32_t> listCounts[] = {{"linkCount", counts.linkCount},
                                                               {"menuCount", counts.menuCount},
                                                               {"picCount", counts.picCount},
                                                               {"gameButtonCount", counts.gameButtonCount}};
    for (const auto& [key, count] : listCounts)
        if (count > kMaxListEntries)
            problems.push_back(std::string(key) + " is " + std::to_string(count) + ", only the first " +
                               std::to_string(kMaxListEntries) + " sections are read");

    // The test uses the number of entries read, the message the declared count.
    if (settings.gamePics.size() < kLoadingCloseButtonPic)
        problems.push_back("picCount is " + std::to_string(counts.picCount) +
                           ", the loading window needs gamePic" + std::to_string(kLoadingPicFirst) +
                           " to gamePic" + std::to_string(kLoadingCloseButtonPic));

    // Each edge image must name an existing gamePic; with the default 9 in all eight slots, nine
    // gamePics suffice.
    for (std::size_t i = 0; i < settings.edgeImages.size(); ++i)
        if (!NamesGamePic(settings, settings.edgeImages[i]))
            problems.push_back("edgeImage" + std::to_string(i + 1) + " is " +
                               std::to_string(settings.edgeImages[i]) + ", which names no gamePic section");
    for (std::size_t i = 0; i < settings.gameButtons.size(); ++i)
        if (!NamesGamePic(settings, settings.gameButtons[i].image))
            problems.push_back("gamebutton" + std::to_string(i + 1) + " image is " +
                               std::to_string(settings.gameButtons[i].image) +
                               ", which names no gamePic section (the button is left out)");

    std::set<std::string> present(items.begin(), items.end());
    std::set<std::string> reported;
    // reported keeps a name listed twice by RequiredItems, such as a close-button face shared with
    // a link, from being reported twice.
    for (const auto& item : RequiredItems(settings))
        if (!present.count(item) && reported.insert(item).second)
            problems.push_back("missing " + item);
    return problems;
}

} // namespace package
