// Game frame decryption speed beside OpenSSL's AES-128-ECB decryption of the same bytes, in one
// run; the summary at the end gives the ratio per size (target: at least 0.8).
#include "game/Aes.h"
#include "game/GameFrameCipher.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const char kKey[] = "0123456789abcdef";

std::vector<uint8_t> Input(size_t n) {
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// A typical game frame movie is a few MiB; the other sizes show the set-up cost and the cache effect.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int64_t size : {64 << 10, 1 << 20, 8 << 20, 32 << 20})
        b->Arg(size);
}

void BM_DecryptGameFrame(benchmark::State& state) {
    const auto input = Input(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> output(input.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            game::DecryptGameFrame(input.data(), int(input.size()), kKey, output.data()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetLabel(game::CAes().ActiveEngine() == game::CAes::Engine::AesNi ? "aes-ni" : "portable");
}
BENCHMARK(BM_DecryptGameFrame)->Apply(Sizes);

void BM_OpenSslAes128EcbDecrypt(benchmark::State& state) {
    const auto input = Input(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> output(input.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int n = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(kKey),
                           nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_DecryptUpdate(ctx, output.data(), &n, input.data(), int(input.size()));
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslAes128EcbDecrypt)->Apply(Sizes);

// The fallback for processors without AES-NI, for reference.
void BM_PortableAesDecrypt(benchmark::State& state) {
    const auto input = Input(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> output(input.size());
    game::CAes aes(game::CAes::Engine::Portable);
    aes.SetKey(reinterpret_cast<const uint8_t*>(kKey), 16);
    for (auto _ : state) {
        aes.DecryptBlocks(input.data(), output.data(), input.size() / 16);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PortableAesDecrypt)->Arg(1 << 20);

// Prints the usual table, then DecryptGameFrame's speed relative to OpenSSL for every size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end() || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const size_t slash = name.find('/');
            m_speed[name.substr(0, slash)][std::stoll(name.substr(slash + 1))] = it->second.value;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto& ours = m_speed["BM_DecryptGameFrame"];
        auto& reference = m_speed["BM_OpenSslAes128EcbDecrypt"];
        for (const auto& [size, speed] : ours)
            if (reference.count(size) && reference[size] > 0)
                std::printf(
                    "DecryptGameFrame / OpenSSL AES-128-ECB at %lld bytes: %.2f (%.0f vs %.0f MiB/s)\n", size,
                    speed / reference[size], speed / (1 << 20), reference[size] / (1 << 20));
    }

private:
    std::map<std::string, std::map<long long, double>> m_speed;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
