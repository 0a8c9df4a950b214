// launcher-tool keygen: a new Ed25519 key pair for signing launcher updates.
#include "ToolCommand.h"
#include "loading/UpdateSignature.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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
    // A missing folder is made, for its owner only: it holds the private key.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) {
        if (!std::filesystem::create_directories(folder, error)) {
            std::fprintf(stderr, "keygen: cannot create the folder %s (%s)\n", folder.c_str(),
                         error.message().c_str());
            return kExitFailed;
        }
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "keygen: cannot create %s (%s)\n", path.c_str(),
                     errno == EEXIST ? "it exists already; keygen never overwrites a key"
                                     : std::strerror(errno));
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
                   "creating NAME's folder when it is missing (for its owner only); an existing key is\n"
                   "never overwritten.\n"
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
