#pragma once
// Pictures of the package decoded with QImage. A missing item shows "读取图片失败：NAME" (caption
// "启动失败") through LauncherConfig::LoadPackageBytes; a picture that cannot be decoded fails
// without a box.

#include "package/LauncherConfig.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace package {

// Whether bytes decode as a picture: the launcher shows nothing of a package picture that does not.
bool DecodesAsPicture(const std::vector<std::uint8_t>& bytes);

// A picture for drawing as it is (button faces, window backgrounds, style sheet pieces).
bool LoadPackageImage(const LauncherConfig& config, const std::string& name, QImage& out);
// A picture for composing translucent faces: premultiplied alpha.
bool LoadPackagePicture(const LauncherConfig& config, const std::string& name, QImage& out);

// A width x height copy of the source region whose top-left corner is (x, y); parts outside the
// source are transparent black. Null for an empty size.
QImage CropBitmap(const QImage& source, int x, int y, int width, int height);

} // namespace package
