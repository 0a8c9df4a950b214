#pragma once
// A player's Wayland session for end-to-end tests: Debian's weston with its headless back end and
// software renderer, XWayland beside it, in a runtime folder of its own; pictures of the screen
// through the compositor (weston's screenshooter, allowed by --debug).

#include "support/ChildProcess.h"
#include "support/LauncherTool.h"
#include "support/PollUntil.h"
#include "support/TempDir.h"
#include "support/TextFile.h"

#include <QImage>
#include <QString>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace testing_support {

class WestonSession {
public:
    static constexpr const char* kSocket = "wayland-test";

    // Empty when the session is up, else what failed.
    std::string Start(int width, int height) {
        m_runtime = std::make_unique<TempDir>();
        const std::string log = (*m_runtime / "weston.log").string();
        m_server = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman",
                                     "--xwayland", std::string("--socket=") + kSocket,
                                     "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                     "--debug", "--log=" + log},
            std::vector<std::string>{"XDG_RUNTIME_DIR=" + m_runtime->path().string()}, "/dev/null",
            "/dev/null");
        // XWayland's display is taken (and announced) before weston takes clients.
        std::smatch found;
        const std::regex announced("xserver listening on display (:[0-9]+)");
        if (!PollUntil(
                [&] {
                    const std::string text = ReadText(log);
                    if (!std::regex_search(text, found, announced) ||
                        !std::filesystem::exists(*m_runtime / kSocket))
                        return false;
                    m_display = found[1];
                    return true;
                },
                std::chrono::seconds(20), std::chrono::milliseconds(20)))
            return "weston did not start: " + ReadText(log);
        return {};
    }

    // What a program started in this session needs in its environment.
    std::vector<std::string> Environment() const {
        return {"XDG_RUNTIME_DIR=" + m_runtime->path().string(), std::string("WAYLAND_DISPLAY=") + kSocket,
                "DISPLAY=" + m_display, "XDG_SESSION_TYPE=wayland"};
    }

    // The screen as the compositor shows it; null when the picture could not be taken.
    QImage Screenshot() {
        const std::filesystem::path folder = *m_runtime / "shots";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::vector<std::string> environment = Environment();
        // The screenshooter writes into its working folder.
        RunProgram({"/bin/sh", "-c", "cd '" + folder.string() + "' && exec /usr/bin/weston-screenshooter"},
                   20000, environment);
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            return QImage(QString::fromStdString(entry.path().string()))
                .convertToFormat(QImage::Format_RGB32);
        return {};
    }

private:
    std::unique_ptr<TempDir> m_runtime;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_display;
};

} // namespace testing_support
