#include "base/ProcessProtection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace umbravue::base {

void keepOutOfCoreDumps() noexcept
{
    // Either alone suffices on most systems; a core pattern that pipes to a handler ignores
    // the size limit, and the dumpable flag covers that.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void restartWithFreedMemoryWiped(char** argv) noexcept
{
    constexpr const char* Name = "GLIBC_TUNABLES";
    // Freed blocks are filled with this byte, fresh ones with its complement. The per-thread
    // cache of small blocks goes: a block freed into it is not filled (a code's characters,
    // a decoder's row of a small photo stayed there).
    constexpr const char* Setting = "glibc.malloc.perturb=165:glibc.malloc.tcache_count=0";
    const char* tunables = std::getenv(Name);
    // Set already, by the first start or by the user.
    if (tunables && std::strstr(tunables, "glibc.malloc.perturb=")) return;
    char value[1024];
    const int length = tunables && *tunables
                           ? std::snprintf(value, sizeof value, "%s:%s", tunables, Setting)
                           : std::snprintf(value, sizeof value, "%s", Setting);
    if (length < 0 || std::size_t(length) >= sizeof value) return;
    if (::setenv(Name, value, 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // No way to start again: the program runs on as before.
}

}  // namespace umbravue::base
