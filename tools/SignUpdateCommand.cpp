// launcher-tool sign-update: the detached signature of a new launcher executable.
#include "ToolCommand.h"
#include "loading/UpdateSignature.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tool {
namespace {

bool ReadFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

struct Options {
    std::string keyPath, exePath;
};

int Run(const Options& options) {
    const std::string& keyPath = options.keyPath;
    const std::string& exePath = options.exePath;
    std::string key, executable, signature;
    if (!ReadFile(keyPath, key)) {
        std::fprintf(stderr, "sign-update: cannot read %s\n", keyPath.c_str());
        return kExitFailed;
    }
    if (!ReadFile(exePath, executable)) {
        std::fprintf(stderr, "sign-update: cannot read %s\n", exePath.c_str());
        return kExitFailed;
    }
    if (!loading::SignUpdate(key, reinterpret_cast<const uint8_t*>(executable.data()), executable.size(),
                             signature)) {
        std::fprintf(stderr, "sign-update: %s is not a key written by keygen\n", keyPath.c_str());
        return kExitFailed;
    }
    std::ofstream out(exePath + ".sig", std::ios::binary | std::ios::trunc);
    out << signature << "\n";
    if (!out.flush()) {
        std::fprintf(stderr, "sign-update: cannot write %s.sig\n", exePath.c_str());
        return kExitFailed;
    }
    std::printf("%s.sig\n", exePath.c_str());
    return kExitOk;
}

std::function<int()> Define(CLI::App& command) {
    auto options = std::make_shared<Options>();
    command.footer("Writes FILE.sig: the base64 Ed25519 signature over FILE's bytes. Publish it beside FILE\n"
                   "on the update server; launchers refuse an update whose signature does not hold.");
    command.add_option("--key", options->keyPath, "the private key written by keygen")
        ->required()
        ->type_name("NAME.key");
    command.add_option("--exe", options->exePath, "the new launcher executable")
        ->required()
        ->type_name("FILE");
    return [options] { return Run(*options); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(signUpdate, "sign-update", "sign a new launcher executable for the self-update",
                      Define);

} // namespace tool
