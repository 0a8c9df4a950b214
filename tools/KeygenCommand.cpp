// launcher-tool keygen: a new Ed25519 key pair for signing launcher updates.
#include "ToolCommand.h"
#include "loading/UpdateSignature.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tool {
namespace {

const char kUsage[] =
    "usage: launcher-tool keygen --out NAME\n"
    "\n"
    "Writes NAME.key, the private key (base64, readable by its owner only; keep it secret),\n"
    "and prints the updateKey= line to put in [global] of config/cg.txt.\n";

int Run(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "--out" || args[1].empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    std::string privateKey, publicKey;
    if (!loading::GenerateUpdateKeyPair(privateKey, publicKey)) {
        std::fprintf(stderr, "keygen: cannot generate a key pair\n");
        return kExitFailed;
    }
    std::string path = args[1] + ".key";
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

} // namespace

LAUNCHER_TOOL_COMMAND(keygen, "keygen", "create the key pair that signs launcher updates", kUsage, Run);

} // namespace tool
