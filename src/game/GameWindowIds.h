#pragma once
// Fixed identifiers of the game window: command ids of its buttons and menu items, its hot key,
// timer and tray icon, and the hit codes of its frame.

namespace game {

// Game button command id = its type + kGameButtonCommandBase.
constexpr int kGameButtonCommandBase = 180;
// Settings menu item id = its entry type + kSettingsMenuCommandBase.
constexpr int kSettingsMenuCommandBase = 2034;

enum GameButtonType {
    kButtonLink = 1,
    kButtonClose = 5,
    kButtonMaximise = 6,
    kButtonMinimise = 7,
    kButtonHideToTray = 8,
    kButtonRestore = 10,
    kButtonSettings = 11,
    kButtonGameLink = 12,
    kButtonNotice = 13,
};

enum GameCommandId {
    kCommandClose = kGameButtonCommandBase + kButtonClose,           // 185
    kCommandMaximise = kGameButtonCommandBase + kButtonMaximise,     // 186
    kCommandMinimise = kGameButtonCommandBase + kButtonMinimise,     // 187
    kCommandHideToTray = kGameButtonCommandBase + kButtonHideToTray, // 188
    kCommandRestore = kGameButtonCommandBase + kButtonRestore,       // 190
    kCommandSettingsMenu = kGameButtonCommandBase + kButtonSettings, // 191
    kCommandRelogin = kSettingsMenuCommandBase + 1,                  // 2035
    kCommandClearCache = kSettingsMenuCommandBase + 2,               // 2036
    kCommandToggleFullScreen = kSettingsMenuCommandBase + 3,         // 2037
    kCommandVersion = kSettingsMenuCommandBase + 4,                  // 2038
    kCommandStartAtBoot = kSettingsMenuCommandBase + 5,              // 2039
    kCommandMute = kSettingsMenuCommandBase + 100,                   // 2134, the launcher's own item
    kCommandOpenLogFolder = kSettingsMenuCommandBase + 101,          // 2135, the launcher's own item
    kCommandTrayExit = 2,                                            // IDCANCEL
};

constexpr int kBossHotKeyId = 0x5520;
constexpr int kTaskbarFlashTimerId = 102;
constexpr int kTaskbarFlashPeriodMs = 1000;
constexpr int kTrayIconId = 128;
constexpr int kFlashControlId = 170;
constexpr int kLogoControlId = 300;
// The tray tip holds at most this many characters.
constexpr int kTrayTipCharacters = 127;

// Answers of the frame's hit test.
enum HitCode {
    kHitClient = 1,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
};

} // namespace game
