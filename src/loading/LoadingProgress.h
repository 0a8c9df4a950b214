#pragma once
// How far the loading window's large downloads have come (the dictionary archive, the game loader
// and an update): each loading step's share of the bar by the bytes it has received, and one line
// with the size, the speed and the time left. The line speaks of the loading's own downloads while
// they run, since the game starts once they are done; of an update only while it runs alone. It is
// fed samples at the window's progress ticks and keeps no clock of its own.

#include "loading/DownloadKind.h"

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace loading {

// One download as its transfer reports it.
struct DownloadBytes {
    uint64_t received = 0;
    uint64_t total = 0;   // the announced length; 0 when none was announced
    bool running = false; // started and not yet ended
};

// The downloads shown, in the order of a sample.
inline constexpr std::array<int, 3> kShownDownloads = {HashDict, GameLoader, UpdateDownload};

class LoadingProgress {
public:
    // The shown downloads as they stand at nowMs, in the order of kShownDownloads.
    void Sample(uint64_t nowMs, const std::array<DownloadBytes, kShownDownloads.size()>& downloads);

    // Bar units the running loading steps have earned by their bytes: kBarStep times the part
    // received, short of the whole step, which the step's completion adds.
    int BarShare() const;
    // "已下载 12.3 MB / 40.0 MB，1.5 MB/s，剩余 19 秒" over the running loading downloads, or
    // "新版本 已下载 ..." for an update running alone, without what is not known yet; empty while
    // none runs.
    std::string Detail() const;

    // Speed is measured over this much of the latest samples.
    static constexpr uint64_t kSpeedWindowMs = 3000;

private:
    // Bytes per second over the window; 0 until it spans at least one tick.
    double Speed() const;

    // Whose downloads the line speaks of.
    enum class Group { None, Loading, Update };
    bool InGroup(size_t index) const;

    std::array<DownloadBytes, kShownDownloads.size()> downloads_{};
    Group group_ = Group::None;
    struct Point {
        uint64_t ms;
        uint64_t bytes; // received by every download of the group, running or ended
    };
    std::deque<Point> window_;
};

// "850 KB", "12.3 MB".
std::string FormatBytes(uint64_t bytes);
// "19 秒", "3 分 5 秒", "2 小时 4 分".
std::string FormatDuration(uint64_t seconds);

} // namespace loading
