#include "base/Wipe.h"

#include <algorithm>
#include <cstdint>
#include <pthread.h>
#include <string.h>

namespace umbravue::base {

void wipe(void* data, std::size_t size) noexcept
{
    if (data != nullptr && size > 0) explicit_bzero(data, size);
}

namespace {

// The stack this thread has left below the caller, less a margin for the calls still to come:
// a system set to give threads small stacks must not see the wipe run off its end.
std::size_t stackRoomBelow(std::uintptr_t here) noexcept
{
    constexpr std::size_t Margin = std::size_t(16) * 1024;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
    void* lowest = nullptr;
    std::size_t size = 0;
    const bool known = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
    pthread_attr_destroy(&attributes);
    const auto bottom = reinterpret_cast<std::uintptr_t>(lowest);
    if (!known || here < bottom + Margin) return 0;
    return here - bottom - Margin;
}

}  // namespace

[[gnu::noinline]] void wipeStackBelow(std::size_t bytes) noexcept
{
    bytes = std::min(bytes,
                     stackRoomBelow(reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0))));
    if (bytes == 0) return;
    // The frames the caller's callees had lie where this area is put.
    auto* area = static_cast<unsigned char*>(__builtin_alloca(bytes));
    explicit_bzero(area, bytes);
    asm volatile("" : : "r"(area) : "memory");  // the area counts as used
}

}  // namespace umbravue::base
