// Under AddressSanitizer the window tests bring their own leak settings: the suppressions
// for Qt's leaks (tests/lsan.supp) match only on whole stacks through Qt, which has no
// frame pointers, so stacks are taken the slow way. Settings in the environment still win.
#include "../AddressSanitizer.h"

#if defined(UMBRAVUE_ADDRESS_SANITIZER)

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" UMBRAVUE_LSAN_SUPPRESSIONS;
}

#endif
