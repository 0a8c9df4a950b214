#pragma once
// The configuration of the launcher: the package appended to the executable and the settings
// record read from its "config/cg.txt". Failures are shown through platform::ShowMessage with
// the caption "启动失败" (the settings checks use their own texts, see SettingsReader.h).

#include "package/IniDocument.h"
#include "package/LauncherSettings.h"
#include "package/MemoryZipArchive.h"
#include "platform/MappedFile.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <string>
#include <vector>

namespace package {

using platform::kStartFailedCaption;

class LauncherConfig {
public:
    LauncherConfig() = default;
    ~LauncherConfig();
    LauncherConfig(const LauncherConfig&) = delete;
    LauncherConfig& operator=(const LauncherConfig&) = delete;

    // Maps the running executable (or the file at path, opened the very same way), finds the
    // package behind the executable image and opens it in place. The mapping stays until this
    // object is destroyed. False after the failure's message box, or silently when the file
    // cannot be opened.
    bool OpenPackage();
    bool OpenPackage(const std::string& path);

    // Closes the archive. The mapping stays for the life of this object.
    void ClosePackage();
    bool IsPackageOpen() const { return package_.IsOpen(); }

    // Reads an item into a buffer of exactly its uncompressed size; no message on failure.
    bool ReadItem(const std::string& name, std::vector<std::uint8_t>& out,
                  bool caseInsensitive = false) const;
    // The same for pictures and movies: a missing or unreadable item shows "读取图片失败：" and
    // its name.
    bool LoadPackageBytes(const std::string& name, std::vector<std::uint8_t>& out) const;
    std::vector<std::string> ItemNames() const { return package_.ItemNames(); }

    // Reads and parses the settings text item ("config/cg.txt").
    bool LoadIni(const std::string& itemName);
    // Fills the settings record from the parsed text and runs the start-up checks. arguments:
    // the command line without the program name (for startPage).
    bool LoadSettings(const std::vector<std::string>& arguments);

    // The parsed settings text and lookups in it.
    const IniDocument& Document() const { return ini_; }
    std::string GetText(const char* section, const char* key, const char* defaultText) const {
        return ini_.GetText(section, key, defaultText);
    }
    std::int32_t GetInt(const char* section, const char* key, std::int32_t defaultValue) const {
        return ini_.GetInt(section, key, defaultValue);
    }

    const LauncherSettings& Settings() const { return settings_; }

private:
    platform::MappedFile image_;
    MemoryZipArchive package_;
    IniDocument ini_;
    LauncherSettings settings_;
};

} // namespace package
