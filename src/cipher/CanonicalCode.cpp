#include "cipher/CanonicalCode.h"

#include "cipher/CipherConstants.h"

#include <algorithm>
#include <vector>

namespace umbravue::cipher {

namespace {

using Units = std::vector<char16_t, base::WipingAllocator<char16_t>>;

Units countedUnits(std::u16string_view codeText)
{
    const auto cut = codeText.substr(0, std::min(codeText.size(), CodeCutLength));
    Units counted;
    counted.reserve(cut.size());
    for (const char16_t unit : cut)
        if (isCountedCodeUnit(unit)) counted.push_back(unit);
    return counted;
}

// Cycles the counted units to 7,910 and reorders each 113-unit block.
Units reorderedUnits(const Units& counted)
{
    Units reordered(CycledLength);
    for (std::size_t block = 0; block < BlockCount; ++block) {
        const std::size_t base = block * BlockLength;
        for (std::size_t i = 0; i < BlockLength; ++i) {
            const std::size_t from = base + BlockReorderTable[i] - 1;
            reordered[base + i] = counted[from % counted.size()];
        }
    }
    return reordered;
}

}  // namespace

bool isCountedCodeUnit(char16_t unit)
{
    // Spaces and line breaks do not count. U+0000 cannot come from a text box; it is left
    // out too, since a zero unit would give no key digit at all.
    return unit != u' ' && unit != u'\r' && unit != u'\n' && unit != u'\0';
}

std::size_t countedCodeCharacters(std::u16string_view codeText)
{
    std::size_t count = 0;
    const auto cut = codeText.substr(0, std::min(codeText.size(), CodeCutLength));
    for (const char16_t unit : cut)
        if (isCountedCodeUnit(unit) && (unit < 0xDC00 || unit > 0xDFFF)) ++count;
    return count;
}

base::SecretBytes canonicalCodeBytes(std::u16string_view codeText)
{
    const Units counted = countedUnits(codeText);
    if (counted.empty()) return {};
    const Units reordered = reorderedUnits(counted);
    base::SecretBytes bytes(DigitStageBytes);
    for (std::size_t i = 0; i < DigitStageUnits; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(reordered[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(reordered[i] >> 8);
    }
    return bytes;
}

}  // namespace umbravue::cipher
