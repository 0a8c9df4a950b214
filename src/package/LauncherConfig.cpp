/*
 * Holds the launcher's package and settings across calls made in order: OpenPackage maps the file
 * and opens the ZIP archive found after its executable image, LoadIni reads one text item from
 * that archive, checks it is UTF-8 and parses it into ini_, and LoadSettings fills settings_ from
 * ini_ and runs the checks. The archive reads straight from image_'s mapped bytes, so each step
 * needs the one before.
 */
#include "package/LauncherConfig.h"

#include "package/SettingsReader.h"
#include "package/Utf8Text.h"
#include "platform/ExecutableImage.h"
#include "platform/MessageBox.h"

namespace package {

namespace {

void ShowStartFailure(const std::string& text) {
    platform::ShowMessage(text, kStartFailedCaption);
}

} // namespace

LauncherConfig::~LauncherConfig() {
    ClosePackage();
}

bool LauncherConfig::OpenPackage() {
    return OpenPackage(platform::OwnExecutablePath());
}

// The old archive is closed first because it reads from the mapping that is opened again here.
bool LauncherConfig::OpenPackage(const std::string& path) {
    ClosePackage();
    switch (image_.Open(path)) {
    case platform::MappedFile::Status::OpenFailed:
        return false;
    case platform::MappedFile::Status::MapFailed:
        ShowStartFailure("CreateMapFile fail");
        return false;
    case platform::MappedFile::Status::Ok:
        break;
    }
    auto imageEnd = platform::ExecutableImageEnd(image_.Data(), image_.Size());
    // No image end, or an end at or past the file's last byte, leaves zero bytes for an archive,
    // so nothing is appended.
    if (!imageEnd || *imageEnd >= image_.Size()) {
        ShowStartFailure("没有附加配置文件,请打包配置文件");
        return false;
    }
    auto offset = static_cast<std::size_t>(*imageEnd);
    if (!package_.Open(image_.Data() + offset, image_.Size() - offset)) {
        ShowStartFailure("OpenZip失败");
        return false;
    }
    return true;
}

void LauncherConfig::ClosePackage() {
    package_.Close();
}

bool LauncherConfig::ReadItem(const std::string& name, std::vector<std::uint8_t>& out,
                              bool caseInsensitive) const {
    return package_.ReadItem(name, out, caseInsensitive);
}

bool LauncherConfig::LoadPackageBytes(const std::string& name, std::vector<std::uint8_t>& out) const {
    if (ReadItem(name, out))
        return true;
    ShowStartFailure("读取图片失败：" + name);
    return false;
}

bool LauncherConfig::LoadIni(const std::string& itemName) {
    std::vector<std::uint8_t> text;
    if (!ReadItem(itemName, text)) {
        ShowStartFailure("读取ini文件失败");
        return false;
    }
    const std::string_view chars(reinterpret_cast<const char*>(text.data()), text.size());
    // Every text is shown as UTF-8: a file saved in another encoding would show garbled.
    if (std::size_t line = FirstLineNotUtf8(chars)) {
        ShowStartFailure("装载ini文件失败：" + itemName + " 不是 UTF-8 文本（第 " + std::to_string(line) +
                         " 行）");
        return false;
    }
    if (!ini_.Parse(chars.data(), chars.size())) {
        ShowStartFailure("装载ini文件失败");
        return false;
    }
    return true;
}

bool LauncherConfig::LoadSettings(const std::vector<std::string>& arguments) {
    // ReadSettings reads ini_, so the record only holds real values after LoadIni succeeded; the
    // result is the verdict of ValidateSettings.
    ReadSettings(ini_, arguments, settings_);
    return ValidateSettings(settings_);
}

} // namespace package
