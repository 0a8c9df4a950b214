// Start-up cost of the configuration: opening the package behind the executable, parsing the
// settings text and filling the record, for the demo package. A second package carries a 16 MiB
// filler item as well, to show that opening it costs no memory in proportion to the package:
// the archive is read in place from the mapping, never copied.
#include "package/LauncherConfig.h"
#include "package/PackageWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The own executable with the demo configuration (and optionally a filler item) appended.
fs::path MakePackage(const std::string& name, std::size_t fillerBytes) {
    std::vector<package::ArchiveEntry> entries;
    for (const auto& file : fs::directory_iterator(fs::path(LAUNCHER_SOURCE_DIR) / "demo/package/config"))
        entries.push_back({"config/" + file.path().filename().string(), ReadFile(file.path()), 0});
    if (fillerBytes) {
        std::vector<std::uint8_t> filler(fillerBytes);
        std::mt19937 random(7); // incompressible, so the package really grows by this much
        for (auto& byte : filler)
            byte = static_cast<std::uint8_t>(random());
        entries.push_back({"config/launcher.swf", std::move(filler), 0});
    }
    std::vector<std::uint8_t> bytes = ReadFile("/proc/self/exe");
    if (!package::WriteZipArchive(entries, bytes))
        std::abort();
    fs::path path = fs::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// A field of /proc/self/status in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::string(field).size() + 1);
    return -1;
}

bool LoadConfig(package::LauncherConfig& config, const fs::path& path) {
    return config.OpenPackage(path.string()) && config.LoadIni("config/cg.txt") && config.LoadSettings({});
}

void BM_OpenPackageAndLoadSettings(benchmark::State& state) {
    const std::size_t filler = static_cast<std::size_t>(state.range(0)) << 20;
    const fs::path path = MakePackage("bench_package_" + std::to_string(state.range(0)), filler);
    const auto packageBytes = fs::file_size(path) - fs::file_size("/proc/self/exe");

    // Memory taken by one opened configuration, measured once outside the timed loop.
    long anonBefore = StatusKiB("RssAnon:");
    long fileBefore = StatusKiB("RssFile:");
    {
        package::LauncherConfig config;
        if (!LoadConfig(config, path))
            state.SkipWithError("demo package does not load");
        state.counters["rss_anon_delta_KiB"] = static_cast<double>(StatusKiB("RssAnon:") - anonBefore);
        state.counters["rss_file_delta_KiB"] = static_cast<double>(StatusKiB("RssFile:") - fileBefore);
    }
    state.counters["package_KiB"] = static_cast<double>(packageBytes) / 1024;

    for (auto _ : state) {
        package::LauncherConfig config;
        benchmark::DoNotOptimize(LoadConfig(config, path));
    }
    fs::remove(path);
}
BENCHMARK(BM_OpenPackageAndLoadSettings)->Arg(0)->Arg(16)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
