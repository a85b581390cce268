#include "base/Wipe.h"

#include <string.h>

namespace umbravue::base {

void wipe(void* data, std::size_t size) noexcept
{
    if (data != nullptr && size > 0) explicit_bzero(data, size);
}

[[gnu::noinline]] void wipeStackBelow(std::size_t bytes) noexcept
{
    // The frames the caller's callees had lie where this area is put.
    auto* area = static_cast<unsigned char*>(__builtin_alloca(bytes));
    explicit_bzero(area, bytes);
    asm volatile("" : : "r"(area) : "memory");  // the area counts as used
}

}  // namespace umbravue::base
