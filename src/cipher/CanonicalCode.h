#pragma once
// The bytes a code text stands for. Both keys of the program are made from them: the key
// tables of the ".zelt" format and the derived key of the sealed format. So two code texts
// open each other's photos in both formats alike: spaces and line breaks do not count
// ("abc def" = "abcdef" = "abc\r\ndef"), only the cycle of the counted units matters
// ("ab" = "abab"), and units past the 7,910th counted one change nothing.
#include "base/Wipe.h"

#include <string_view>

namespace umbravue::cipher {

// True for a code unit that takes part in the key.
bool isCountedCodeUnit(char16_t unit);

// A code of fewer characters than this (spaces and line breaks not counted) is easily found
// by trying; the program accepts it, and warns.
inline constexpr std::size_t ShortCodeCharacters = 12;
// The characters of the text that take part in the key; a surrogate pair is one character.
std::size_t countedCodeCharacters(std::u16string_view codeText);

// The 15,300 bytes the key digits are built from: the counted units of the first 13,000,
// cycled to 7,910 units, each 113-unit block reordered, the first 7,650 units written as
// UTF-16 little endian. Empty when the text holds no counted unit.
base::SecretBytes canonicalCodeBytes(std::u16string_view codeText);

}  // namespace umbravue::cipher
