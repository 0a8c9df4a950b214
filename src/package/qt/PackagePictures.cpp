/*
 * Decodes pictures of the package with QImage and converts them to the pixel format the caller
 * draws with. LoadDecoded fetches an item's bytes through LauncherConfig, decodes them and
 * converts them. CropBitmap copies a rectangle out of a picture already decoded.
 */
#include "package/qt/PackagePictures.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace package {

namespace {

bool Decode(const std::vector<std::uint8_t>& bytes, QImage& decoded) {
    // loadFromData takes the length as int, so data longer than INT_MAX is refused before the
    // call.
    return bytes.size() <= static_cast<std::size_t>(INT_MAX) &&
           decoded.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
}

bool LoadDecoded(const LauncherConfig& config, const std::string& name, QImage::Format format, QImage& out) {
    std::vector<std::uint8_t> bytes;
    QImage decoded;
    if (!config.LoadPackageBytes(name, bytes) || !Decode(bytes, decoded))
        return false;
    // out is assigned only after both loading and decoding succeed, so a failure leaves the
    // caller's picture untouched.
    out = decoded.convertToFormat(format);
    return true;
}

} // namespace

bool DecodesAsPicture(const std::vector<std::uint8_t>& bytes) {
    QImage decoded;
    return Decode(bytes, decoded);
}

bool LoadPackageImage(const LauncherConfig& config, const std::string& name, QImage& out) {
    return LoadDecoded(config, name, QImage::Format_ARGB32, out);
}

bool LoadPackagePicture(const LauncherConfig& config, const std::string& name, QImage& out) {
    return LoadDecoded(config, name, QImage::Format_ARGB32_Premultiplied, out);
}

QImage CropBitmap(const QImage& source, int x, int y, int width, int height) {
    if (width <= 0 || height <= 0)
        return QImage();
    return source.copy(x, y, width, height);
}

} // namespace package
