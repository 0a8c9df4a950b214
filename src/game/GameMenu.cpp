#include "game/GameMenu.h"

#include "game/GameWindowIds.h"
#include "game/MuteSetting.h"

namespace game {

namespace {

constexpr int kVersionEntry = 4;
constexpr int kStartAtBootEntry = 5;

} // namespace

std::vector<tagMenuItem> BuildSettingsMenu(const std::vector<package::MenuEntry>& entries,
                                           const std::string& version, bool startAtBoot, bool muted,
                                           bool logFolder) {
    std::vector<tagMenuItem> items;
    for (const package::MenuEntry& entry : entries) {
        tagMenuItem item;
        item.id = static_cast<int>(static_cast<unsigned>(entry.type) + kSettingsMenuCommandBase);
        item.text = entry.type == kVersionEntry ? entry.title + version : entry.title;
        item.checked = entry.type == kStartAtBootEntry && startAtBoot;
        items.push_back(std::move(item));
    }
    items.push_back({kCommandMute, kMuteMenuText, muted});
    if (logFolder)
        items.push_back({kCommandOpenLogFolder, kLogFolderMenuText, false});
    return items;
}

MenuAction SettingsMenuAction(int commandId) {
    switch (commandId) {
    case kCommandRelogin:
        return MenuAction::Relogin;
    case kCommandClearCache:
        return MenuAction::ClearCache;
    case kCommandToggleFullScreen:
        return MenuAction::ToggleFullScreen;
    case kCommandMute:
        return MenuAction::ToggleMute;
    case kCommandOpenLogFolder:
        return MenuAction::OpenLogFolder;
    case kCommandStartAtBoot:
        return MenuAction::Nothing;
    default:
        return MenuAction::NotHandled;
    }
}

} // namespace game
