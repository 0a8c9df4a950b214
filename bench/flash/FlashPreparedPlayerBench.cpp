// The game window's wait for its movie once the loading window has closed: a control made then
// (cold, as before) against one prepared while the loading window ran and adopted (warm). Both run
// in turn in one process, after a first control has started the web engine, so that they meet
// the same machine load. The warm figure's target is 150 ms. Also the loading window's own work
// with and without a player being prepared beside it.
#include "platform/qt/PreparedFlashPlayer.h"
#include "platform/qt/ShockwaveFlash.h"

#include "e2e/flash/FakeResourceService.h"
#include "e2e/flash/FlashTestEnvironment.h"
#include "e2e/flash/FlashTestStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace flash_test;

namespace {

constexpr QRect kArea(0, 0, 800, 500);
constexpr int kControlId = 170;
constexpr double kWarmTargetMs = 150;

FakeResourceService& Service() {
    static FakeResourceService service({{"texts/welcome.txt", "欢迎 welcome"}});
    return service;
}

// Loads the demo into a control that is in its window and times it to the first external call;
// -1 when none came within a minute.
double LoadToFirstCall(platform::CShockwaveFlash& control, const QElapsedTimer& clock) {
    RecordedEvents events;
    double firstCallMs = -1;
    events.onFlashCall = [&](const std::string&) {
        if (firstCallMs < 0)
            firstCallMs = clock.nsecsElapsed() / 1e6;
    };
    control.SetEvents(&events);
    control.SetSocketTarget(Service().Port());
    ChunkedStream stream(WithHeader(MovieFile(DEMO_GAME_SWF)), 1 << 20);
    control.InitNew();
    control.Load(stream);
    control.Play();
    WaitUntil([&] { return firstCallMs >= 0; }, 60000);
    control.SetEvents(nullptr);
    return firstCallMs;
}

// The control is made when the game window asks for it.
double ColdStart() {
    QWidget window;
    window.resize(kArea.size());
    window.show();
    QElapsedTimer clock;
    clock.start();
    auto* control = new platform::CShockwaveFlash();
    control->Create("", true, kArea, &window, kControlId);
    return LoadToFirstCall(*control, clock);
}

// The control was prepared while the loading window ran (waited for here, as the loading window's
// network work lasts longer than the preparation), and the game window adopts it.
double WarmStart(double* prepareMs) {
    platform::PreparedFlashPlayer prepared;
    QElapsedTimer preparing;
    preparing.start();
    prepared.Prepare();
    WaitUntil([&] { return prepared.Held()->IsPreparedAhead() || prepared.Held()->PrepareFailed(); }, 60000);
    *prepareMs = preparing.nsecsElapsed() / 1e6;
    QWidget window;
    window.resize(kArea.size());
    window.show();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<platform::CShockwaveFlash> control = prepared.Take();
    if (!control)
        return -1;
    control->Adopt(&window, kArea, kControlId);
    platform::CShockwaveFlash* child = control.release();
    return LoadToFirstCall(*child, clock);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

void BM_LoadingClosedToFirstJsCallClient(benchmark::State& state) {
    ColdStart(); // the web engine's own start-up, paid once per process, is not what is compared
    std::vector<double> cold;
    std::vector<double> warm;
    std::vector<double> prepare;
    for (auto _ : state) {
        cold.push_back(ColdStart());
        double prepareMs = -1;
        warm.push_back(WarmStart(&prepareMs));
        prepare.push_back(prepareMs);
    }
    state.counters["cold_ms"] = Median(cold);
    state.counters["warm_ms"] = Median(warm);
    state.counters["warm_target_ms"] = kWarmTargetMs;
    state.counters["warm_over_cold"] = Median(warm) / Median(cold);
    state.counters["prepare_ms"] = Median(prepare);
}
BENCHMARK(BM_LoadingClosedToFirstJsCallClient)->Iterations(3)->Unit(benchmark::kMillisecond);

// A stand-in for the loading window's own work on its thread: one round inflates and checks 64
// compressed 256 KiB files, letting the event loop run after each, as the dictionary and the
// loader are handled between network events. Milliseconds.
double LoadingWork(const std::vector<QByteArray>& files) {
    QElapsedTimer clock;
    clock.start();
    quint32 checksum = 0;
    for (const QByteArray& file : files) {
        const QByteArray plain = qUncompress(file);
        checksum ^= quint32(qChecksum(QByteArrayView(plain)));
        QCoreApplication::processEvents();
    }
    benchmark::DoNotOptimize(checksum);
    return clock.nsecsElapsed() / 1e6;
}

void BM_LoadingWorkWithAndWithoutPreparing(benchmark::State& state) {
    ColdStart(); // the web engine's own start-up is paid before either figure
    std::vector<QByteArray> files;
    for (int i = 0; i < 64; ++i) {
        QByteArray plain(256 * 1024, Qt::Uninitialized);
        for (qsizetype j = 0; j < plain.size(); ++j)
            plain[j] = char((j * 31 + i) % 251 < 64 ? j % 7 : j % 251);
        files.push_back(qCompress(plain));
    }
    // Rounds of the work alone, then rounds for as long as a player is being prepared beside it.
    std::vector<double> alone;
    std::vector<double> preparing;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round)
            alone.push_back(LoadingWork(files));
        platform::PreparedFlashPlayer prepared;
        prepared.Prepare();
        QElapsedTimer limit;
        limit.start();
        while (!prepared.Held()->IsPreparedAhead() && !prepared.Held()->PrepareFailed() &&
               limit.elapsed() < 60000)
            preparing.push_back(LoadingWork(files));
    }
    state.counters["alone_round_ms"] = Median(alone);
    state.counters["while_preparing_round_ms"] = Median(preparing);
    state.counters["ratio"] = Median(preparing) / Median(alone);
}
BENCHMARK(BM_LoadingWorkWithAndWithoutPreparing)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
