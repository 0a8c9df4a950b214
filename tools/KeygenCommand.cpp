// launcher-tool keygen: a new Ed25519 key pair for signing launcher updates.
#include "ToolCommand.h"
#include "loading/UpdateSignature.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tool {
namespace {

int Run(const std::string& name) {
    std::string privateKey, publicKey;
    if (!loading::GenerateUpdateKeyPair(privateKey, publicKey)) {
        std::fprintf(stderr, "keygen: cannot generate a key pair\n");
        return kExitFailed;
    }
    std::string path = name + ".key";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "keygen: cannot create %s (it must not exist yet)\n", path.c_str());
        return kExitFailed;
    }
    std::string line = privateKey + "\n";
    bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    written = close(fd) == 0 && written;
    if (!written) {
        std::fprintf(stderr, "keygen: cannot write %s\n", path.c_str());
        unlink(path.c_str());
        return kExitFailed;
    }
    std::printf("updateKey=%s\n", publicKey.c_str());
    return kExitOk;
}

std::function<int()> Define(CLI::App& command) {
    auto name = std::make_shared<std::string>();
    command.footer("Writes NAME.key, the private key (base64, readable by its owner only; keep it secret),\n"
                   "and prints the updateKey= line to put in [global] of config/cg.txt.");
    command.add_option("--out", *name, "the key file's name without .key")
        ->required()
        ->type_name("NAME")
        ->check(CLI::Validator([](std::string& value) { return value.empty() ? "the name is empty" : ""; },
                               "", "non-empty"));
    return [name] { return Run(*name); };
}

} // namespace

LAUNCHER_TOOL_COMMAND(keygen, "keygen", "create the key pair that signs launcher updates", Define);

} // namespace tool
