#include "loading/UpdateDlg.h"

#include "loading/DownloadKind.h"
#include "loading/GameStartReply.h"
#include "loading/StartData.h"
#include "loading/TipFormat.h"
#include "package/FileHelpers.h"
#include "package/MemoryZipArchive.h"
#include "service/CCurlHttpClient.h"
#include "service/CFileService.h"
#include "service/CheckValue.h"
#include "service/WriteWholeFile.h"
#include "service/support/NowMs.h"

#include <cstdlib>
#include <vector>

namespace loading {

namespace {

const size_t kMaxRemoteBase = 127;
const int64_t kFirstRetryPauseMs = 1000;
const int64_t kLongestRetryPauseMs = 8000;

} // namespace

UpdateDlg::UpdateDlg(ILoadingHost& host, IUpdateDlgView& view) : host_(host), view_(view) {}

const std::string& UpdateDlg::Tip(int index) const {
    return host_.Settings().tipMessages[index - 1];
}

std::string UpdateDlg::DictionaryPath() const {
    return host_.GetLocalResourceDirectory() + host_.Settings().hashdicttxt;
}

std::string UpdateDlg::LoaderPath() const {
    return host_.GetLocalResourceDirectory() + host_.Settings().swf;
}

int64_t UpdateDlg::RetryDelayMs(int failures) {
    if (failures <= 1)
        return 0;
    int64_t pause = kFirstRetryPauseMs;
    for (int n = 2; n < failures && pause < kLongestRetryPauseMs; ++n)
        pause *= 2;
    return pause < kLongestRetryPauseMs ? pause : kLongestRetryPauseMs;
}

void UpdateDlg::Start() {
    view_.SetStatusText(Tip(1));
    StartLoading();
    int inactive = 0;
    loadingActive_.compare_exchange_strong(inactive, 1);
}

void UpdateDlg::StartLoading() {
    int port = CFileService::StartService(host_.Settings().connectPort);
    if (port <= 0) {
        view_.ShowMessage("Bind port fail");
        return;
    }
    host_.SetBoundPort(port);
    gameAddress_ = StartRequestAddress(gameAddress_, port);
    host_.RequestDownload(GameInfo, gameAddress_);
}

void UpdateDlg::OnDownload(int kind, bool success, const uint8_t* body, size_t length,
                           const std::string& address) {
    if (!IsActive())
        return;
    bool ok = success && body && length > 0;
    if (kind < GameInfo || kind > GameLoader)
        return;
    view_.SetStatusText(ok ? FormatTip(Tip(2), kind) : Tip(3) + address);
    view_.StepBar();
    switch (kind) {
    case GameInfo:
        OnGameInfo(ok, body, length, address);
        break;
    case HashKey:
        OnHashKey(ok, body, length, address);
        break;
    case HashDict:
        OnHashDict(ok, body, length, address);
        break;
    case GameLoader:
        OnGameLoader(ok, body, length, address);
        break;
    }
    if (IsActive())
        view_.Redraw();
}

void UpdateDlg::Retry(int kind, int step, int barMark, const std::string& address) {
    view_.SetStatusText(FormatTip(Tip(4), step));
    view_.SetBarPos(barMark);
    int failures = ++failures_[kind];
    int64_t pause = RetryDelayMs(failures);
    if (pause == 0) {
        host_.RequestDownload(kind, address);
        return;
    }
    retries_[kind] = PendingRetry{true, static_cast<int64_t>(norlib::NowMs()) + pause, address};
}

void UpdateDlg::SendDueRetries() {
    int64_t now = static_cast<int64_t>(norlib::NowMs());
    for (int kind = GameInfo; kind <= GameLoader; ++kind) {
        PendingRetry& retry = retries_[kind];
        if (retry.pending && now >= retry.dueMs) {
            retry.pending = false;
            host_.RequestDownload(kind, retry.address);
        }
    }
}

void UpdateDlg::OnGameInfo(bool ok, const uint8_t* body, size_t length, const std::string& address) {
    GameStartReply reply;
    if (!ok || !ParseGameStartReply(body, length, reply)) {
        Retry(GameInfo, 1, 250, address);
        return;
    }
    SucceededOnce(GameInfo);
    const std::string& flashVars = reply.flashVars;
    const std::string& cdnUrl = reply.cdnUrl;
    const std::string& asynUrl = reply.asynUrl;
    if (flashVars.empty() || cdnUrl.empty() || asynUrl.empty()) {
        view_.ShowMessage("xml param error");
        return;
    }
    host_.RequestDownload(AsyncNotice, asynUrl);
    host_.SetCdnAddress(cdnUrl);
    host_.SetGameParameters(flashVars);
    std::string checkFile = ContentBase(cdnUrl) + host_.Settings().hashkey + "?" +
                            std::to_string(static_cast<uint32_t>(norlib::NowMs()));
    host_.RequestDownload(HashKey, checkFile);
}

void UpdateDlg::OnHashKey(bool ok, const uint8_t* body, size_t length, const std::string& address) {
    if (!ok) {
        Retry(HashKey, 2, 500, address);
        return;
    }
    SucceededOnce(HashKey);
    uint32_t loaderValue = 0, dictionaryValue = 0;
    if (!ParseCheckFile(std::string(reinterpret_cast<const char*>(body), length), loaderValue,
                        dictionaryValue))
        return; // waits until the user closes the window
    std::string tick = std::to_string(static_cast<uint32_t>(norlib::NowMs()));
    const package::LauncherSettings& settings = host_.Settings();

    std::string dictionary = DictionaryPath();
    if (package::FileExists(dictionary) &&
        ComputeCheckValue(dictionary, nullptr, 0, false) == dictionaryValue) {
        dictionaryReady_ = true;
        view_.SetStatusText(FormatTip(Tip(2), 3));
        view_.StepBar();
    } else {
        host_.RequestDownload(HashDict, host_.GetCdnAddress() + settings.hashdictzip + "?" + tick);
    }
    std::string loader = LoaderPath();
    if (package::FileExists(loader) && ComputeCheckValue(loader, nullptr, 0, false) == loaderValue) {
        loaderReady_ = true;
        view_.SetStatusText(FormatTip(Tip(2), 4));
        view_.StepBar();
    } else {
        host_.RequestDownload(GameLoader, host_.GetCdnAddress() + settings.swf + "?" + tick);
    }
    view_.Redraw();
}

void UpdateDlg::OnHashDict(bool ok, const uint8_t* body, size_t length, const std::string& address) {
    if (!ok) {
        Retry(HashDict, 3, 500, address);
        return;
    }
    SucceededOnce(HashDict);
    package::MemoryZipArchive archive;
    if (!archive.Open(body, length)) {
        view_.ShowMessage("hashdict OpenZip fail");
        return;
    }
    std::vector<uint8_t> dictionary;
    if (!archive.ReadItem(host_.Settings().hashdicttxt, dictionary, true) || dictionary.empty()) {
        view_.ShowMessage("hashdict not found");
        return;
    }
    // A dictionary that did not reach the disk would leave the old one in force: try again.
    if (!WriteWholeFile(DictionaryPath(), dictionary.data(), dictionary.size())) {
        view_.SetStatusText(Tip(3) + DictionaryPath());
        Retry(HashDict, 3, 500, address);
        return;
    }
    dictionaryReady_ = true;
}

void UpdateDlg::OnGameLoader(bool ok, const uint8_t* body, size_t length, const std::string& address) {
    if (!ok) {
        Retry(GameLoader, 4, 750, address);
        return;
    }
    SucceededOnce(GameLoader);
    // A loader that did not reach the disk is not ready: the game window could not start it.
    if (!WriteWholeFile(LoaderPath(), body, length)) {
        view_.SetStatusText(Tip(3) + LoaderPath());
        Retry(GameLoader, 4, 750, address);
        return;
    }
    loaderReady_ = true;
}

void UpdateDlg::OnTimer() {
    if (CCurlHttpClient* client = CCurlHttpClient::Instance())
        client->DispatchCompleted();
    if (!IsActive())
        return;
    SendDueRetries();
    if (loaderReady_ && dictionaryReady_)
        Finish();
}

void UpdateDlg::Finish() {
    // From here on the service's thread dispatches completions too; none of them is for us.
    Deactivate();
    view_.StopTimer();
    // The service knows its dictionary and folders before it serves the first command.
    CFileService::LoadHashDict(DictionaryPath());
    CFileService::SetDefaultRemoteBase(host_.GetCdnAddress().substr(0, kMaxRemoteBase));
    CFileService::SetDefaultLocalDir(host_.GetLocalResourceDirectory());
    CFileService::StartServiceProcessing();
    view_.Close();
    host_.MarkOpenGameAfterLoading();
}

bool UpdateDlg::Deactivate() {
    int active = 1;
    return loadingActive_.compare_exchange_strong(active, 0);
}

void UpdateDlg::OnCloseButton() {
    Deactivate();
    host_.StartNewLauncher();
    view_.Cancel();
}

void UpdateDlg::OnDestroy() {
    Deactivate();
    view_.StopTimer();
}

} // namespace loading
