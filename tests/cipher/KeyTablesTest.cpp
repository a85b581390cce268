/*
 * Pins which differences between two code texts reach the key tables and which are dropped. Most
 * tests build tables from two texts and compare them through sameTables; the rest check failed
 * builds, the inner form of the tables and the cipher's constants. Two limits run through the
 * cases: one on the units of the text and a lower one on the units that count.
 */
#include "cipher/KeyTables.h"
#include "CipherTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace umbravue::cipher {
namespace {

using testing::keysFor;

// The last copy may be cut: "  x" repeated to 13000 units is 4333 whole copies and one space. An
// empty piece would never reach the length, so piece must hold something.
std::u16string repeated(std::u16string_view piece, std::size_t units)
{
    std::u16string text;
    while (text.size() < units) text += piece;
    text.resize(units);
    return text;
}

// Distinct counted units, so a cut at a given count is visible.
std::u16string distinctUnits(std::size_t count)
{
    std::u16string text;
    // From i = 5000 on the values come round again, moved by one place: 5000 gives 0x4E01, the
    // same as i = 1. The text therefore does not simply repeat with period 5000.
    for (std::size_t i = 0; i < count; ++i)
        text.push_back(static_cast<char16_t>(0x4E00 + i % 5000 + i / 5000));
    return text;
}

// Compares the digits and the check block only. codeEntered is left out, so tests that care about
// it check it themselves.
bool sameTables(const KeyTables& a, const KeyTables& b)
{
    return a.keyDigits == b.keyDigits && a.checkBlock == b.checkBlock;
}

TEST(BuildKeyTables, TextsWithoutCountedUnitsFailAndKeepTheEarlierCode)
{
    KeyTables keys = keysFor(u"earlier");
    const KeyTables before = keys;
    // The explicit length matters for the last text: without it the view would stop at the first
    // null and repeat the empty case.
    const std::u16string_view texts[] = {u"", u" ", u"\r\n", u"  \r\n \n\r  ",
                                         std::u16string_view(u"\0\0", 2)};
    for (const std::u16string_view text : texts) {
        EXPECT_FALSE(buildKeyTables(text, keys));
        EXPECT_TRUE(sameTables(keys, before));
        EXPECT_TRUE(keys.codeEntered);
    }
    // With no earlier code to keep, a failed build must leave the tables in their initial state.
    KeyTables fresh;
    EXPECT_FALSE(buildKeyTables(u"   ", fresh));
    EXPECT_FALSE(fresh.codeEntered);
    EXPECT_EQ(fresh.checkBlock, (std::array<std::uint8_t, 7>{}));
}

TEST(BuildKeyTables, EquivalentCodesGiveIdenticalTables)
{
    const std::u16string long7910 = distinctUnits(7910);
    // 7000 counted units and 6000 spaces make exactly 13,000 units, so the q after them is cut
    // although the counted units are still below 7,910.
    const std::u16string shortOfCut = distinctUnits(7000);
    struct Case {
        const char* why;
        std::u16string a, b;
    } cases[] = {
        {"space", u"abc def", u"abcdef"},
        {"line break", u"abc\r\ndef", u"abcdef"},
        {"lone breaks", u"a\rb\nc", u"abc"},
        {"repetition", u"ab", u"abab"},
        {"repetition of a long code", u"Код-2024", u"Код-2024Код-2024Код-2024"},
        {"past 7,910 counted units", long7910 + u"tail", long7910 + u"other tail"},
        {"past 13,000 units", repeated(u"  x", 13000) + u"yz", repeated(u"  x", 13000)},
        {"13,000 cut with few counted units", shortOfCut + repeated(u" ", 6000) + u"q", shortOfCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_TRUE(sameTables(keysFor(c.a), keysFor(c.b)));
    }
}

TEST(BuildKeyTables, DifferentCodesGiveDifferentTables)
{
    // The letter added to this is counted unit 7,000, below the limit of 7,910, so it must still
    // change the tables.
    const std::u16string long6999 = distinctUnits(6999);
    struct Case {
        const char* why;
        std::u16string a, b;
    } cases[] = {
        {"tab counts, space does not", u"a\tb", u"a b"},
        {"no-break space counts", u"a\u00A0b", u"ab"},
        {"the 7,000th counted unit", long6999 + u"A", long6999 + u"B"},
        {"unit 13,000 still counts", repeated(u" ", 12999) + u"a", repeated(u" ", 12999) + u"b"},
        {"order", u"ab", u"ba"},
        {"case", u"code", u"Code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_FALSE(sameTables(keysFor(c.a), keysFor(c.b)));
    }
}

TEST(BuildKeyTables, KeyIsTwoEqualCopiesOfDigitsAndTheCheckBlockIsEnciphered)
{
    for (const std::u16string_view code : {u"x", u"\U0001F512", u"пароль 123"}) {
        const KeyTables keys = keysFor(code);
        EXPECT_TRUE(keys.codeEntered);
        ASSERT_EQ(keys.keyDigits.size(), KeyLength);
        // Key positions start at 1. The second copy lets a read that begins near the end of the
        // first run on without wrapping.
        for (std::size_t p = 1; p <= KeyCopyLength; ++p) {
            ASSERT_LE(keys.key(p), 7);
            ASSERT_EQ(keys.key(p), keys.key(p + KeyCopyLength)) << p;
        }
        std::array<std::uint8_t, 7> block = keys.checkBlock;
        std::size_t p = CheckKeyStart;
        // XOR undoes itself, so applying the same toggles again deciphers the block. Seven passes
        // over seven bytes use 49 consecutive digits, the last at CheckKeyStart + 48.
        for (int pass = 0; pass < 7; ++pass)
            for (auto& byte : block) byte ^= static_cast<std::uint8_t>(1u << keys.key(p++));
        EXPECT_EQ(block, keys.checkConstant);
        // Each byte is toggled seven times, one bit at a time. An odd number of single-bit toggles
        // cannot restore a byte.
        EXPECT_NE(keys.checkBlock, keys.checkConstant);  // 49 toggles cannot all cancel out
    }
}

TEST(BuildKeyTables, NewCodeReplacesEveryTable)
{
    // Building over filled tables, and not fresh ones, exposes anything of the first code that is
    // left behind or mixed in.
    KeyTables keys = keysFor(u"first");
    ASSERT_TRUE(buildKeyTables(u"second", keys));
    EXPECT_TRUE(sameTables(keys, keysFor(u"second")));
}

TEST(CipherConstants, HaveTheirRequiredForm)
{
    // Entries run from 1 to 113, so slot 0 stays unused. The range is asserted before the entry is
    // used as an index.
    std::array<bool, 114> seen{};
    for (const auto entry : BlockReorderTable) {
        ASSERT_TRUE(entry >= 1 && entry <= 113);
        EXPECT_FALSE(seen[entry]);
        seen[entry] = true;
    }
    for (const auto& table : BitDigitTables) {
        unsigned bits = 0, digits = 0;
        for (const auto& pair : table) {
            bits |= 1u << pair.bit;
            digits |= 1u << pair.digit;
        }
        // A mask of 0xFF means that all eight values occur, so a table of eight pairs can repeat
        // neither a bit nor a digit.
        EXPECT_EQ(bits, 0xFFu);
        EXPECT_EQ(digits, 0xFFu);
    }
    // The 48 leaves room for the 49 digits of the check block within the first copy. The walk
    // reads two digits at its start, hence the 1 below.
    EXPECT_TRUE(CheckKeyStart >= 1 && CheckKeyStart <= KeyCopyLength - 48);
    EXPECT_TRUE(WalkStart >= 1 && WalkStart <= KeyCopyLength - 1);
}

}  // namespace
}  // namespace umbravue::cipher
