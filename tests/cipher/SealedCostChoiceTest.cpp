// The cost the writing machine chooses, from a stand-in timing: one pass over memory M takes
// `floorPass * M / 256 MiB` seconds.
#include "cipher/SealedCostChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace umbravue::cipher {
namespace {

constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
constexpr std::uint32_t MiBInKiB = 1024;

TEST(SealedCostChoice, FillsHalfASecondWithinTheMachinesMemoryAndNeverBelowTheDefault)
{
    const struct {
        const char* what;
        std::uint64_t machine;
        double floorPass;  // seconds of one pass over 256 MiB
        SealedParams expected;
    } cases[] = {
        {"fast, large", 32 * GiB, 0.05, {3, 1024 * MiBInKiB}},
        {"fast, 4 GiB: an eighth is 512 MiB", 4 * GiB, 0.05, {5, 512 * MiBInKiB}},
        {"two-core laptop", 8 * GiB, 0.2, {1, 512 * MiBInKiB}},
        {"slow: 256 MiB, and at least the default's work", 8 * GiB, 0.6, {2, 256 * MiBInKiB}},
        {"very fast: at most 10 passes", 64 * GiB, 0.004, {10, 1024 * MiBInKiB}},
        {"below 2 GiB: the default", 2 * GiB - 1, 0.05, DefaultSealedParams},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SealedParams> measured;
        const SealedParams chosen = chooseSealedParams(c.machine, [&](SealedParams params) {
            measured.push_back(params);
            return c.floorPass * params.passes * params.memoryKiB / (256.0 * MiBInKiB);
        });
        EXPECT_EQ(chosen, c.expected);
        EXPECT_TRUE(isAcceptedSealedParams(chosen));
        EXPECT_LE(measured.size(), 1u);  // one measurement at most, of one pass
        if (chosen == DefaultSealedParams) continue;
        EXPECT_GE(chosen.memoryKiB, 256 * MiBInKiB);
        EXPECT_LE(std::uint64_t{chosen.memoryKiB} * 1024, c.machine / 8);
        EXPECT_GE(std::uint64_t{chosen.passes} * chosen.memoryKiB,
                  std::uint64_t{DefaultSealedParams.passes} * DefaultSealedParams.memoryKiB);
    }
}

}  // namespace
}  // namespace umbravue::cipher
