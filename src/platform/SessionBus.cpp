/*
 * Switches D-Bus off for this process when neither DBUS_SESSION_BUS_ADDRESS is set nor a socket
 * exists at $XDG_RUNTIME_DIR/bus. The check is SessionBusMissing, kept apart from the environment
 * so it can be tested on its own.
 */
#include "platform/SessionBus.h"

#include <cstdlib>
#include <sys/stat.h>

namespace platform {

bool SessionBusMissing(const tagSessionBusEnvironment& environment) {
    return !environment.addressSet && !environment.runtimeBusExists;
}

bool AvoidSessionBusAutolaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    // stat follows symlinks, so a link to a socket counts. A file that is not a socket does not
    // count.
    const bool runtimeBus = runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 &&
                            S_ISSOCK(bus.st_mode);
    if (!SessionBusMissing({address && *address, runtimeBus}))
        return false;
    // Reached only when the address was unset or empty, so overwriting it loses nothing.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    return true;
}

} // namespace platform
