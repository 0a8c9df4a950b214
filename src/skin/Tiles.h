#pragma once

namespace skin {

// Number of whole tiles needed to cover length pixels (the last one is cut); 0 when either is
// not positive.
int TileCount(int length, int tile);

} // namespace skin
