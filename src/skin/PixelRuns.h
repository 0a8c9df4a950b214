#pragma once
// Pixel scans behind shaped windows: regions from mask pictures, colour keys and alpha masks.
// Pixels are 32-bit 0xAARRGGBB words, the layout of 32-bit images.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skin {

struct tagPixelView {
    const std::uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0; // pixels from one row to the next

    std::uint32_t At(int x, int y) const {
        return bits[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
    }
};

// One pixel high rectangle of a region.
struct tagPixelRun {
    int x = 0;
    int y = 0;
    int width = 0;
    friend bool operator==(const tagPixelRun&, const tagPixelRun&) = default;
};

// Every maximal run of pixels whose colour (alpha ignored) differs from keyRgb, rows scanned
// from the bottom upwards and each row from left to right.
std::vector<tagPixelRun> RegionFromMask(const tagPixelView& mask, std::uint32_t keyRgb);

// The alpha from which a shaped window without a compositor keeps a pixel: fainter pixels would
// show as dark ones instead of letting the desktop through.
constexpr std::uint32_t kShapeAlphaThreshold = 128;

// Every maximal run of pixels with an alpha of at least minAlpha (1: every pixel not fully
// transparent), in the same order.
std::vector<tagPixelRun> OpaqueRuns(const tagPixelView& image, std::uint32_t minAlpha = 1);

// Makes every opaque pixel of exactly the key colour fully transparent (premultiplied 0).
void KeyOutColor(std::uint32_t* pixels, std::size_t count, std::uint32_t keyRgb);

// Makes the face transparent where the mask is white, so that the background shows there.
void ApplyFaceMask(std::uint32_t* face, const std::uint32_t* mask, std::size_t count);

} // namespace skin
