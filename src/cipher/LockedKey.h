#pragma once
// A key of fixed length in memory that libsodium guards: pages of its own behind guard
// pages, locked against swapping, left out of core dumps, and wiped when freed.
#include <cstddef>
#include <cstdint>
#include <span>

namespace umbravue::cipher {

template <std::size_t Length> class LockedKey {
public:
    LockedKey();  // zero bytes; throws std::bad_alloc when no memory is left
    ~LockedKey();
    LockedKey(const LockedKey&) = delete;
    LockedKey& operator=(const LockedKey&) = delete;

    std::span<std::uint8_t, Length> bytes()
    {
        return std::span<std::uint8_t, Length>(data_, Length);
    }
    std::span<const std::uint8_t, Length> bytes() const
    {
        return std::span<const std::uint8_t, Length>(data_, Length);
    }

private:
    std::uint8_t* data_;
};

// The one length the sealed format uses: its master key and its content key.
extern template class LockedKey<32>;

}  // namespace umbravue::cipher
