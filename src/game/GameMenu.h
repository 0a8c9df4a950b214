#pragma once
// The settings menu of the game window: its items from the menu entries and what choosing one does.

#include "game/IGameWindowView.h"
#include "package/LauncherSettings.h"

#include <string>
#include <vector>

namespace game {

// One item per menu entry, in order, id 2034 + type; the version item (type 4) shows the title
// followed by the version, the start-at-boot item (type 5) is checked when startAtBoot is set.
// The mute item comes last, checked while muted.
std::vector<tagMenuItem> BuildSettingsMenu(const std::vector<package::MenuEntry>& entries,
                                           const std::string& version, bool startAtBoot, bool muted);

enum class MenuAction {
    Relogin,
    ClearCache,
    ToggleFullScreen,
    ToggleMute,
    Nothing,   // handled, no action (the start-at-boot item only shows the setting)
    NotHandled // left to the ordinary command routing
};

MenuAction SettingsMenuAction(int commandId);

} // namespace game
