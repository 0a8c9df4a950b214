// launcher-tool pack: appends a configuration folder to a launcher executable as its package.
#include "ToolCommand.h"

#include "package/PackageWriter.h"
#include "platform/ExecutableImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

bool ReadWholeFile(const fs::path& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    out.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(in);
}

// Every file below dir as an entry "config/<relative path>", in name order.
bool CollectEntries(const fs::path& dir, std::vector<package::ArchiveEntry>& entries) {
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file())
            files.push_back(it->path());
    if (error) {
        std::fprintf(stderr, "pack: cannot read %s: %s\n", dir.c_str(), error.message().c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        package::ArchiveEntry entry;
        entry.name = "config/" + fs::relative(file, dir).generic_string();
        struct stat info {};
        if (!ReadWholeFile(file, entry.data) || ::stat(file.c_str(), &info) != 0) {
            std::fprintf(stderr, "pack: cannot read %s\n", file.c_str());
            return false;
        }
        entry.modified = info.st_mtime;
        entries.push_back(std::move(entry));
    }
    return true;
}

struct PackOptions {
    std::string exe, config, out;
};

int RunPack(const PackOptions& options) {
    const std::string& exe = options.exe;
    const std::string& config = options.config;
    const std::string& out = options.out;
    std::error_code error;
    if (fs::equivalent(exe, out, error)) {
        std::fprintf(stderr, "pack: --out must not be the executable itself\n");
        return tool::kExitFailed;
    }

    std::vector<std::uint8_t> image;
    if (!ReadWholeFile(exe, image)) {
        std::fprintf(stderr, "pack: cannot read %s\n", exe.c_str());
        return tool::kExitFailed;
    }
    // A package already behind the image is replaced, not stacked.
    auto imageEnd = platform::ExecutableImageEnd(image.data(), image.size());
    if (!imageEnd || *imageEnd > image.size()) {
        std::fprintf(stderr, "pack: %s is no complete PE or ELF executable\n", exe.c_str());
        return tool::kExitFailed;
    }
    image.resize(static_cast<std::size_t>(*imageEnd));

    std::vector<package::ArchiveEntry> entries;
    if (!CollectEntries(config, entries))
        return tool::kExitFailed;
    if (entries.empty()) {
        std::fprintf(stderr, "pack: %s holds no files\n", config.c_str());
        return tool::kExitFailed;
    }
    if (!package::WriteZipArchive(entries, image)) {
        std::fprintf(stderr, "pack: the package is too large for a ZIP archive\n");
        return tool::kExitFailed;
    }

    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    file.close();
    struct stat info {};
    if (!file || ::stat(exe.c_str(), &info) != 0 || ::chmod(out.c_str(), info.st_mode & 07777) != 0) {
        std::fprintf(stderr, "pack: cannot write %s\n", out.c_str());
        return tool::kExitFailed;
    }
    std::printf("packed %zu files from %s behind %s into %s\n", entries.size(), config.c_str(), exe.c_str(),
                out.c_str());
    return tool::kExitOk;
}

std::function<int()> DefinePack(CLI::App& command) {
    auto options = std::make_shared<PackOptions>();
    command.footer("Writes OUT: the executable image of EXE followed by a ZIP archive of every file\n"
                   "below DIR, named \"config/<path>\" (deflated, UTF-8 names). A package already\n"
                   "appended to EXE is replaced. OUT keeps EXE's permissions.\n"
                   "exit codes: 0 written, 1 failed, 2 usage error");
    command.add_option("--exe", options->exe, "the launcher executable")->required()->type_name("EXE");
    command.add_option("--config", options->config, "the configuration folder")->required()->type_name("DIR");
    command.add_option("--out", options->out, "the packaged launcher to write")->required()->type_name("OUT");
    return [options] { return RunPack(*options); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(pack, "pack", "append a configuration folder to a launcher executable", DefinePack);
