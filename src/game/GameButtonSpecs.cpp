#include "game/GameButtonSpecs.h"

#include "game/GameWindowIds.h"

namespace game {

std::vector<tagGameButtonSpec> GameButtonSpecs(const package::LauncherSettings& settings) {
    std::vector<tagGameButtonSpec> specs;
    for (size_t i = 0; i < settings.gameButtons.size(); ++i) {
        const package::GameButtonEntry& entry = settings.gameButtons[i];
        const long long n = static_cast<long long>(entry.image) - 1;
        if (n < 0 || n >= static_cast<long long>(settings.gamePics.size()))
            continue;
        const package::GamePicEntry& pic = settings.gamePics[static_cast<size_t>(n)];
        tagGameButtonSpec spec;
        spec.entryIndex = static_cast<int>(i);
        spec.type = entry.type;
        // Wraps instead of overflowing for outlandish types; such ids match no command anyway.
        spec.commandId = static_cast<int>(static_cast<unsigned>(entry.type) + kGameButtonCommandBase);
        spec.x = entry.x;
        spec.y = entry.y;
        spec.width = pic.width;
        spec.height = pic.height;
        const int step = pic.height + pic.interval;
        spec.normalFace = {pic.x, pic.y, pic.x + pic.width, pic.y + pic.height};
        spec.downFace = spec.normalFace.Offset(0, step);
        spec.overFace = spec.normalFace.Offset(0, 2 * step);
        spec.hiddenAtStart = entry.type == kButtonNotice;
        specs.push_back(spec);
    }
    return specs;
}

} // namespace game
