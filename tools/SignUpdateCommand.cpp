// launcher-tool sign-update: the detached signature of a new launcher executable.
#include "ToolCommand.h"
#include "loading/UpdateSignature.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tool {
namespace {

const char kUsage[] =
    "usage: launcher-tool sign-update --key NAME.key --exe FILE\n"
    "\n"
    "Writes FILE.sig: the base64 Ed25519 signature over FILE's bytes. Publish it beside FILE on\n"
    "the update server; launchers refuse an update whose signature does not hold.\n";

bool ReadFile(const std::string& path, std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Run(const std::vector<std::string>& args) {
    std::string keyPath, exePath;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--key")
            keyPath = args[i + 1];
        else if (args[i] == "--exe")
            exePath = args[i + 1];
    }
    if (args.size() != 4 || keyPath.empty() || exePath.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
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

} // namespace

LAUNCHER_TOOL_COMMAND(signUpdate, "sign-update", "sign a new launcher executable for the self-update", kUsage,
                      Run);

} // namespace tool
