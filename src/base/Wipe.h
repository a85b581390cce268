#pragma once
// Clearing memory that held key material or decrypted photo bytes, in a way the optimiser
// cannot drop, and byte buffers that clear themselves when they are freed.
#include "base/SecretMemory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace umbravue::base {

void wipe(void* data, std::size_t size) noexcept;

// Clears `bytes` of this thread's stack below the caller: what the functions it called left
// there (a decoder's rows, pieces of a photo's bytes, a key's working state). A thread's stack
// outlives its work: a parked worker keeps it, and an ended thread's stack is kept, as it is,
// for the next thread. So a thread that handled photo bytes calls this when a piece of work
// ends. The default covers the deepest decoder.
void wipeStackBelow(std::size_t bytes = std::size_t(256) * 1024) noexcept;

// Allocates through SecretMemory: pages of its own, never in a core dump, locked against
// swapping when Guard is Locked; wiped when freed.
template <typename T, SwapGuard Guard> struct SecretAllocator {
    using value_type = T;
    template <typename U> struct rebind {
        using other = SecretAllocator<U, Guard>;
    };
    SecretAllocator() noexcept = default;
    template <typename U> SecretAllocator(const SecretAllocator<U, Guard>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocateSecretPages(n * sizeof(T), Guard));
    }
    void deallocate(T* p, std::size_t n) noexcept { releaseSecretPages(p, n * sizeof(T), Guard); }
    template <typename U> bool operator==(const SecretAllocator<U, Guard>&) const noexcept
    {
        return true;
    }
};

// Key material and the code text: wiped when freed, never dumped, kept out of swap.
template <typename T> using WipingAllocator = SecretAllocator<T, SwapGuard::Locked>;

// Bytes that must not outlive their use in readable form (key digits, pieces of a photo).
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// For photo buffers that are filled completely right after they are sized: resize() leaves
// the new elements as they are instead of clearing them, which for a large photo would be
// one more pass over all of its memory. Never dumped, but not locked: a photo is far larger
// than the memory a user may lock.
template <typename T> struct UnclearedWipingAllocator : SecretAllocator<T, SwapGuard::Unlocked> {
    template <typename U> struct rebind {
        using other = UnclearedWipingAllocator<U>;
    };
    UnclearedWipingAllocator() noexcept = default;
    template <typename U> UnclearedWipingAllocator(const UnclearedWipingAllocator<U>&) noexcept {}
    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Decrypted photo bytes whose resize() does not clear: the caller overwrites them all at once.
using SecretBuffer = std::vector<std::uint8_t, UnclearedWipingAllocator<std::uint8_t>>;

}  // namespace umbravue::base
