#pragma once
// Stand-ins for the game window and the host system of the game-host bridge: each call is
// recorded as one line of text, in order, in a log both share.

#include "game/GameHostSystem.h"
#include "game/GameWindowActions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

using CallLog = std::vector<std::string>;

class RecordingGameButton : public game::IGameButton {
public:
    RecordingGameButton(CallLog& log, int type) : m_log(log), m_type(type) {}
    void SetLinkUrl(const std::string& url) override {
        m_log.push_back("button " + std::to_string(m_type) + " SetLinkUrl " + url);
    }
    void ShowNormal() override { m_log.push_back("button " + std::to_string(m_type) + " ShowNormal"); }

private:
    CallLog& m_log;
    int m_type;
};

class RecordingGameWindow : public game::IGameWindowActions {
public:
    explicit RecordingGameWindow(CallLog& log) : m_log(log) {}

    void AddButton(int type) { m_buttons[type] = std::make_unique<RecordingGameButton>(m_log, type); }

    void EndGameWindow() override { m_log.push_back("EndGameWindow"); }
    game::IGameButton* FindButtonByType(int type) override {
        auto it = m_buttons.find(type);
        return it == m_buttons.end() ? nullptr : it->second.get();
    }
    void SetDrawnTitle(const std::string& title) override { m_log.push_back("SetDrawnTitle " + title); }
    void LayoutChildren() override { m_log.push_back("LayoutChildren"); }
    bool IsMinimisedByButton() const override { return minimisedByButton; }
    void StartTaskbarFlashTimer() override { m_log.push_back("StartTaskbarFlashTimer"); }
    bool IsFullScreen() const override { return fullScreen; }
    void EnterFullScreen() override { m_log.push_back("EnterFullScreen"); }
    void LeaveFullScreen() override { m_log.push_back("LeaveFullScreen"); }
    void ToggleFullScreen() override { m_log.push_back("ToggleFullScreen"); }

    bool minimisedByButton = false;
    bool fullScreen = false;

private:
    CallLog& m_log;
    std::map<int, std::unique_ptr<RecordingGameButton>> m_buttons;
};

class RecordingHostSystem : public game::IGameHostSystem {
public:
    explicit RecordingHostSystem(CallLog& log) : m_log(log) {}

    void RestartLauncher() override { m_log.push_back("RestartLauncher"); }
    std::string MacAddress() override { return mac; }
    int LookUpPublicAddress(std::string& address) override {
        if (lookUpResult == 0)
            address = publicAddress;
        return lookUpResult;
    }

    std::string mac = "0a-1b-2c-3d-4e-5f";
    std::string publicAddress = "203.0.113.7";
    int lookUpResult = 0;

private:
    CallLog& m_log;
};

} // namespace testing_support
