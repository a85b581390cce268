#include "cipher/LockedKey.h"

#include "cipher/Sodium.h"

#include <new>
#include <sodium.h>

namespace umbravue::cipher {

template <std::size_t Length> LockedKey<Length>::LockedKey()
{
    ensureSodium();
    data_ = static_cast<std::uint8_t*>(sodium_malloc(Length));  // locked and not dumped
    if (data_ == nullptr) throw std::bad_alloc();
    sodium_memzero(data_, Length);
}

template <std::size_t Length> LockedKey<Length>::~LockedKey()
{
    sodium_free(data_);  // wipes the bytes and unlocks the pages
}

template class LockedKey<32>;

}  // namespace umbravue::cipher
