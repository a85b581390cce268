#pragma once
// SHA-256 for the golden-file tests (FIPS 180-4), as lower-case hex.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace umbravue::testing {

std::string sha256Hex(std::span<const std::uint8_t> data);

}  // namespace umbravue::testing
