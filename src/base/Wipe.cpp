/*
 * Zeroes a block with explicit_bzero; null or zero size does nothing.
 */
#include "base/Wipe.h"

#include <string.h>

namespace umbravue::base {

void wipe(void* data, std::size_t size) noexcept
{
    if (data != nullptr && size > 0) explicit_bzero(data, size);
}

}  // namespace umbravue::base
