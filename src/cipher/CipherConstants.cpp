// Drawn once from a seeded generator (permutation without fixed points that mixes odd and
// even places; digit tables in which no bit gives digit 0 in both variants of the same
// byte half) and written out here. Changing any value makes every earlier photo unreadable.
#include "cipher/CipherConstants.h"

namespace umbravue::cipher {

const std::array<std::uint8_t, BlockLength> BlockReorderTable = {
    102, 21,  40, 33, 100, 54,  111, 109, 18, 22, 17, 71, 8,   32, 55, 24, 112, 80, 35,
    78,  105, 3,  2,  104, 108, 103, 95,  15, 72, 12, 92, 63,  87, 9,  81, 96,  36, 46,
    48,  25,  88, 19, 68,  94,  27,  65,  16, 99, 7,  23, 110, 69, 44, 64, 107, 98, 82,
    13,  83,  38, 75, 89,  73,  31,  106, 5,  51, 37, 41, 58,  66, 39, 93, 6,   56, 113,
    10,  61,  50, 84, 85,  76,  67,  52,  97, 53, 57, 45, 43,  79, 47, 34, 62,  77, 11,
    14,  101, 28, 30, 90,  26,  74,  20,  60, 42, 1,  49, 59,  29, 70, 91, 86,  4,
};

const std::array<std::array<BitDigit, 8>, 4> BitDigitTables = {{
    {{{6, 3}, {7, 6}, {0, 5}, {5, 4}, {1, 7}, {3, 2}, {2, 1}, {4, 0}}},
    {{{3, 7}, {5, 0}, {1, 5}, {0, 4}, {6, 2}, {7, 6}, {4, 1}, {2, 3}}},
    {{{4, 1}, {6, 2}, {0, 6}, {3, 4}, {7, 7}, {1, 0}, {2, 5}, {5, 3}}},
    {{{7, 5}, {3, 3}, {0, 1}, {6, 4}, {2, 7}, {1, 0}, {4, 6}, {5, 2}}},
}};

const std::array<std::uint8_t, CheckLength> CheckConstant = {54, 98, 163, 170, 150, 109, 182};

const std::uint32_t CheckKeyStart = 8858;

const std::uint32_t WalkStart = 120182;

}  // namespace umbravue::cipher
