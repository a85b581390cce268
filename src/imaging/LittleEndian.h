#pragma once
// Reading the little-endian fields of metafile and bitmap headers from unaligned bytes.
#include <cstdint>

namespace umbravue::imaging {

inline std::uint16_t readU16(const unsigned char* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}

inline std::uint32_t readU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline std::int16_t readI16(const unsigned char* p)
{
    return std::int16_t(readU16(p));
}
inline std::int32_t readI32(const unsigned char* p)
{
    return std::int32_t(readU32(p));
}

}  // namespace umbravue::imaging
