#pragma once
// The fixed constants of the key schedule and the photo transform. Together with the
// algorithms they decide which encrypted photos a build can read, so they never change.
#include <array>
#include <cstddef>
#include <cstdint>

namespace umbravue::cipher {

// Sizes of the key schedule, all exact.
inline constexpr std::size_t CodeCutLength = 13000;  // code units that take part at all
inline constexpr std::size_t BlockLength = 113;      // units of one reordering block
inline constexpr std::size_t BlockCount = 70;
inline constexpr std::size_t CycledLength = BlockLength * BlockCount;  // 7,910
inline constexpr std::size_t DigitStageUnits = 7650;  // units of P that become bytes
inline constexpr std::size_t DigitStageBytes = 2 * DigitStageUnits;
inline constexpr std::size_t KeyCopyLength = 122880;  // digits of one key copy (0x1E000)
inline constexpr std::size_t KeyLength = 2 * KeyCopyLength;
inline constexpr std::size_t ShuffleCountPosition = 61587;
inline constexpr unsigned ShuffleThreshold = 7;
inline constexpr std::size_t CheckLength = 7;

// The photo transform works on full chunks of this size and one last piece.
inline constexpr std::size_t ChunkLength = 12288;  // 0x3000

// Entry i names the unit of a block that is put in place i (both counted from 1).
extern const std::array<std::uint8_t, BlockLength> BlockReorderTable;

struct BitDigit {
    std::uint8_t bit;
    std::uint8_t digit;
};
// Four variants; each lists every bit position and every digit once, in emission order.
extern const std::array<std::array<BitDigit, 8>, 4> BitDigitTables;

extern const std::array<std::uint8_t, CheckLength> CheckConstant;
// First of the 49 key positions that encipher the check block (1 .. 122,832).
extern const std::uint32_t CheckKeyStart;
// Key position at which the walk of every file starts (1 .. 122,879).
extern const std::uint32_t WalkStart;

}  // namespace umbravue::cipher
