#include "base/ProcessProtection.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace umbravue::base {

void keepOutOfCoreDumps() noexcept
{
    // Either alone suffices on most systems; a core pattern that pipes to a handler ignores
    // the size limit, and the dumpable flag covers that.
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace umbravue::base
