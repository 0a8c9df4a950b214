/*
 * Keeps name=number lines in a text file and mirrors them in a sorted map. Open must run first: it
 * creates the folder and file when missing and loads the map. Read answers from the map alone.
 * Write rewrites the whole file from an updated copy of the map and adopts the copy only after the
 * file is in place.
 */
#include "platform/BrowserEmulationStore.h"

#include "platform/UserFolders.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform {

bool ReadInstalledBrowserVersion(std::string& version) {
    version = "11.0";
    return true;
}

BrowserEmulationStore::BrowserEmulationStore(std::string path) : path_(std::move(path)) {}

std::string BrowserEmulationStore::DefaultPath() {
    return ConfigHome() + "/launcher/browser-emulation";
}

bool BrowserEmulationStore::Open() {
    std::error_code error;
    std::filesystem::path file(path_);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), error);
    if (!std::filesystem::exists(file, error)) {
        std::ofstream create(path_, std::ios::app);
        if (!create)
            return false;
    }
    std::ifstream in(path_);
    if (!in)
        return false;
    values_.clear();
    std::string line;
    while (std::getline(in, line)) {
        // The last '=' splits the line, so a name may itself contain '='. A line without '=', or
        // whose only '=' is its first character, is skipped.
        auto eq = line.rfind('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        // strtoul reads leading decimal digits, so a non-numeric value becomes 0. A name appearing
        // twice keeps the value of its later line.
        values_[line.substr(0, eq)] = static_cast<uint32_t>(std::strtoul(line.c_str() + eq + 1, nullptr, 10));
    }
    return true;
}

bool BrowserEmulationStore::Write(const std::string& name, uint32_t value) {
    if (name.empty() || name.find('\n') != std::string::npos)
        return false;
    // Works on a copy, so the map changes only once the file has been replaced. On any failure the
    // store keeps its old values.
    auto values = values_;
    values[name] = value;
    // Replace the file whole so a crash never leaves half of it.
    std::string temp = path_ + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& [key, number] : values)
            out << key << '=' << number << '\n';
        // The stream is checked after flushing, so a failed open or write of the temporary file
        // returns before it can replace the store.
        if (!out.flush())
            return false;
    }
    if (std::rename(temp.c_str(), path_.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    values_ = std::move(values);
    return true;
}

bool BrowserEmulationStore::Read(const std::string& name, uint32_t& value) const {
    auto it = values_.find(name);
    if (it == values_.end())
        return false;
    value = it->second;
    return true;
}

} // namespace platform
