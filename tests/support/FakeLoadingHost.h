#pragma once
// The application as the loading window's logic sees it, without any real service or network:
// it records the downloads and the service calls, hands out a port, and its clock moves only
// when the test says so.

#include "loading/ILoadingHost.h"
#include "package/LauncherSettings.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct FakeLoadingService : loading::ILoadingService {
    int port = 4321; // 0: no port can be bound
    std::vector<std::string> calls;

    int StartService(int firstPort) override {
        calls.push_back("StartService " + std::to_string(firstPort));
        return port;
    }
    void StartServiceProcessing() override { calls.push_back("StartServiceProcessing"); }
    void LoadHashDict(const std::string& path) override { calls.push_back("LoadHashDict " + path); }
    void SetDefaultLocalDir(const std::string& folder) override {
        calls.push_back("SetDefaultLocalDir " + folder);
    }
    void SetDefaultRemoteBase(const std::string& base) override {
        calls.push_back("SetDefaultRemoteBase " + base);
    }
    void StartPrefetch(const std::string& listName, const std::string& folder,
                       const std::string& remoteBase) override {
        calls.push_back("StartPrefetch " + listName + " " + folder + " " + remoteBase);
    }
};

struct FakeLoadingHost : loading::ILoadingHost {
    explicit FakeLoadingHost(const package::LauncherSettings& s) : settings(s) {}

    void RequestDownload(int kind, const std::string& address) override {
        downloads.emplace_back(kind, address);
    }
    void DispatchCompletedDownloads() override {
        ++dispatches;
        if (onDispatch)
            onDispatch();
    }
    void SetCompletionWake(CompletionWake w, void* context) override {
        wake = w;
        wakeContext = context;
    }
    loading::ILoadingService& LoadingService() override { return service; }
    uint64_t NowMs() const override { return nowMs; }
    void SetCdnAddress(const std::string& address) override {
        cdnAddress = address;
        if (!cdnAddress.empty() && cdnAddress.back() != '/')
            cdnAddress += '/';
    }
    void SetGameParameters(const std::string& parameters) override { gameParameters = parameters; }
    void SetBoundPort(int port) override { boundPort = port; }
    void MarkOpenGameAfterLoading() override { openGame = true; }
    const std::string& GetLocalResourceDirectory() const override { return localDirectory; }
    const std::string& GetCdnAddress() const override { return cdnAddress; }
    const package::LauncherSettings& Settings() const override { return settings; }
    void StartNewLauncher() override { ++newLaunchers; }
    loading::DownloadBytes DownloadProgress(int kind) const override {
        auto found = progress.find(kind);
        return found == progress.end() ? loading::DownloadBytes{} : found->second;
    }
    std::map<int, loading::DownloadBytes> progress; // by kind

    const package::LauncherSettings& settings;
    FakeLoadingService service;
    std::vector<std::pair<int, std::string>> downloads;
    std::function<void()> onDispatch; // the completions a timer tick delivers
    CompletionWake wake = nullptr;    // as the loading window set it
    void* wakeContext = nullptr;
    uint64_t nowMs = 100000;
    std::string localDirectory; // ends with '/'
    std::string cdnAddress;
    std::string gameParameters;
    int boundPort = 0;
    int dispatches = 0;
    int newLaunchers = 0;
    bool openGame = false;
};

} // namespace testing_support
