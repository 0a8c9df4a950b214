// Time from the control's creation to the demo movie's first JsCallClient, split into the
// player page load (WebEngine, page, Ruffle's script) and the rest (wasm compile, movie load,
// first frame); and the proportional memory (PSS) of the whole process tree while the demo runs.
// The first control of a process also pays the WebEngine start-up, so it is reported apart.
#include "platform/qt/FlashPlayerHost.h"
#include "platform/qt/ShockwaveFlash.h"

#include "ProcessTree.h"
#include "e2e/flash/FakeResourceService.h"
#include "e2e/flash/FlashTestEnvironment.h"
#include "e2e/flash/FlashTestStream.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace flash_test;

namespace {

std::vector<uint8_t> Movie() {
    return MovieFile(DEMO_GAME_SWF);
}

struct StartTimes {
    double pageMs = -1;
    double firstCallMs = -1;
};

// Creates a control, loads the demo and waits for its first external call.
StartTimes StartControl(platform::CShockwaveFlash& control, RecordedEvents& events, uint16_t port) {
    StartTimes times;
    QElapsedTimer clock;
    clock.start();
    control.Create("", true, QRect(0, 0, 800, 500), nullptr, 170);
    control.SetEvents(&events);
    control.SetSocketTarget(port);
    ChunkedStream stream(WithHeader(Movie()), 1 << 20);
    control.InitNew();
    control.Load(stream);
    control.Play();
    WaitUntil(
        [&] {
            if (times.pageMs < 0 && control.IsPlayerReady())
                times.pageMs = clock.nsecsElapsed() / 1e6;
            return !events.flashCalls.empty();
        },
        60000);
    times.firstCallMs = events.flashCalls.empty() ? -1 : clock.nsecsElapsed() / 1e6;
    return times;
}

void Report(benchmark::State& state, const StartTimes& times) {
    state.SetIterationTime(times.firstCallMs / 1000);
    state.counters["page_ms"] = times.pageMs;
    state.counters["wasm_movie_ms"] = times.firstCallMs - times.pageMs;
    state.counters["first_call_ms"] = times.firstCallMs;
}

FakeResourceService& Service() {
    static FakeResourceService service(
        {{"texts/welcome.txt", "欢迎 welcome"}, {"pictures/hero.png", QByteArray(20000, 'x')}});
    return service;
}

void BM_FirstControlToFirstJsCallClient(benchmark::State& state) {
    for (auto _ : state) {
        RecordedEvents events;
        platform::CShockwaveFlash control;
        Report(state, StartControl(control, events, Service().Port()));
    }
}
BENCHMARK(BM_FirstControlToFirstJsCallClient)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_NextControlToFirstJsCallClient(benchmark::State& state) {
    for (auto _ : state) {
        RecordedEvents events;
        platform::CShockwaveFlash control;
        Report(state, StartControl(control, events, Service().Port()));
    }
}
BENCHMARK(BM_NextControlToFirstJsCallClient)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProcessTreeMemoryWhileDemoRuns(benchmark::State& state) {
    for (auto _ : state) {
        RecordedEvents events;
        platform::CShockwaveFlash control;
        StartControl(control, events, Service().Port());
        std::string reply;
        control.CallFunction(
            "<invoke name=\"_InitGameParams\"><arguments><string>connectPort=" +
                std::to_string(Service().Port()) +
                "&demoFiles=texts/welcome.txt,pictures/hero.png</string></arguments></invoke>",
            &reply);
        WaitUntil([&] { return !events.fsCommands.empty(); }, 20000);
        WaitUntil([] { return false; }, 2000); // let it settle, as a running game would
        state.counters["tree_pss_MiB"] = flash_bench::ProcessTreePssMiB();
    }
}
BENCHMARK(BM_ProcessTreeMemoryWhileDemoRuns)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    platform::PrepareFlashPlayerHost();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
