#pragma once
// A small package for the loading window: its pictures as PNG items behind an executable image,
// and the settings that lay the window out.

#include "support/qt/Pictures.h"
#include "unit/package/PackageFixtures.h"

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <string>
#include <utility>
#include <vector>

namespace loading_test {

const QColor kBackground(100, 100, 100);
const QColor kFill(30, 200, 60);
const QColor kCloseNormal(0, 0, 255);
const QColor kCloseDown(255, 0, 0);

inline std::string Png(const QImage& image) {
    return testing_support::PngText(image);
}

using testing_support::Solid;

// 260 x 100 grey with a white (key-coloured) 10 x 10 corner; the bar spans (20, 70)-(220, 84),
// filled from a 4 x 14 piece of the style sheet; the close button (faces 8) sits at (230, 4).
inline std::string Settings(int connectPort) {
    std::string text =
        "[global]\nlinkCount=1\nspid=res\npicCount=19\nconnectPort=" + std::to_string(connectPort) +
        "\ntipmsg1=connecting\ntipmsg2=step %d done\ntipmsg3=failed: \ntipmsg4=retry %d\n"
        "[link1]\ntype=4\n"
        "[gamePic17]\nx=20\ny=70\nwidth=220\nheight=84\n"
        "[gamePic18]\nx=6\ny=2\nwidth=4\nheight=14\n"
        "[gamePic19]\nx=230\ny=4\ncount=8\n";
    return text;
}

inline std::vector<std::pair<std::string, std::string>> Pictures() {
    QImage background = Solid(260, 100, kBackground);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            background.setPixelColor(x, y, Qt::white);
    QImage style = Solid(20, 20, Qt::black);
    for (int y = 2; y < 16; ++y)
        for (int x = 6; x < 10; ++x)
            style.setPixelColor(x, y, kFill);
    return {{"config/update.png", Png(background)},
            {"config/style.png", Png(style)},
            {"config/8_n.png", Png(Solid(16, 16, kCloseNormal))},
            {"config/8_d.png", Png(Solid(16, 16, kCloseDown))}};
}

// Writes the executable with its package; items named in `leaveOut` are not packed.
inline void WritePackage(const std::filesystem::path& exe, int connectPort,
                         const std::string& leaveOut = "") {
    std::vector<std::pair<std::string, std::string>> items{{"config/cg.txt", Settings(connectPort)}};
    for (auto& item : Pictures())
        if (item.first != leaveOut)
            items.push_back(std::move(item));
    package_fixtures::WriteBytes(exe, package_fixtures::Concat(package_fixtures::ReadBytes("/bin/true"),
                                                               package_fixtures::MakeZip(items)));
}

} // namespace loading_test
