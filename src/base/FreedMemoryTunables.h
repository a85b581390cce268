#pragma once
// The C library allocator's setting that wipes freed memory, as the environment passes it to a
// program at its start: the one rule both the launcher and the window program follow. Plain C
// library calls only, so that the launcher links nothing else.
namespace umbravue::base {

// Puts the setting into this process's GLIBC_TUNABLES, after a value the user has there. True
// when the environment changed, so that a program started now runs with the setting; false when
// the value names a perturb setting already (the user's own, which stays, or a first start's)
// or the result would not fit.
bool putFreedMemoryTunables() noexcept;

}  // namespace umbravue::base
