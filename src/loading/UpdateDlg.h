#pragma once
// The logic of the loading window: starts the local resource service, asks the game server for
// the start data, brings the resource dictionary and the game loader up to date, configures the
// service and closes with the request to open the game window. Network failures are retried
// without end (after the first immediate retry, with a growing pause); a failure's status stays
// until its retry starts, and both name the cause on a second line. A file that cannot be written for a local
// cause (full disk, folder not writable) is tried a few times, then a box asks the player. It reaches the
// application, the service, the HTTP client and the clock only through its host; the view shows the status,
// the bar and the boxes.

#include "loading/FailureCause.h"
#include "loading/ILoadingHost.h"
#include "loading/IUpdateDlgView.h"
#include "loading/LoadingProgress.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace loading {

class UpdateDlg {
public:
    UpdateDlg(ILoadingHost& host, IUpdateDlgView& view);

    void SetGameAddress(const std::string& address) { gameAddress_ = address; }
    const std::string& GameAddress() const { return gameAddress_; }

    // End of the window's set-up: first status, the loading started, completions accepted.
    void Start();
    // The 1000 ms tick: dispatches HTTP completions, finishes once both files are current, and
    // sends retries that are due.
    void OnTimer();
    // Downloads have completed: their completions run now, and the loading finishes once both
    // files are current.
    void OnDownloadsCompleted();
    void OnDownload(int kind, bool success, const uint8_t* body, size_t length, const std::string& address,
                    const FailureCause& cause = {});
    // The close button: a fresh launcher starts and this one ends without a game window.
    void OnCloseButton();
    // The window goes away.
    void OnDestroy();

    // The progress tick: shows how far the running downloads have come.
    void OnProgressTimer();
    // Period of the progress tick: often enough for a bar that moves smoothly.
    static constexpr int kProgressPeriodMs = 250;

    bool IsActive() const { return loadingActive_.load() == 1; }
    bool LoaderReady() const { return loaderReady_; }
    bool DictionaryReady() const { return dictionaryReady_; }
    std::string DictionaryPath() const;
    std::string LoaderPath() const;

    // Pause before the n-th retry of a download kind (the first goes out at once).
    static int64_t RetryDelayMs(int failures);
    // Writes that fail for the same local cause before the player is asked.
    static constexpr int kLocalTriesBeforeAsking = 3;

private:
    void StartLoading();
    void OnGameInfo(bool ok, const uint8_t* body, size_t length, const std::string& address);
    void OnHashKey(bool ok, const uint8_t* body, size_t length, const std::string& address);
    void OnHashDict(bool ok, const uint8_t* body, size_t length, const std::string& address);
    void OnGameLoader(bool ok, const uint8_t* body, size_t length, const std::string& address);
    // Queues the step's download again: at once, or after a pause (at least `minimumPauseMs`)
    // during which the failure stays on the status line.
    void Retry(int kind, const std::string& address, int64_t minimumPauseMs = 0);
    // A downloaded file could not be written: retried after a pause, or, once a local cause has
    // repeated, the player chooses between trying again and quitting.
    void WriteFailed(int kind, const std::string& address, const std::string& path, size_t length);
    // The status line of a failure of `what`; the failure goes to the log as well.
    std::string FailedStatus(const std::string& what, const FailureCause& cause) const;
    void StartRetry(int kind, const std::string& address);
    void SucceededOnce(int kind) { failures_[kind] = 0; }
    void SendDueRetries();
    // The dictionary file is current: prefetch starts when the settings name a list.
    void DictionaryCurrent();
    void Finish();
    const std::string& TipText(int tip) const;
    void ShowDownloadProgress();
    bool Deactivate();

    ILoadingHost& host_;
    IUpdateDlgView& view_;
    std::string gameAddress_;
    bool loaderReady_ = false;
    bool dictionaryReady_ = false;
    bool dictionaryLoaded_ = false; // handed to the service already
    std::atomic<int> loadingActive_{0};

    struct PendingRetry {
        bool pending = false;
        int64_t dueMs = 0;
        std::string address;
    };
    std::array<int, 5> failures_{};
    std::array<int, 5> localFailures_{};
    std::array<FailureCause, 5> causes_{}; // of each kind's last failure, until it succeeds
    bool asking_ = false;                  // the player's box is open
    std::array<PendingRetry, 5> retries_{};
    LoadingProgress progress_;
};

} // namespace loading
