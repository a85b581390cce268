/*
 * Picks passes and memory for new sealed files by timing one derivation at the floor memory and
 * scaling that time linearly with memory.
 */
#include "cipher/SealedCostChoice.h"

#include "cipher/DerivationBudget.h"
#include "cipher/LockedKey.h"
#include "cipher/SealedKeys.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace umbravue::cipher {

SealedParams chooseSealedParams(std::uint64_t machineBytes, const DerivationSeconds& secondsOf)
{
    const std::uint64_t mostKiB =
        std::min<std::uint64_t>(machineBytes / 8 / 1024, SealedParamsCap.memoryKiB);
    if (mostKiB < SealedFloorMemoryKiB) return DefaultSealedParams;
    // The lower bound keeps the division by the pass time finite when the clock reports zero.
    const double floorPass = std::max(secondsOf({1, SealedFloorMemoryKiB}), 1e-6);
    std::uint32_t memoryKiB = SealedFloorMemoryKiB;
    // Where mostKiB permits, a floor pass of 0.2 s allows 512 MiB (0.4 s) but not 1 GiB (0.8 s);
    // filling is then lround(0.5 / 0.4) = 1.
    while (std::uint64_t{memoryKiB} * 2 <= mostKiB &&
           floorPass * (memoryKiB * 2.0 / SealedFloorMemoryKiB) <= SealedTargetSeconds)
        memoryKiB *= 2;
    const double pass = floorPass * memoryKiB / SealedFloorMemoryKiB;
    const auto filling = static_cast<std::uint32_t>(std::lround(SealedTargetSeconds / pass));
    const std::uint64_t defaultWork =
        std::uint64_t{DefaultSealedParams.passes} * DefaultSealedParams.memoryKiB;
    // Rounded up so that passes times memory reaches the default work, unless the cap on passes
    // cuts it.
    const auto least = static_cast<std::uint32_t>((defaultWork + memoryKiB - 1) / memoryKiB);
    const std::uint32_t passes = std::clamp(std::max(filling, least), 1u, SealedParamsCap.passes);
    return {passes, memoryKiB};
}

double argon2idSeconds(SealedParams params)
{
    const std::vector<std::uint8_t> password(32, 0x55);
    const SealedSalt salt{};
    LockedKey<SealedKeyLength> out;
    // Taken before the clock starts, so a wait for the budget is not timed.
    const DerivationBudget::Share share =
        programDerivationBudget().take(std::uint64_t{params.memoryKiB} * 1024);
    const auto start = std::chrono::steady_clock::now();
    deriveMasterKey(password, salt, params, out.bytes());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

SealedParams chooseSealedParamsHere()
{
    return chooseSealedParams(physicalMemoryBytes(), argon2idSeconds);
}

}  // namespace umbravue::cipher
