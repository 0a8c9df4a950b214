// The resource service under load from game clients over real loopback connections:
//  - GetFileRoundTrip: latency of one small get-file reply (p50 / p99, microseconds);
//  - IdleConnections: CPU used by the service while 64 identified clients say nothing for 10 s;
//  - Pipelined64x1000: 64 connections each pipelining 1,000 requests, answered in order, and the
//    heap in use after every round compared with the first round.
// The service runs with its production cycle settings (5 passes, 300 ms budget).

#include "BenchService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using session_bench::Service;
using testing_support::GameClient;

namespace {

// One malloc arena for every thread, so that mallinfo2 sees the service threads' heap as well.
const int kOneArena = mallopt(M_ARENA_MAX, 1);

double Percentile(std::vector<double>& values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void GetFileRoundTrip(benchmark::State& state) {
    Service service;
    auto client = service.Identified();
    std::vector<double> micros;
    uint32_t echo = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        client->SendGetFile(++echo, 0, 0, "t", "ui/icon.png");
        const auto reply = client->ReadReply();
        const auto end = std::chrono::steady_clock::now();
        if (!reply || reply->echoA != echo || reply->status != 0) {
            state.SkipWithError("wrong reply");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    if (!micros.empty()) {
        state.counters["p50_us"] = Percentile(micros, 0.50);
        state.counters["p99_us"] = Percentile(micros, 0.99);
    }
}
BENCHMARK(GetFileRoundTrip)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void IdleConnections(benchmark::State& state) {
    Service service;
    std::vector<std::unique_ptr<GameClient>> clients;
    for (int i = 0; i < 64; ++i)
        clients.push_back(service.Identified());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (auto _ : state) {
        const double cpuBefore = ProcessCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = ProcessCpuSeconds() - cpuBefore;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
        state.counters["cpu_ms"] = cpu * 1000.0;
    }
}
BENCHMARK(IdleConnections)->Iterations(1)->Unit(benchmark::kSecond);

void Pipelined64x1000(benchmark::State& state) {
    constexpr int kConnections = 64;
    constexpr uint32_t kRequests = 1000;
    Service service;
    std::vector<std::unique_ptr<GameClient>> clients;
    for (int i = 0; i < kConnections; ++i)
        clients.push_back(service.Identified());
    std::vector<std::string> batches(kConnections);
    for (int c = 0; c < kConnections; ++c)
        for (uint32_t i = 0; i < kRequests; ++i)
            batches[c] += GameClient::GetFileFrame(c, i, 0, "t", i % 10 ? "ui/icon.png" : "missing.bin");

    std::atomic<int> wrong{0};
    std::vector<size_t> heapAfterRound;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < kConnections; ++c)
            threads.emplace_back([&, c] {
                GameClient& client = *clients[c];
                if (!client.SendBytes(batches[c]))
                    wrong.fetch_add(1);
                for (uint32_t i = 0; i < kRequests; ++i) {
                    const auto reply = client.ReadReply();
                    if (!reply || reply->echoA != static_cast<uint32_t>(c) || reply->echoB != i) {
                        wrong.fetch_add(1);
                        return;
                    }
                }
            });
        for (auto& thread : threads)
            thread.join();
        state.PauseTiming();
        heapAfterRound.push_back(mallinfo2().uordblks);
        state.ResumeTiming();
    }
    if (wrong.load() != 0)
        state.SkipWithError("a reply was missing or out of order");
    state.counters["requests_per_s"] = benchmark::Counter(
        double(kConnections) * kRequests * double(state.iterations()), benchmark::Counter::kIsRate);
    // Pools grow to their high-water mark over the first rounds; after that the heap must stay flat.
    const auto kib = [](size_t bytes) { return double(bytes) / 1024.0; };
    const size_t half = heapAfterRound.size() / 2;
    const size_t peak = *std::max_element(heapAfterRound.begin(), heapAfterRound.end());
    state.counters["heap_round1_kib"] = kib(heapAfterRound.front());
    state.counters["heap_peak_kib"] = kib(peak);
    state.counters["heap_growth_second_half_kib"] = kib(heapAfterRound.back()) - kib(heapAfterRound[half]);
}
BENCHMARK(Pipelined64x1000)->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
