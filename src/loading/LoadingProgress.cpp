#include "loading/LoadingProgress.h"

#include "loading/LoadingSteps.h"

#include <cmath>
#include <cstdio>

namespace loading {

namespace {

// Below this the speed of a window is noise.
constexpr uint64_t kShortestSpeedSpanMs = 500;

bool IsLoadingStepDownload(int kind) {
    return kind == HashDict || kind == GameLoader;
}

} // namespace

bool LoadingProgress::InGroup(size_t index) const {
    const bool step = IsLoadingStepDownload(kShownDownloads[index]);
    return (group_ == Group::Loading && step) || (group_ == Group::Update && !step);
}

void LoadingProgress::Sample(uint64_t nowMs,
                             const std::array<DownloadBytes, kShownDownloads.size()>& downloads) {
    downloads_ = downloads;
    bool stepRuns = false, updateRuns = false;
    for (size_t i = 0; i < kShownDownloads.size(); ++i) {
        bool& runs = IsLoadingStepDownload(kShownDownloads[i]) ? stepRuns : updateRuns;
        runs = runs || downloads[i].running;
    }
    const Group group = stepRuns ? Group::Loading : updateRuns ? Group::Update : Group::None;
    if (group != group_)
        window_.clear();
    group_ = group;
    uint64_t bytes = 0;
    for (size_t i = 0; i < kShownDownloads.size(); ++i)
        bytes += InGroup(i) ? downloads[i].received : 0;
    // A retry starts its count again: the speed is measured afresh.
    if (!window_.empty() && (bytes < window_.back().bytes || nowMs < window_.back().ms))
        window_.clear();
    // Samples of one instant (a completion's and the tick's) are one point.
    if (!window_.empty() && window_.back().ms == nowMs)
        window_.back().bytes = bytes;
    else
        window_.push_back({nowMs, bytes});
    while (window_.size() > 2 && nowMs - window_[1].ms >= kSpeedWindowMs)
        window_.pop_front();
}

int LoadingProgress::BarShare() const {
    int share = 0;
    for (size_t i = 0; i < kShownDownloads.size(); ++i) {
        const DownloadBytes& download = downloads_[i];
        if (!IsLoadingStepDownload(kShownDownloads[i]) || !download.running || download.total == 0)
            continue;
        const uint64_t received = download.received < download.total ? download.received : download.total;
        share += static_cast<int>(received * (kBarStep - 1) / download.total);
    }
    return share;
}

double LoadingProgress::Speed() const {
    if (window_.size() < 2 || window_.back().ms - window_.front().ms < kShortestSpeedSpanMs)
        return 0;
    const double seconds = static_cast<double>(window_.back().ms - window_.front().ms) / 1000.0;
    return static_cast<double>(window_.back().bytes - window_.front().bytes) / seconds;
}

std::string LoadingProgress::Detail() const {
    if (group_ == Group::None)
        return {};
    uint64_t received = 0, total = 0;
    bool totalKnown = true;
    for (size_t i = 0; i < kShownDownloads.size(); ++i) {
        const DownloadBytes& download = downloads_[i];
        if (!InGroup(i) || !download.running)
            continue;
        received += download.received;
        total += download.total;
        totalKnown = totalKnown && download.total > 0;
    }
    std::string text =
        std::string(group_ == Group::Update ? "新版本 " : "") + "已下载 " + FormatBytes(received);
    if (totalKnown)
        text += " / " + FormatBytes(total);
    const double speed = Speed();
    if (speed > 0) {
        text += "，" + FormatBytes(static_cast<uint64_t>(speed)) + "/s";
        if (totalKnown && total > received)
            text += "，剩余 " + FormatDuration(static_cast<uint64_t>(
                                    std::ceil(static_cast<double>(total - received) / speed)));
    }
    return text;
}

std::string FormatBytes(uint64_t bytes) {
    constexpr double kMega = 1024.0 * 1024.0;
    char text[32];
    if (bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%llu KB", static_cast<unsigned long long>((bytes + 1023) / 1024));
    else
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / kMega);
    return text;
}

std::string FormatDuration(uint64_t seconds) {
    if (seconds < 60)
        return std::to_string(seconds) + " 秒";
    if (seconds < 3600)
        return std::to_string(seconds / 60) + " 分 " + std::to_string(seconds % 60) + " 秒";
    return std::to_string(seconds / 3600) + " 小时 " + std::to_string(seconds % 3600 / 60) + " 分";
}

} // namespace loading
