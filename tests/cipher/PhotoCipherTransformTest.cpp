/*
 * Checks the photo cipher against two independent calculations. The in-place and the streaming
 * form must both match a slow reference, and applying the transform twice must give the input
 * back. The walk that picks each piece's place in the key is then recomputed here and compared on
 * zero bytes, where the output shows the key bits directly. The last tests set single key digits
 * by hand to pin the step rules.
 */
#include "cipher/PhotoCipherTransform.h"
#include "CipherTestSupport.h"

#include <gtest/gtest.h>

namespace umbravue::cipher {
namespace {

using testing::keysFor;
using testing::keysWithDigits;
using testing::photoBytes;

// The values sit around the short piece limit of 100 and around multiples of 12288. 36864 + 7 is
// three full pieces and a short one; 100000 is eight and a last piece of 1696 bytes.
constexpr std::size_t Boundaries[] = {0,     1,     2,     50,    99,    100,       101,
                                      12287, 12288, 12289, 24576, 24577, 36864 + 7, 100000};

TEST(PhotoCipherTransform, FastFormMatchesTheLiteralFivePassForm)
{
    const KeyTables keys = keysFor(u"граница кусков");
    for (const std::size_t length : Boundaries) {
        SCOPED_TRACE(length);
        const auto plain = photoBytes(length);
        auto fast = plain;
        auto reference = plain;
        photoCipherTransformInPlace(keys, fast);
        referencePhotoCipherTransform(keys, reference);
        EXPECT_EQ(fast, reference);
        if (length > 8) {
            EXPECT_NE(fast, plain);
        }

        auto streamed = std::vector<std::uint8_t>();
        std::size_t offset = 0;
        // The total length is given in advance because the last piece follows its own rule. The
        // first callback fills a piece with plain bytes and the second receives it transformed;
        // offset carries the place in the input from call to call.
        photoCipherTransform(
            keys, length,
            [&](std::span<std::uint8_t> piece) {
                std::copy_n(plain.begin() + static_cast<std::ptrdiff_t>(offset), piece.size(),
                            piece.begin());
                offset += piece.size();
            },
            [&](std::span<const std::uint8_t> piece) {
                streamed.insert(streamed.end(), piece.begin(), piece.end());
            });
        EXPECT_EQ(streamed, reference);

        photoCipherTransformInPlace(keys, fast);
        EXPECT_EQ(fast, plain);  // its own inverse
    }
}

// The start of each piece, recomputed from the key digits as the walk is described, and
// checked on zero bytes: a zero byte becomes exactly the XOR of its five key bits.
std::vector<std::uint8_t> piecesFromWalk(const KeyTables& keys, std::size_t length)
{
    std::vector<std::uint8_t> out(length, 0);
    std::size_t o = WalkStart;
    std::size_t start = 0;
    while (true) {
        // A length that is an exact multiple ends with a full last piece, and no empty one
        // follows: 12288 is one piece, 12289 is two. Length 0 is a single empty last piece, so the
        // loop still ends.
        const bool last = length - start <= ChunkLength;
        const std::size_t len = last ? length - start : ChunkLength;
        // Two digits are read as a decimal number, so 3 and 5 step by 35. Digits go up to 7, which
        // makes 77 the largest step.
        std::size_t step = 10 * keys.key(o) + keys.key(o + 1);
        o += step == 0 ? 39 : step;
        // This comes before the wrap because the added length can itself push the position past
        // the end.
        if (last && len < 100) o += len;
        // A subtraction and not a remainder: position 122880 is valid and stays, where a remainder
        // would turn it into 0, which is no key position.
        if (o > 122880) o -= 122880;
        // Pass k begins k * len digits after the piece's start, so a piece uses 5 * len
        // consecutive digits. They may run past 122880 into the second copy of the key without
        // wrapping.
        for (std::size_t k = 0; k < 5; ++k)
            for (std::size_t i = 0; i < len; ++i)
                out[start + i] ^= static_cast<std::uint8_t>(1u << keys.key(o + k * len + i));
        if (last) return out;
        // Only the place in the photo moves by len. The walk position o carries over as it stands,
        // so a piece's key depends on all the steps before it.
        start += len;
    }
}

TEST(PhotoCipherTransform, PiecesStartWhereTheWalkSays)
{
    const KeyTables keys = keysFor(u"walk");
    for (const std::size_t length : Boundaries) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> zeros(length, 0);
        photoCipherTransformInPlace(keys, zeros);
        EXPECT_EQ(zeros, piecesFromWalk(keys, length));
    }
}

TEST(AdvanceWalk, StepsShortPiecesAndTheWrap)
{
    struct Case {
        const char* why;
        std::uint32_t o;
        std::uint8_t first, second;
        // Empty means that more pieces follow; a value is the length of the last piece.
        std::optional<std::size_t> lastPiece;
        // Wrap examples: 122850 + 77 = 122927, less 122880 is 47. 122803 + 77 is exactly 122880
        // and stays. 122800 + 77 + 4 = 122881 becomes 1.
        std::uint32_t expected;
    } cases[] = {
        {"two digits read as a decimal number", 1000, 3, 5, std::nullopt, 1035},
        {"step of 0 becomes 39", 1000, 0, 0, std::nullopt, 1039},
        {"step of 0 becomes 39 on a last piece too", 1000, 0, 0, 12288, 1039},
        {"short last piece adds its length", 1000, 3, 5, 50, 1085},
        {"empty last piece adds nothing more", 1000, 3, 5, 0, 1035},
        {"99 bytes is short", 1000, 0, 1, 99, 1100},
        {"100 bytes is not short", 1000, 0, 1, 100, 1001},
        {"a full chunk never takes the short rule", 1000, 0, 1, std::nullopt, 1001},
        {"wrap past 122,880", 122850, 7, 7, std::nullopt, 47},
        {"exactly 122,880 stays", 122803, 7, 7, std::nullopt, 122880},
        {"short rule counts toward the wrap", 122800, 7, 7, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Only the two digits at the walk position are set, so the expected step can come from
        // nowhere else.
        const KeyTables keys = keysWithDigits({{c.o, c.first}, {c.o + 1, c.second}});
        EXPECT_EQ(advanceWalk(keys, c.o, c.lastPiece), c.expected);
    }
}

TEST(PhotoCipherTransform, ZeroStepAtTheWalkStartMovesBy39PlusTheShortLength)
{
    // All digits zero: each byte has bit 0 toggled five times, so it flips bit 0. A 3 put
    // where the piece must start turns the first byte's toggles into bit 3 once and bit 0
    // four times: only when the walk took 39 + L does the first byte read 0x08.
    const std::size_t length = 10;
    // The two digits at WalkStart are 0, so the step becomes 39, and the 10 bytes count as a short
    // last piece: together the piece starts 49 places on.
    const std::size_t start = WalkStart + 39 + length;
    const KeyTables keys = keysWithDigits({{start, 3}});
    std::vector<std::uint8_t> zeros(length, 0);
    photoCipherTransformInPlace(keys, zeros);
    EXPECT_EQ(zeros[0], 0x08u);
    // The 3 must touch no other byte. A walk ending one place early would give the 0x08 to the
    // second byte instead of the first.
    for (std::size_t i = 1; i < length; ++i) EXPECT_EQ(zeros[i], 1u);
}

}  // namespace
}  // namespace umbravue::cipher
