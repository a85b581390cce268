/*
 * Tells the two formats apart by comparing a file's first eight bytes with the sealed magic;
 * nothing is decrypted and no later byte is looked at.
 */
#include "cipher/PhotoFormat.h"

#include "base/InputFile.h"
#include "cipher/SealedPhotoFormat.h"

#include <algorithm>
#include <array>

namespace umbravue::cipher {

PhotoFormat photoFormatOf(std::span<const std::uint8_t> head)
{
    const bool sealed = head.size() >= SealedMagic.size() &&
                        std::equal(SealedMagic.begin(), SealedMagic.end(), head.begin());
    return sealed ? PhotoFormat::Sealed : PhotoFormat::Zelt;
}

PhotoFormat photoFormatOfFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return PhotoFormat::Zelt;
    base::InputFile file(path);
    std::array<std::uint8_t, SealedMagic.size()> head{};
    const std::size_t n = file.readAt(head.data(), head.size(), 0);
    // Only the n bytes really read are passed on, so a 5-byte file fails the size test and counts
    // as Zelt.
    return photoFormatOf(std::span(head.data(), n));
}

}  // namespace umbravue::cipher
