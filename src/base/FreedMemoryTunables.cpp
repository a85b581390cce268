#include "base/FreedMemoryTunables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace umbravue::base {

bool putFreedMemoryTunables() noexcept
{
    constexpr const char* Name = "GLIBC_TUNABLES";
    // Freed blocks are filled with this byte, fresh ones with its complement. The per-thread
    // cache of small blocks goes: a block freed into it is not filled (a code's characters,
    // a decoder's row of a small photo stayed there).
    constexpr const char* Setting = "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";
    const char* tunables = std::getenv(Name);
    if (tunables && std::strstr(tunables, "glibc.malloc.perturb=")) return false;
    char value[1024];
    const int length = tunables && *tunables
                           ? std::snprintf(value, sizeof value, "%s:%s", tunables, Setting)
                           : std::snprintf(value, sizeof value, "%s", Setting);
    if (length < 0 || static_cast<unsigned>(length) >= sizeof value) return false;
    return ::setenv(Name, value, 1) == 0;
}

}  // namespace umbravue::base
