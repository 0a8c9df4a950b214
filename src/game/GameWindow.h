#pragma once
// The logic of the game window: its frame, buttons and display states, the bridge to the game
// movie, the boss key and tray icon, the settings menu and the close rules. The view (CGameDialog)
// turns its events into calls here and draws what this says.

#include "game/GameButtonSpecs.h"
#include "game/GameCloseRules.h"
#include "game/GameFrameSkin.h"
#include "game/GameHostBridge.h"
#include "game/GameWindowActions.h"
#include "game/GameWindowStates.h"
#include "game/IGameWindowView.h"
#include "package/LauncherSettings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game {

// A millisecond tick count that wraps at 32 bits, like the system's.
using MillisecondClock = std::function<uint32_t()>;

// What the game window takes from the run beside the settings.
struct tagGameWindowRun {
    std::string gameParameters;         // sent to the movie as _InitGameParams
    std::string executablePath;         // its name is the close question's caption without initname
    std::string localResourceDirectory; // holds the encrypted game frame (the swf setting)
    std::string startAtBootFile;        // StartAtBootConfigPath; its AutoBoot checks the menu item
    MillisecondClock clock;             // times the forwarded function keys; none: the system's
    std::string muteFile;               // MuteSettingPath of the game's data folder; empty: not kept
    std::string logFolder;              // the launcher log's folder; empty: the menu has no item for it
};

// A key press as the window's pre-translation sees it.
struct tagWindowKey {
    int functionKey = -1;   // 0 for F1 ... 11 for F12, -1 for any other key
    bool plainHome = false; // Home without modifiers
    bool escape = false;    // Escape
};

// Mouse messages of the tray icon.
enum class TrayMessage { LeftButtonUp, LeftButtonDoubleClick, RightButtonUp, Other };

class CGameWindow : public IGameWindowActions {
public:
    CGameWindow(const package::LauncherSettings& settings, tagGameWindowRun run, IGameWindowView& view,
                IGameHostSystem& system);

    const tagFrameSkin& FrameSkin() const { return m_skin; }
    const std::vector<tagGameButtonSpec>& Buttons() const { return m_buttons; }
    // title + " V" + version.
    std::string WindowText() const;
    const std::string& DrawnTitle() const { return m_drawnTitle; }
    tagMinimumSize MinimumWindowSize() const { return m_minimum; }
    bool IsMaximised() const { return m_states.IsMaximised(); }
    bool IsInTray() const { return m_inTray; }
    bool IsMuted() const { return m_muted; }
    // Sound off or back on, remembered for the game's next runs.
    void ToggleMute();
    GameDisplay Display() const { return m_states.Display(); }
    CGameHostBridge& Bridge() { return m_bridge; }

    // The Flash control's rectangle at creation: the normal-state area of a window that covers the
    // work area, in client coordinates.
    skin::tagRect InitialControlRect() const;
    // The control host messages go to and the close request stops; null when there is none.
    void SetFlashControl(platform::IShockwaveFlash* control);
    // Decrypts the game frame of the local resource directory into the control and starts it;
    // false when it did not load (the window then runs with an empty control).
    bool StartGameFrame();
    // The last steps of initialisation, once the children exist: maximised, laid out, and the
    // game parameters handed to the movie.
    void FinishInitialisation();

    // A command of a button, a menu or the window; false for ids it does not handle.
    bool OnCommand(int id);
    void OnCancel() { m_close.OnCancel(); }
    void MaximizeToWorkArea() { m_states.MaximizeToWorkArea(); }
    void RestoreNormal() { m_states.RestoreNormal(); }
    void HideToTray();
    void ShowSettingsMenu();
    void ConfirmRelogin() { m_close.ConfirmRelogin(); }
    void ConfirmClearCache() { m_close.ConfirmClearCache(); }

    // Whether Home reaches the window as a desktop-wide hot key (OnHotKey); without one the
    // window takes Home itself while it has the focus.
    void SetDesktopBossKey(bool registered) { m_desktopBossKey = registered; }
    // A key went down: true when it was consumed (F8, a function key forwarded to the game, the
    // boss key); false: deliver it normally.
    bool OnKeyDown(tagWindowKey key);
    // A key went up; the repeats of a held key do not count.
    void OnKeyUp(bool autoRepeat);
    // A double click at screen height y anywhere in the window: true when it toggled maximised
    // (strictly inside the title strip, not in full screen); the click is then consumed.
    bool OnDoubleClick(int screenY);
    void OnHotKey(int id);
    int OnTrayNotify(int iconId, TrayMessage message);
    // The tray icon's menu (mute, exit), and what its choice does: shown by the logic on a right
    // button message, or by a desktop whose tray shows the icon's menu itself.
    std::vector<tagMenuItem> TrayMenuItems() const;
    void OnTrayMenuChosen(int commandId);
    // The window came back from the minimised state (the taskbar or the window manager).
    void OnRestoreSystemCommand();
    // The window was resized or moved by the user or the window manager.
    void OnResized();
    void OnMoved();

    // The hit code of a screen point.
    int HitTestAt(skin::tagPoint screen) const;

    // IGameWindowActions
    void EndGameWindow() override { m_view.EndModal(); }
    IGameButton* FindButtonByType(int type) override;
    void SetDrawnTitle(const std::string& title) override { m_drawnTitle = title; }
    void LayoutChildren() override { m_states.LayoutChildren(); }
    bool IsMinimisedByButton() const override { return m_minimisedByButton; }
    void StartTaskbarFlashTimer() override { m_view.StartTaskbarFlash(); }
    bool IsFullScreen() const override { return m_states.IsFullScreen(); }
    void EnterFullScreen() override { m_states.EnterFullScreen(); }
    void LeaveFullScreen() override { m_states.LeaveFullScreen(); }
    void ToggleFullScreen() override { m_states.ToggleFullScreen(); }

private:
    const package::LauncherSettings& m_settings;
    tagGameWindowRun m_run;
    IGameWindowView& m_view;
    tagFrameSkin m_skin;
    std::vector<tagGameButtonSpec> m_buttons;
    tagMinimumSize m_minimum;
    CGameWindowStates m_states;
    CGameHostBridge m_bridge;
    CGameCloseRules m_close;
    std::string m_drawnTitle;
    platform::IShockwaveFlash* m_control = nullptr;
    bool m_startAtBoot = false;
    bool m_muted = false;
    bool m_desktopBossKey = false;
    bool m_initialised = false;
    bool m_minimisedByButton = false;
    bool m_inTray = false;
};

} // namespace game
