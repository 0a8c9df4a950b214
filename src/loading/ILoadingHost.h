#pragma once
// What the loading window needs of the application: the run state, its downloads, the resource
// service, the HTTP client's completions and the clock. The application supplies the real ones;
// tests supply fakes.

#include "loading/LoadingProgress.h"
#include "package/LauncherSettings.h"

#include <cstdint>
#include <string>

namespace loading {

// The local resource service as the loading window starts and configures it.
class ILoadingService {
public:
    virtual ~ILoadingService() = default;
    virtual int StartService(int firstPort) = 0; // the bound port, or 0 or less
    virtual void StartServiceProcessing() = 0;
    virtual void LoadHashDict(const std::string& path) = 0;
    virtual void SetDefaultLocalDir(const std::string& folder) = 0;
    virtual void SetDefaultRemoteBase(const std::string& base) = 0;
    // Fetches the prefetch list remoteBase + listName and then, in the background, the listed
    // resources missing or stale in folder; the dictionary is loaded before.
    virtual void StartPrefetch(const std::string& listName, const std::string& folder,
                               const std::string& remoteBase) = 0;
};

class ILoadingHost {
public:
    virtual ~ILoadingHost() = default;
    virtual void RequestDownload(int kind, const std::string& address) = 0;
    // Runs the completions of finished downloads on the calling thread.
    virtual void DispatchCompletedDownloads() = 0;
    // Has wake(context) called on the HTTP client's thread whenever a download completes, so that
    // its completion can be dispatched at once; null stops it and returns once no call runs.
    using CompletionWake = void (*)(void* context);
    virtual void SetCompletionWake(CompletionWake wake, void* context) = 0;
    virtual ILoadingService& LoadingService() = 0;
    virtual uint64_t NowMs() const = 0; // a millisecond clock
    // How far the latest download of a kind shown in the window (kShownDownloads) has come.
    virtual DownloadBytes DownloadProgress(int kind) const = 0;
    virtual void SetCdnAddress(const std::string& address) = 0;
    virtual void SetGameParameters(const std::string& parameters) = 0;
    virtual void SetBoundPort(int port) = 0;
    virtual void MarkOpenGameAfterLoading() = 0;
    virtual const std::string& GetLocalResourceDirectory() const = 0;
    virtual const std::string& GetCdnAddress() const = 0;
    virtual const package::LauncherSettings& Settings() const = 0;
    // Starts a fresh process of the launcher's own executable, without arguments.
    virtual void StartNewLauncher() = 0;
};

} // namespace loading
