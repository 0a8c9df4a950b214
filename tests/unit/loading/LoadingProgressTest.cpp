// The bar share and the line of the loading window's large downloads, from samples of their bytes.
#include "loading/LoadingProgress.h"

#include <gtest/gtest.h>

namespace {

using loading::DownloadBytes;
using loading::LoadingProgress;

constexpr uint64_t kMb = 1 << 20;

// Samples in the order dictionary archive, loader, update.
using Sample = std::array<DownloadBytes, 3>;

TEST(LoadingProgress, ShareCountsOnlyRunningStepsWithAKnownLength) {
    struct Case {
        const char* name;
        Sample sample;
        int share;
    } cases[] = {
        {"nothing runs", {}, 0},
        {"half the archive", {{{kMb, 2 * kMb, true}, {}, {}}}, 124},
        {"archive and loader whole, not ended", {{{kMb, kMb, true}, {3 * kMb, 3 * kMb, true}, {}}}, 498},
        {"more than announced", {{{3 * kMb, kMb, true}, {}, {}}}, 249},
        {"no length announced", {{{kMb, 0, true}, {}, {}}}, 0},
        {"ended", {{{kMb, 2 * kMb, false}, {}, {}}}, 0},
        {"the update is no step", {{{}, {}, {kMb, 2 * kMb, true}}}, 0},
    };
    for (const Case& c : cases) {
        LoadingProgress progress;
        progress.Sample(0, c.sample);
        EXPECT_EQ(progress.BarShare(), c.share) << c.name;
    }
}

TEST(LoadingProgress, LineSaysSizeSpeedAndTimeLeftAsFarAsTheyAreKnown) {
    LoadingProgress progress;
    progress.Sample(1000, {{{}, {0, 40 * kMb, true}, {}}});
    EXPECT_EQ(progress.Detail(), "已下载 0 KB / 40.0 MB"); // no speed from one sample
    progress.Sample(1250, {{{}, {300 * 1024, 40 * kMb, true}, {}}});
    EXPECT_EQ(progress.Detail(), "已下载 300 KB / 40.0 MB") << "a quarter second is too short for a speed";
    progress.Sample(2000, {{{}, {kMb, 40 * kMb, true}, {}}});
    EXPECT_EQ(progress.Detail(), "已下载 1.0 MB / 40.0 MB，1.0 MB/s，剩余 39 秒");
    // The speed is measured over the last three seconds: after a stall it falls.
    progress.Sample(5000, {{{}, {4 * kMb, 40 * kMb, true}, {}}});
    progress.Sample(8000, {{{}, {4 * kMb, 40 * kMb, true}, {}}});
    EXPECT_EQ(progress.Detail(), "已下载 4.0 MB / 40.0 MB");
    progress.Sample(9000, {{{}, {4 * kMb + 512 * 1024, 40 * kMb, true}, {}}});
    EXPECT_EQ(progress.Detail(), "已下载 4.5 MB / 40.0 MB，128 KB/s，剩余 4 分 44 秒");
    // A retry counts from zero again: no negative speed, the window starts afresh.
    progress.Sample(9500, {{{}, {0, 40 * kMb, true}, {}}});
    EXPECT_EQ(progress.Detail(), "已下载 0 KB / 40.0 MB");
    // Without a length: no total and no time left.
    LoadingProgress unknown;
    unknown.Sample(0, {{{0, 0, true}, {}, {}}});
    unknown.Sample(1000, {{{2 * kMb, 0, true}, {}, {}}});
    EXPECT_EQ(unknown.Detail(), "已下载 2.0 MB，2.0 MB/s");
    unknown.Sample(1500, {{{2 * kMb, 0, false}, {}, {}}});
    EXPECT_EQ(unknown.Detail(), "");
}

// The game starts once the loading's own downloads are done: the line speaks of them while they
// run, and of an update only while it runs alone.
TEST(LoadingProgress, LineSpeaksOfTheUpdateOnlyWhileItRunsAlone) {
    LoadingProgress progress;
    progress.Sample(0, {{{}, {}, {0, 30 * kMb, true}}});
    progress.Sample(1000, {{{}, {}, {kMb, 30 * kMb, true}}});
    EXPECT_EQ(progress.Detail(), "新版本 已下载 1.0 MB / 30.0 MB，1.0 MB/s，剩余 29 秒");
    progress.Sample(2000, {{{}, {0, 4 * kMb, true}, {2 * kMb, 30 * kMb, true}}});
    EXPECT_EQ(progress.Detail(), "已下载 0 KB / 4.0 MB");
    progress.Sample(3000, {{{}, {kMb, 4 * kMb, true}, {3 * kMb, 30 * kMb, true}}});
    EXPECT_EQ(progress.Detail(), "已下载 1.0 MB / 4.0 MB，1.0 MB/s，剩余 3 秒");
    progress.Sample(6000, {{{}, {4 * kMb, 4 * kMb, false}, {6 * kMb, 30 * kMb, true}}});
    EXPECT_EQ(progress.Detail(), "新版本 已下载 6.0 MB / 30.0 MB");
}

TEST(LoadingProgress, SizesAndDurations) {
    EXPECT_EQ(loading::FormatBytes(0), "0 KB");
    EXPECT_EQ(loading::FormatBytes(1), "1 KB");
    EXPECT_EQ(loading::FormatBytes(kMb - 1), "1024 KB");
    EXPECT_EQ(loading::FormatBytes(kMb), "1.0 MB");
    EXPECT_EQ(loading::FormatBytes(40 * kMb + 400 * 1024), "40.4 MB");
    EXPECT_EQ(loading::FormatDuration(59), "59 秒");
    EXPECT_EQ(loading::FormatDuration(185), "3 分 5 秒");
    EXPECT_EQ(loading::FormatDuration(7440), "2 小时 4 分");
}

} // namespace
