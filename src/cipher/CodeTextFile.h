#pragma once
// Code text files: the user's code kept in a plain text file. Read in UTF-8 or UTF-16 (by
// byte-order mark) or, without a mark, as UTF-8 when valid and else as Windows-1251;
// written as UTF-16 little-endian with a byte-order mark, each line ended by CR LF.
#include "base/Wipe.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace umbravue::cipher {

// UTF-16 code units that are wiped when freed (no short-string buffer left behind).
using SecretText = std::vector<char16_t, base::WipingAllocator<char16_t>>;

inline std::u16string_view view(const SecretText& text)
{
    return {text.data(), text.size()};
}

// Code text files above this size are refused: only the first 13,000 units ever count.
inline constexpr std::uintmax_t MaxCodeFileBytes = 16u << 20;

// The file's lines as the code window holds them: joined by CR LF, whatever line ends the
// file used, without a break after the last line. U+0000 units, which a text box cannot
// hold, are left out. Throws base::FileError when the file cannot be read or is too large.
SecretText loadCodeTextFile(const std::filesystem::path& path);

// The same decoding for bytes already in memory.
SecretText decodeCodeText(std::span<const std::uint8_t> bytes);

// Writes every line of text (lines split at CR LF, CR or LF) ended by CR LF, as UTF-16 LE
// with a byte-order mark, readable by the owner only. Never replaces a file: an existing
// one gives base::TargetExists. Write failures throw base::FileError and leave no file.
void saveCodeTextFile(const std::filesystem::path& path, std::u16string_view text);

}  // namespace umbravue::cipher
