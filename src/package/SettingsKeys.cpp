#include "package/SettingsKeys.h"

namespace package {

namespace {

using S = LauncherSettings;

// Larger windows than any screen shows; the window system would cut them anyway.
constexpr std::int32_t kLargestWindowSide = 16384;
// The resource service tries 200 ports from connectPort on; all of them must be ports.
constexpr std::int32_t kLastFirstServicePort = 65535 - 199;

// In the order the launcher reads them.
const SettingsKey<S> kGlobalKeys[] = {
    {"gameheader", &S::gameheader, 64},
    {.name = "minGameWidth", .field = &S::minGameWidth, .minimum = 0, .maximum = kLargestWindowSide},
    {.name = "minGameHeight", .field = &S::minGameHeight, .minimum = 0, .maximum = kLargestWindowSide},
    {.name = "loginWidth", .field = &S::loginWidth, .minimum = 0, .maximum = kLargestWindowSide},
    {.name = "loginHeight", .field = &S::loginHeight, .minimum = 0, .maximum = kLargestWindowSide},
    {"titleColor", &S::titleColor},
    {"title", &S::title, 128},
    {"firstUrl", &S::firstUrl, 128},
    {"BoRegedit", &S::BoRegedit},
    {"BoLihk", &S::BoLihk},
    {"notityTitle", &S::notityTitle, 64},
    {"notifyCloseTitle", &S::notifyCloseTitle, 64},
    {"initname", &S::initname, 64},
    {"suffix", &S::suffix, 48},
    {"from", &S::from, 64},
    {"clearFlashTitle", &S::clearFlashTitle, 64},
    {"clearFlashMsg", &S::clearFlashMsg, 128},
    {"closeMsg", &S::closeMsg, 64},
    {"versionUrl", &S::versionUrl, 128},
    {"exeUrl", &S::exeUrl, 128},
    {"server", &S::server, 64},
    {"version", &S::version, 64},
    {"spid", &S::spid, 20},
    {"hashkey", &S::hashkey, 32},
    {"hashdicttxt", &S::hashdicttxt, 32},
    {"hashdictzip", &S::hashdictzip, 32},
    {"BoPlaySwf", &S::BoPlaySwf},
    {"swf", &S::swf, 32},
    {"aesKey", &S::aesKey, 32, true},
    {"updateKey", &S::updateKey, 64},
    {"ipEchoUrl", &S::ipEchoUrl, 256},
    {"prefetchList", &S::prefetchList, 128},
    {.name = "port", .field = &S::port, .minimum = 0, .maximum = 65535},
    {"logintexts", &S::logintexts, 64},
    {"loginTextX", &S::loginTextX},
    {"loginTextY", &S::loginTextY},
    {"logx", &S::logx},
    {"logy", &S::logy},
    {"titlex", &S::titlex},
    {"titley", &S::titley},
    {.name = "connectPort", .field = &S::connectPort, .minimum = 0, .maximum = kLastFirstServicePort},
    {"cacheLimitMB", &S::cacheLimitMB},
};

const SettingsKey<LinkEntry> kLinkKeys[] = {
    {"x", &LinkEntry::x},           {"y", &LinkEntry::y},       {"width", &LinkEntry::width},
    {"height", &LinkEntry::height}, {"type", &LinkEntry::type}, {"url", &LinkEntry::url, 256},
};

const SettingsKey<MenuEntry> kMenuKeys[] = {
    {"title", &MenuEntry::title, 32},
    {"type", &MenuEntry::type},
};

const SettingsKey<GamePicEntry> kGamePicKeys[] = {
    {"x", &GamePicEntry::x},
    {"y", &GamePicEntry::y},
    {"width", &GamePicEntry::width},
    {"height", &GamePicEntry::height},
    {"interval", &GamePicEntry::interval},
    {"count", &GamePicEntry::count},
};

const SettingsKey<GameButtonEntry> kGameButtonKeys[] = {
    {"x", &GameButtonEntry::x},
    {"y", &GameButtonEntry::y},
    {"type", &GameButtonEntry::type},
    {"image", &GameButtonEntry::image},
    {"title", &GameButtonEntry::title, 32},
    {"url", &GameButtonEntry::url, 256},
    {"tips", &GameButtonEntry::tips, 32},
    {"color", &GameButtonEntry::color},
};

} // namespace

std::span<const SettingsKey<LauncherSettings>> GlobalKeys() {
    return kGlobalKeys;
}
std::span<const SettingsKey<LinkEntry>> LinkKeys() {
    return kLinkKeys;
}
std::span<const SettingsKey<MenuEntry>> MenuKeys() {
    return kMenuKeys;
}
std::span<const SettingsKey<GamePicEntry>> GamePicKeys() {
    return kGamePicKeys;
}
std::span<const SettingsKey<GameButtonEntry>> GameButtonKeys() {
    return kGameButtonKeys;
}

std::vector<SettingOutOfLimits> FindSettingsOutOfLimits(const LauncherSettings& settings) {
    std::vector<SettingOutOfLimits> found;
    for (const auto& key : GlobalKeys()) {
        if (const auto* member = std::get_if<std::int32_t S::*>(&key.field)) {
            const std::int32_t value = settings.*(*member);
            if (value < key.minimum || value > key.maximum)
                found.push_back({key.name, value, key.minimum, key.maximum});
        }
    }
    return found;
}

} // namespace package
