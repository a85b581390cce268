#include "base/ProcessProtection.h"

#include "base/FreedMemoryTunables.h"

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
    // Set already, by the launcher, a first start or the user: nothing to do.
    if (!putFreedMemoryTunables()) return;
    ::execv("/proc/self/exe", argv);
    // No way to start again: the program runs on as before.
}

}  // namespace umbravue::base
