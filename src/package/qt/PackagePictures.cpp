#include "package/qt/PackagePictures.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace package {

namespace {

bool LoadDecoded(const LauncherConfig& config, const std::string& name, QImage::Format format, QImage& out) {
    std::vector<std::uint8_t> bytes;
    if (!config.LoadPackageBytes(name, bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    QImage decoded;
    if (!decoded.loadFromData(bytes.data(), static_cast<int>(bytes.size())))
        return false;
    out = decoded.convertToFormat(format);
    return true;
}

} // namespace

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
