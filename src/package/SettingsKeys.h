#pragma once
// Every key of "config/cg.txt": its name, the field of the settings record it fills and the
// field's storage limit. The settings reader fills the record from these tables and the
// publisher's report prints the record from them. A key's default is the initial value of its
// field in LauncherSettings.h.

#include "package/LauncherSettings.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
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

template <typename Record> struct SettingsKey {
    // std::string: a text; int32: a number; uint32: a colour; bool: a flag (set at 1 or more).
    using Field =
        std::variant<std::string Record::*, std::int32_t Record::*, std::uint32_t Record::*, bool Record::*>;
    const char* name;
    Field field;
    std::size_t fieldSize = 0; // texts: the stored bytes plus a terminator; 0: unbounded
    bool secret = false;       // never shown in a report
    // Numbers: the values the launcher starts with; outside them it refuses to start.
    std::int32_t minimum = INT32_MIN;
    std::int32_t maximum = INT32_MAX;
    const char* effect = ""; // what the key does, for the publisher's reference
};

// A number of [global] outside its key's limits.
struct SettingOutOfLimits {
    const char* key;
    std::int32_t value;
    std::int32_t minimum;
    std::int32_t maximum;
};
std::vector<SettingOutOfLimits> FindSettingsOutOfLimits(const LauncherSettings& settings);

// The single keys of [global].
std::span<const SettingsKey<LauncherSettings>> GlobalKeys();

// Numbered keys of [global] filling a fixed array: "edgeImage1" ... "edgeImage8",
// "tipmsg1" ... "tipmsg5".
constexpr const char* kEdgeImageKey = "edgeImage";
constexpr const char* kTipMessageKey = "tipmsg";

// A record list: sections "<section>1" ... "<section>N" with N the count key of [global].
template <typename Record> struct ListSection {
    const char* name; // the list's name in the record and in reports
    const char* countKey;
    const char* section;
    std::vector<Record> LauncherSettings::*list;
    std::int32_t SettingsCounts::*count;
    std::span<const SettingsKey<Record>> keys;
};

std::span<const SettingsKey<LinkEntry>> LinkKeys();
std::span<const SettingsKey<MenuEntry>> MenuKeys();
std::span<const SettingsKey<GamePicEntry>> GamePicKeys();
std::span<const SettingsKey<GameButtonEntry>> GameButtonKeys();

// Calls visit with each record list in the record's order (links, gamePics, gameButtons, menus).
template <typename Visit> void ForEachListSection(Visit&& visit) {
    visit(ListSection<LinkEntry>{"links", "linkCount", "link", &LauncherSettings::links,
                                 &SettingsCounts::linkCount, LinkKeys()});
    visit(ListSection<GamePicEntry>{"gamePics", "picCount", "gamePic", &LauncherSettings::gamePics,
                                    &SettingsCounts::picCount, GamePicKeys()});
    visit(ListSection<GameButtonEntry>{"gameButtons", "gameButtonCount", "gamebutton",
                                       &LauncherSettings::gameButtons, &SettingsCounts::gameButtonCount,
                                       GameButtonKeys()});
    visit(ListSection<MenuEntry>{"menus", "menuCount", "menu", &LauncherSettings::menus,
                                 &SettingsCounts::menuCount, MenuKeys()});
}

} // namespace package
