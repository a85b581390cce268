#pragma once
// The Cyrillic 8-bit code page that older code text files were written in.
#include <cstdint>

namespace umbravue::cipher {

char16_t windows1251ToUtf16(std::uint8_t byte);

}  // namespace umbravue::cipher
