#pragma once
// The controls the launcher window builds from the configured links, and the texts around them.

#include "package/LauncherSettings.h"

#include <string>
#include <vector>

namespace launcher {

constexpr int kLinkCommandBase = 200; // a button's command id is this plus its link type
constexpr int kOpenLinkCommand = 201;
constexpr int kMinimiseCommand = 202;
constexpr int kCloseCommand = 203;
constexpr int kFirstHtmlAreaId = 150;
constexpr int kHtmlAreaLinkType = 4; // a link of this type is an HTML area, not a button

enum class LinkControlKind { Button, HtmlArea };

struct tagLinkControl {
    LinkControlKind kind = LinkControlKind::Button;
    int number = 0;    // 1-based link number, which names the button's pictures
    int commandId = 0; // 201..203 for buttons, 150 + k for the k-th HTML area
    int x = 0;
    int y = 0;
    int width = 0; // HTML areas only: a button takes its picture's size
    int height = 0;
    const package::LinkEntry* link = nullptr;
};

// One control per link of type 1, 2, 3 (buttons) or 4 (HTML areas), in configuration order;
// other types build nothing.
std::vector<tagLinkControl> BuildLinkControls(const std::vector<package::LinkEntry>& links);

// "config/%d_n.png" (normal face) or "config/%d_d.png" (pressed face) of link `number`.
std::string ButtonImageName(int number, bool down);

// Where an HTML area starts and reloads: the command line's start page, else the link's url.
std::string StartPageFor(const package::LauncherSettings& settings, const package::LinkEntry& link);

// The start page of every HTML area, in the order the areas are built: F5 takes each area back
// to its own.
std::vector<std::string> HtmlAreaPages(const package::LauncherSettings& settings);

// "title V version".
std::string LauncherTitle(const package::LauncherSettings& settings);

} // namespace launcher
