#pragma once
// Which of the two encrypted formats a ".zelt" file is, told from its first bytes.
#include <cstdint>
#include <filesystem>
#include <span>

namespace umbravue::cipher {

enum class PhotoFormat {
    Zelt,    // the key-table format; also whatever is too short to say more
    Sealed,  // authenticated encryption, starting with the sealed magic
};

// The first bytes of a file (SealedMagic.size() of them suffice; fewer are the older
// format). A valid older file never starts with the magic: its eighth byte is at most 6.
PhotoFormat photoFormatOf(std::span<const std::uint8_t> head);

// Which format the file at `path` is, from its first bytes; Zelt for a file that is missing
// or too short (the older format's reader tells those apart). Throws base::FileError when an
// existing file cannot be read.
PhotoFormat photoFormatOfFile(const std::filesystem::path& path);

}  // namespace umbravue::cipher
