#pragma once
// Clearing memory that held key material or decrypted photo bytes, in a way the optimiser
// cannot drop, and a byte buffer that clears itself when it is freed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace umbravue::base {

void wipe(void* data, std::size_t size) noexcept;

template <typename T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U> bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// Bytes that must not outlive their use in readable form (plain photo bytes, key digits).
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// For buffers that are filled completely right after they are sized: resize() leaves the
// new elements as they are instead of clearing them, which for a large photo would be one
// more pass over all of its memory.
template <typename T> struct UnclearedWipingAllocator : WipingAllocator<T> {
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

// Secret bytes whose resize() does not clear: the caller overwrites them all at once.
using SecretBuffer = std::vector<std::uint8_t, UnclearedWipingAllocator<std::uint8_t>>;

}  // namespace umbravue::base
