#include "cipher/KeyTables.h"

#include "cipher/CanonicalCode.h"

#include <algorithm>
#include <numeric>

namespace umbravue::cipher {

namespace {

using base::SecretBytes;

// Each byte of the code gives one digit per set bit, in the order of its variant table.
SecretBytes digitsOf(const SecretBytes& codeBytes)
{
    SecretBytes digits;
    digits.reserve(DigitStageBytes * 8);
    for (std::size_t k = 0; k < DigitStageBytes; ++k)
        for (const BitDigit& pair : BitDigitTables[k % 4])
            if (codeBytes[k] & (1u << pair.bit)) digits.push_back(pair.digit);
    return digits;
}

// Periodic fill to 122,880 digits, then folded from both ends.
SecretBytes foldedDigits(const SecretBytes& digits)
{
    SecretBytes filled(KeyCopyLength);
    for (std::size_t i = 0; i < KeyCopyLength; ++i) filled[i] = digits[i % digits.size()];
    SecretBytes folded(KeyCopyLength);
    for (std::size_t m = 1; m <= KeyCopyLength / 2; ++m) {
        folded[2 * m - 2] = filled[KeyCopyLength - m - 1];
        folded[2 * m - 1] = filled[m - 1];
    }
    return folded;
}

unsigned shuffleCount(const SecretBytes& h)
{
    unsigned count = h[ShuffleCountPosition - 1];
    // A code made only of units that give digit 0 would run past the end; the count then
    // stays below the threshold.
    for (std::size_t j = ShuffleCountPosition; count < ShuffleThreshold && j < h.size(); ++j)
        count += h[j];
    return count;
}

// Cuts the front of W into blocks whose lengths are the digits of H, in order, and appends
// each block reversed; H becomes the last 122,880 entries. Reads always lie below the
// write position (a block is at most 7 long), so the blocks never overlap.
void shuffle(SecretBytes& h, SecretBytes& w, std::size_t digitSum)
{
    std::copy(h.begin(), h.end(), w.begin());
    std::size_t read = 0;
    std::size_t write = KeyCopyLength;
    for (const std::uint8_t d : h) {
        std::reverse_copy(w.begin() + read, w.begin() + read + d, w.begin() + write);
        read += d;
        write += d;
    }
    std::copy(w.begin() + digitSum, w.begin() + digitSum + KeyCopyLength, h.begin());
}

}  // namespace

KeyTables::KeyTables()
    : keyDigits(KeyLength), checkConstant(cipher::CheckConstant), keyBits(KeyLength),
      chunkMasks(KeyCopyLength + ChunkLength)
{
}

KeyTables::~KeyTables()
{
    base::wipe(checkBlock.data(), checkBlock.size());
}

void KeyTables::installKeyCopy(std::span<const std::uint8_t> copy)
{
    for (std::size_t i = 0; i < KeyLength; ++i) {
        keyDigits[i] = copy[i % KeyCopyLength];
        keyBits[i] = keyDigits[i] < 8 ? static_cast<std::uint8_t>(1u << keyDigits[i]) : 0;
    }
    for (std::size_t i = 0; i < chunkMasks.size(); ++i) {
        std::uint8_t mask = 0;
        for (std::size_t pass = 0; pass < 5; ++pass) mask ^= keyBits[i + pass * ChunkLength];
        chunkMasks[i] = mask;
    }
    checkConstant = cipher::CheckConstant;
    checkBlock = checkConstant;
    std::size_t p = CheckKeyStart;
    for (int pass = 0; pass < 7; ++pass)
        for (auto& byte : checkBlock) byte ^= static_cast<std::uint8_t>(1u << key(p++));
}

bool buildKeyTables(std::u16string_view codeText, KeyTables& tables)
{
    const SecretBytes codeBytes = canonicalCodeBytes(codeText);
    if (codeBytes.empty()) return false;

    SecretBytes h = foldedDigits(digitsOf(codeBytes));
    const unsigned rounds = shuffleCount(h);
    const std::size_t digitSum = std::accumulate(h.begin(), h.end(), std::size_t{0});
    SecretBytes w(KeyCopyLength + digitSum);
    for (unsigned round = 0; round < rounds; ++round) shuffle(h, w, digitSum);

    tables.installKeyCopy(h);
    tables.codeEntered = true;
    return true;
}

KeyTables& programKeyTables()
{
    static KeyTables tables;
    return tables;
}

}  // namespace umbravue::cipher
