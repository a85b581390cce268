#pragma once
// The one key state of the program: the key digits built from the user's code, the check
// block written at the head of every encrypted photo, and whether a code was entered.
#include "base/Wipe.h"
#include "cipher/CipherConstants.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace umbravue::cipher {

struct KeyTables {
    KeyTables();
    ~KeyTables();
    KeyTables(const KeyTables&) = default;
    KeyTables& operator=(const KeyTables&) = default;

    // key(p) = keyDigits[p - 1] for p = 1 .. 245,760; the second half repeats the first.
    base::SecretBytes keyDigits;
    std::array<std::uint8_t, CheckLength> checkConstant;
    std::array<std::uint8_t, CheckLength> checkBlock{};
    bool codeEntered = false;
    // 1 << keyDigits[i], kept in step with keyDigits; the transform reads whole runs of it.
    base::SecretBytes keyBits;
    // For a full chunk starting at key position o, byte i is toggled by chunkMasks[o - 1 + i]:
    // the five passes folded into one table (122,880 + 12,288 entries).
    base::SecretBytes chunkMasks;

    std::uint8_t key(std::size_t p) const { return keyDigits[p - 1]; }

    // Installs one key copy of 122,880 digits (doubled into keyDigits), the bit table and
    // the check block enciphered with it. Used by buildKeyTables, and by tests that need
    // hand-made digits.
    void installKeyCopy(std::span<const std::uint8_t> copy);
};

// Turns the code text (UTF-16 code units, line breaks included) into the key tables.
// Returns false, and leaves the tables untouched, when the text holds no counted unit.
bool buildKeyTables(std::u16string_view codeText, KeyTables& tables);

// The program's one instance; wiped when the program exits.
KeyTables& programKeyTables();

}  // namespace umbravue::cipher
