#pragma once
// The per-user store of the browser emulation setting. On Windows this is the FeatureControl
// key of the registry; here it is a small file in the user's config folder that keeps one
// number per executable name.

#include <cstdint>
#include <map>
#include <string>

namespace platform {

// The version of the system browser the embedded pages render with, read as the "Version" text
// of the installed Internet Explorer would be. The embedded engine is a current one, so it
// answers as the newest version.
bool ReadInstalledBrowserVersion(std::string& version);

class BrowserEmulationStore {
public:
    // `path` of the store file; the default is ConfigHome()/launcher/browser-emulation.
    explicit BrowserEmulationStore(std::string path = DefaultPath());

    static std::string DefaultPath();

    // Creates the store (and its folder) when missing and reads it. False when it cannot.
    bool Open();
    bool Write(const std::string& name, uint32_t value);
    bool Read(const std::string& name, uint32_t& value) const;

private:
    std::string path_;
    std::map<std::string, uint32_t> values_;
};

} // namespace platform
