#pragma once
// Clearing memory that held key material or decrypted photo bytes, in a way the optimiser
// cannot drop, and a byte buffer that clears itself when it is freed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace umbravue::base {

void wipe(void* data, std::size_t size) noexcept;

template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        wipe(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// Bytes that must not outlive their use in readable form (plain photo bytes, key digits).
using SecretBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

}  // namespace umbravue::base
