#include "game/GameFrameSkin.h"

#include <algorithm>
#include <climits>

namespace game {

tagFrameSkin FrameSkinFromSettings(const package::LauncherSettings& settings) {
    tagFrameSkin skin;
    for (int piece = 0; piece < kFramePieceCount; ++piece) {
        const long long index = static_cast<long long>(settings.edgeImages[piece]) - 1;
        if (index < 0 || index >= static_cast<long long>(settings.gamePics.size()))
            continue;
        const package::GamePicEntry& pic = settings.gamePics[static_cast<size_t>(index)];
        // The sum saturates so that outlandish settings cannot overflow.
        auto end = [](int start, int length) {
            return static_cast<int>(
                std::min<long long>(static_cast<long long>(start) + std::max(length, 0), INT_MAX));
        };
        skin.sources[piece] = {pic.x, pic.y, end(pic.x, pic.width), end(pic.y, pic.height)};
    }
    return skin;
}

} // namespace game
