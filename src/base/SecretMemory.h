#pragma once
// Memory for secrets: key tables, the code text, decrypted photo bytes. Each allocation has
// pages of its own, marked so that no core dump ever holds them (MADV_DONTDUMP). Key
// material is also locked against swapping (mlock), so it never reaches the disk. A system
// that refuses the lock (the user's locked-memory limit) gets the memory unlocked: the
// program works on, and secretMemoryLockRefused() tells whoever wants to say so.
#include <cstddef>

namespace umbravue::base {

enum class SwapGuard {
    Locked,    // kept in memory: small, long-lived key material
    Unlocked,  // may be swapped: photo bytes, far too large for the locked-memory limit
};

// Throws std::bad_alloc when the system has no memory to give.
void* allocateSecretPages(std::size_t bytes, SwapGuard guard);
// Wipes the bytes and gives the pages back; a few working blocks (64 KiB to 4 MiB) are kept,
// wiped, for this thread's next allocation of the same length and guard.
void releaseSecretPages(void* data, std::size_t bytes, SwapGuard guard) noexcept;
// The same for a block whose bytes from `written` on were never written since it was
// allocated: only the first `written` are wiped, so a large working block that a small photo
// used a little of costs no pass over all of it.
void releaseSecretPages(void* data, std::size_t bytes, std::size_t written,
                        SwapGuard guard) noexcept;

// True once the system has refused to lock an allocation made with SwapGuard::Locked.
bool secretMemoryLockRefused() noexcept;

}  // namespace umbravue::base
