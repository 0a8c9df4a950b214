#pragma once
// The self-update: asks the update server for its version file, downloads a newer executable
// with its detached signature, and only when the publisher's signature holds writes the script
// that swaps the executable after the launcher has ended.

#include <cstddef>
#include <cstdint>
#include <string>

namespace loading {

// What the self-update needs of the application.
class ISelfUpdateHost {
public:
    virtual ~ISelfUpdateHost() = default;
    virtual void RequestDownload(int kind, const std::string& address) = 0;
    virtual std::string GetLocalResourceDirectory() const = 0; // ends with '/'
    virtual std::string GetExecutablePath() const = 0;
    // True when this user may replace the executable (the file and its folder are writable).
    virtual bool CanReplaceExecutable() const = 0;
    virtual void MarkRunUpdateScriptAtExit() = 0;
    virtual void RequestQuit() = 0;
};

struct SelfUpdateSettings {
    std::string version;   // own version "major.minor"
    std::string exeUrl;    // path of the new executable on the update server
    std::string updateKey; // publisher's Ed25519 public key, base64
};

// "http://" + server (unless it already starts so, in any case) + ":" + port + path; empty when
// there is no server.
std::string UpdateServerAddress(const std::string& server, int port, const std::string& path);

// Name of a downloaded executable in the local resource directory: the tick count of its arrival
// in decimal followed by the last component of exeUrl.
std::string UpdateDownloadName(int32_t tick, const std::string& exeUrl);
// Whether a name is one UpdateDownloadName gives.
bool IsUpdateDownloadName(const std::string& name, const std::string& exeUrl);

// Whether the version file's text names a newer major/minor version than own; announced then
// holds it as "major.minor".
bool AnnouncesNewerVersion(const std::string& own, const std::string& versionFile, std::string& announced);

// Why a downloaded executable is not the announced update ("its package carries version ...");
// empty when its package carries the announced version, or when it carries no package to read.
// An update of another version would be offered again at every start.
std::string CarriedVersionProblem(const uint8_t* executable, size_t size, const std::string& announced);

class CSelfUpdate {
public:
    CSelfUpdate(std::string server, int port, std::string versionUrl, SelfUpdateSettings settings,
                ISelfUpdateHost& host);

    void StartVersionCheck();
    void OnDownload(int kind, bool success, const uint8_t* body, size_t length);

    // UpdateServerAddress of the settings' server and port.
    std::string UpdateAddress(const std::string& path) const;

    // First two dot-separated components, each a leading decimal integer; missing ones are 0.
    static void ParseVersion(const char* text, size_t length, int& major, int& minor);

    // Path of the downloaded executable while its signature is awaited (empty otherwise).
    const std::string& PendingDownload() const { return pendingDownload_; }

private:
    void OnVersionFile(bool success, const uint8_t* body, size_t length);
    void OnExecutable(bool success, const uint8_t* body, size_t length);
    void OnSignature(bool success, const uint8_t* body, size_t length);
    void Refuse(const char* reason);

    std::string server_;
    int port_;
    std::string versionUrl_;
    SelfUpdateSettings settings_;
    ISelfUpdateHost& host_;
    std::string pendingDownload_;
    std::string announcedVersion_; // of the version file that started the download
};

} // namespace loading
