#include "base/SessionBus.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace umbravue::base {

namespace {

// The user bus of a systemd session, which both libraries find by themselves.
bool userBusIsThere()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

void useOnlyAnExistingSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if ((address && *address) || userBusIsThere()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace umbravue::base
