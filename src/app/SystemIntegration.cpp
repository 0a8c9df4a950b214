#include "app/SystemIntegration.h"

#include "package/FileHelpers.h"
#include "platform/BrowserEmulationStore.h"
#include "platform/DesktopEntry.h"
#include "platform/MessageBox.h"

#include <cstdlib>
#include <dirent.h>

namespace app {

namespace {

const char kDesktopEntrySuffix[] = ".desktop";
const int kMaxShortcutsExamined = 1001;

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

unsigned BrowserEmulationValue(int majorVersion) {
    if (majorVersion <= 7)
        return 0;
    if (majorVersion == 8)
        return 8000;
    if (majorVersion == 9)
        return 9000;
    if (majorVersion == 10)
        return 10000;
    return 10001;
}

bool WriteBrowserEmulation(const std::string& executablePath, platform::BrowserEmulationStore& store) {
    std::string version;
    if (!platform::ReadInstalledBrowserVersion(version))
        platform::ShowMessage("无法判断IE版本信息", "Error");
    unsigned value = BrowserEmulationValue(static_cast<int>(std::strtol(version.c_str(), nullptr, 10)));
    if (value == 0)
        return true;
    if (!store.Open()) {
        platform::ShowMessage("Failed to open registry!", "Error");
        return false;
    }
    if (!store.Write(package::FileNameOf(executablePath), value)) {
        platform::ShowMessage("Write the registry failed!", "Error");
        return false;
    }
    return true;
}

bool FindDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder) {
    DIR* dir = opendir(desktopFolder.c_str());
    if (!dir)
        return false;
    int examined = 0;
    bool found = false;
    while (!found && examined < kMaxShortcutsExamined) {
        dirent* entry = readdir(dir);
        if (!entry)
            break;
        std::string name = entry->d_name;
        if (!EndsWith(name, kDesktopEntrySuffix))
            continue;
        ++examined;
        std::string target;
        found = platform::ReadDesktopEntryTarget(WithSlash(desktopFolder) + name, target) &&
                target == executablePath;
    }
    closedir(dir);
    return found;
}

void CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& name) {
    platform::WriteDesktopEntry(linkPath, name, targetPath);
}

void EnsureDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder,
                           const std::string& initname) {
    if (WithSlash(package::FolderOf(executablePath)) == WithSlash(desktopFolder))
        return;
    if (FindDesktopShortcut(executablePath, desktopFolder))
        return;
    std::string name = initname;
    if (name.empty()) {
        name = package::FileNameOf(executablePath);
        auto dot = name.rfind('.');
        if (dot != std::string::npos)
            name.resize(dot);
    }
    // The name becomes a file name inside the desktop folder, never a path.
    std::string fileName = name;
    for (char& c : fileName) {
        if (c == '/')
            c = '_';
    }
    CreateShortcut(executablePath, WithSlash(desktopFolder) + fileName + kDesktopEntrySuffix, name);
}

} // namespace app
