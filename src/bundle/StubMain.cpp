// The front of a bundle: a static program that needs nothing from the system but the kernel. It
// finds the runtime image in its own file, makes sure the user's cache holds that runtime whole,
// and runs the launcher from there, telling it which file it was started from (the bundle, which
// carries the package and is what shortcuts, restarts and updates point at).
#include "bundle/RuntimeCache.h"
#include "bundle/RuntimeSection.h"
#include "platform/UserFolders.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The launcher's path inside a runtime.
constexpr const char* kLauncherInRuntime = "/bin/launcher";

int Fail(const std::string& why) {
    std::fprintf(stderr, "launcher: %s\n", why.c_str());
    return 127;
}

} // namespace

int main(int, char* argv[]) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return Fail("cannot find its own file");
    self[length] = '\0';
    const int fd = ::open(self, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(std::string("cannot read ") + self);
    const auto image = bundle::FindElfSection(fd, bundle::kRuntimeSectionName);
    const std::string key = image ? bundle::ReadRuntimeKey(fd, *image) : "";
    if (key.empty())
        return Fail(std::string(self) + " carries no runtime");

    const std::string root = bundle::RuntimeCacheRoot();
    bundle::ReadyRuntime runtime;
    std::string error;
    if (!bundle::PrepareRuntime(root, key, fd, *image, runtime, error))
        return Fail(error);
    ::close(fd);
    bundle::RemoveUnusedRuntimes(root, key);

    ::setenv(platform::kBundlePathVariable, self, 1);
    const std::string launcher = runtime.folder + kLauncherInRuntime;
    ::execv(launcher.c_str(), argv);
    return Fail("cannot start " + launcher);
}
