// launcher-tool encrypt-frame: turns a game movie into the encrypted game frame file the game
// window loads (and back, for checking a file).
#include "ToolCommand.h"

#include "game/GameFrameCipher.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kUsage[] = "usage: launcher-tool encrypt-frame --key KEY --in SWF --out FILE [--decrypt]\n"
                      "\n"
                      "Encrypts a game movie into a game frame file (the \"swf\" setting, GameLoader.dat\n"
                      "by default) under the 16-character \"aesKey\" setting of the package.\n"
                      "--decrypt reverses it, to check a game frame file.\n";

int Usage(const char* problem) {
    std::fprintf(stderr, "encrypt-frame: %s\n\n%s", problem, kUsage);
    return tool::kExitUsage;
}

int Run(const std::vector<std::string>& args) {
    std::string key, in, out;
    bool decrypt = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--decrypt") {
            decrypt = true;
        } else if ((a == "--key" || a == "--in" || a == "--out") && i + 1 < args.size()) {
            (a == "--key" ? key : a == "--in" ? in : out) = args[++i];
        } else {
            return Usage(("unexpected argument \"" + a + "\"").c_str());
        }
    }
    if (in.empty() || out.empty())
        return Usage("--in and --out are required");
    if (key.size() != 16)
        return Usage("--key must be exactly 16 characters, like the aesKey setting");

    std::ifstream source(in, std::ios::binary);
    if (!source) {
        std::fprintf(stderr, "encrypt-frame: cannot read %s\n", in.c_str());
        return tool::kExitFailed;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    if (data.empty() || data.size() > INT_MAX) {
        std::fprintf(stderr, "encrypt-frame: %s is empty or too large\n", in.c_str());
        return tool::kExitFailed;
    }
    const int length = static_cast<int>(data.size());
    const int result = decrypt ? game::DecryptGameFrame(data.data(), length, key.c_str(), data.data())
                               : game::EncryptGameFrame(data.data(), length, key.c_str(), data.data());
    if (result != length) {
        std::fprintf(stderr, "encrypt-frame: the key was refused\n");
        return tool::kExitFailed;
    }
    std::ofstream target(out, std::ios::binary | std::ios::trunc);
    if (!target.write(reinterpret_cast<const char*>(data.data()), length) || !target.flush()) {
        std::fprintf(stderr, "encrypt-frame: cannot write %s\n", out.c_str());
        return tool::kExitFailed;
    }
    std::printf("%s %d bytes: %s -> %s\n", decrypt ? "decrypted" : "encrypted", length, in.c_str(),
                out.c_str());
    return tool::kExitOk;
}

} // namespace

LAUNCHER_TOOL_COMMAND(encrypt_frame, "encrypt-frame", "encrypt a game movie into a game frame file", kUsage,
                      Run);
