#include "skin/Tiles.h"

namespace skin {

int TileCount(int length, int tile) {
    if (length <= 0 || tile <= 0)
        return 0;
    return length / tile + (length % tile != 0 ? 1 : 0);
}

} // namespace skin
