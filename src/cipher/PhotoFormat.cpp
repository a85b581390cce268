#include "cipher/PhotoFormat.h"

#include "cipher/SealedPhotoFormat.h"

#include <algorithm>

namespace umbravue::cipher {

PhotoFormat photoFormatOf(std::span<const std::uint8_t> head)
{
    const bool sealed = head.size() >= SealedMagic.size() &&
                        std::equal(SealedMagic.begin(), SealedMagic.end(), head.begin());
    return sealed ? PhotoFormat::Sealed : PhotoFormat::Zelt;
}

}  // namespace umbravue::cipher
