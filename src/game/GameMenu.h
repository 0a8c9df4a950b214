#pragma once
// The settings menu of the game window: its items from the menu entries and what choosing one does.

#include "game/IGameWindowView.h"
#include "package/LauncherSettings.h"

#include <string>
#include <vector>

namespace game {

// The launcher's own item that opens the log's folder, so that a player can send the log.
inline constexpr char kLogFolderMenuText[] = "打开日志文件夹";

// One item per menu entry, in order, id 2034 + type; the version item (type 4) shows the title
// followed by the version, the start-at-boot item (type 5) is checked when startAtBoot is set.
// The mute item follows, checked while muted, and the log folder's item comes last when there is
// a log folder.
std::vector<tagMenuItem> BuildSettingsMenu(const std::vector<package::MenuEntry>& entries,
                                           const std::string& version, bool startAtBoot, bool muted,
                                           bool logFolder = false);

enum class MenuAction {
    Relogin,
    ClearCache,
    ToggleFullScreen,
    ToggleMute,
    OpenLogFolder,
    Nothing,   // handled, no action (the start-at-boot item only shows the setting)
    NotHandled // left to the ordinary command routing
};

MenuAction SettingsMenuAction(int commandId);

} // namespace game
