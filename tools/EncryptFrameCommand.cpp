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

struct Options {
    std::string key, in, out;
    bool decrypt = false;
};

int Run(const Options& options) {
    const std::string& key = options.key;
    const std::string& in = options.in;
    const std::string& out = options.out;
    const bool decrypt = options.decrypt;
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

std::function<int()> Define(CLI::App& command) {
    auto options = std::make_shared<Options>();
    command.footer("Encrypts a game movie into a game frame file (the \"swf\" setting, GameLoader.dat by\n"
                   "default) under the 16-character \"aesKey\" setting of the package.");
    command.add_option("--key", options->key, "the package's aesKey")
        ->required()
        ->type_name("KEY")
        ->check(CLI::Validator(
            [](std::string& value) {
                return value.size() == 16 ? "" : "must be exactly 16 characters, like the aesKey setting";
            },
            "", "16 characters"));
    command.add_option("--in", options->in, "the movie (or, with --decrypt, the frame file)")
        ->required()
        ->type_name("SWF");
    command.add_option("--out", options->out, "the file to write")->required()->type_name("FILE");
    command.add_flag("--decrypt", options->decrypt, "decrypt a game frame file, to check it");
    return [options] { return Run(*options); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(encrypt_frame, "encrypt-frame", "encrypt a game movie into a game frame file", Define);
