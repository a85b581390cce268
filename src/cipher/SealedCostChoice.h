#pragma once
// The cost of the key derivation of the sealed files a session writes, chosen for the machine
// that writes them: a guess at the code should cost an attacker what this machine can afford
// to spend once per session. The cost is stored in every file, so every reader still reads
// every file; a reader pays it once per salt.
#include "cipher/SealedPhotoFormat.h"

#include <cstdint>
#include <functional>

namespace umbravue::cipher {

// About this long for one derivation on the writing machine.
inline constexpr double SealedTargetSeconds = 0.5;
// Memory is at least this, and at most an eighth of the machine's memory (and the cap).
inline constexpr std::uint32_t SealedFloorMemoryKiB = 256u << 10;

// Seconds one derivation with these parameters takes.
using DerivationSeconds = std::function<double(SealedParams)>;

// Measures one pass over the floor memory, then takes the most memory (doubling from the
// floor, up to an eighth of `machineBytes` and the cap) whose single pass fits the target,
// and as many passes as fill it. Never cheaper per guess than DefaultSealedParams (passes
// times memory), and DefaultSealedParams itself on a machine whose eighth is below the floor.
SealedParams chooseSealedParams(std::uint64_t machineBytes, const DerivationSeconds& secondsOf);

// Wall time of one Argon2id derivation of a throwaway password; takes its memory from the
// program's derivation budget.
double argon2idSeconds(SealedParams params);

// The choice for this machine, from one measured pass.
SealedParams chooseSealedParamsHere();

}  // namespace umbravue::cipher
