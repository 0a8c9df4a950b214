#include "skin/PixelRuns.h"

namespace skin {

namespace {

constexpr std::uint32_t kRgbMask = 0x00FFFFFF;

template <typename Inside> std::vector<tagPixelRun> Runs(const tagPixelView& view, Inside inside) {
    std::vector<tagPixelRun> runs;
    for (int y = view.height - 1; y >= 0; --y) {
        int x = 0;
        while (x < view.width) {
            if (!inside(view.At(x, y))) {
                ++x;
                continue;
            }
            int start = x;
            while (x < view.width && inside(view.At(x, y)))
                ++x;
            runs.push_back({start, y, x - start});
        }
    }
    return runs;
}

} // namespace

std::vector<tagPixelRun> RegionFromMask(const tagPixelView& mask, std::uint32_t keyRgb) {
    keyRgb &= kRgbMask;
    return Runs(mask, [keyRgb](std::uint32_t p) { return (p & kRgbMask) != keyRgb; });
}

std::vector<tagPixelRun> OpaqueRuns(const tagPixelView& image, std::uint32_t minAlpha) {
    return Runs(image, [minAlpha](std::uint32_t p) { return (p >> 24) >= minAlpha; });
}

void KeyOutColor(std::uint32_t* pixels, std::size_t count, std::uint32_t keyRgb) {
    const std::uint32_t opaqueKey = 0xFF000000 | (keyRgb & kRgbMask);
    for (std::size_t i = 0; i < count; ++i) {
        if (pixels[i] == opaqueKey)
            pixels[i] = 0;
    }
}

void ApplyFaceMask(std::uint32_t* face, const std::uint32_t* mask, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if ((mask[i] & kRgbMask) == kRgbMask)
            face[i] = 0;
    }
}

} // namespace skin
