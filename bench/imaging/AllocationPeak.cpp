/*
 * Keeps one running total of bytes in use, fed by every wrapper below, and a high-water mark that
 * rises with it. An allocation goes to glibc's `__libc_` entry first and is then counted by its
 * usable size; a release is subtracted before the block is given back, while its size can still be
 * read. Anonymous mappings go through the raw system call and a small table into the same total.
 * startPeakTracking must run before peakBytesSinceStart for the difference to cover one stretch of
 * code.
 */
#include "AllocationPeak.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

std::atomic<std::int64_t> inUse{0};
std::atomic<std::int64_t> base{0};
std::atomic<std::int64_t> peak{0};

void counted(void* p)
{
    if (!p) return;
    const std::int64_t now =
        inUse.fetch_add(std::int64_t(malloc_usable_size(p))) + std::int64_t(malloc_usable_size(p));
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this thread's value is stored or
    // another thread has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void uncounted(void* p)
{
    if (p) inUse.fetch_sub(std::int64_t(malloc_usable_size(p)));
}

void countedBytes(std::int64_t bytes)
{
    const std::int64_t now = inUse.fetch_add(bytes) + bytes;
    std::int64_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

// Anonymous pages mapped by a direct mmap call (the wiping buffers of decrypted photos take
// their pages that way) count as well; glibc's own allocator maps through an internal entry
// that this does not see, and malloc counts those already. A mapping counts while its exact
// range is mapped.
struct Mapping {
    void* address = nullptr;
    std::size_t length = 0;
};
// A fixed table, so recording a mapping needs no heap. When all 256 slots are taken, a further
// mapping is left uncounted, and its munmap then finds no entry and subtracts nothing.
std::array<Mapping, 256> mappings;
std::mutex mappingsLock;

void rememberMapping(void* address, std::size_t length)
{
    const std::lock_guard lock(mappingsLock);
    for (Mapping& m : mappings)
        if (!m.address) {
            m = {address, length};
            countedBytes(std::int64_t(length));
            return;
        }
}

void forgetMapping(void* address, std::size_t length)
{
    const std::lock_guard lock(mappingsLock);
    for (Mapping& m : mappings)
        if (m.address == address && m.length == length) {
            m = {};
            countedBytes(-std::int64_t(length));
            return;
        }
}

}  // namespace

extern "C" {
void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    counted(p);
    return p;
}
void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    counted(p);
    return p;
}
void* realloc(void* old, size_t size)
{
    uncounted(old);
    void* p = __libc_realloc(old, size);
    // On failure the old block is still valid, so it is counted again; a null result for size 0
    // means glibc has freed it, and nothing is added.
    counted(p ? p : (size ? old : nullptr));
    return p;
}
void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    counted(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size)
{
    // Counted inside memalign; counting here too would double it.
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset)
{
    void* p = reinterpret_cast<void*>(
        ::syscall(SYS_mmap, address, length, protection, flags, fd, offset));
    if (p != MAP_FAILED && (flags & MAP_ANONYMOUS)) rememberMapping(p, length);
    return p;
}
int munmap(void* address, size_t length)
{
    const int result = int(::syscall(SYS_munmap, address, length));
    if (result == 0) forgetMapping(address, length);
    return result;
}
void free(void* p)
{
    uncounted(p);
    __libc_free(p);
}
}

namespace umbravue::bench {

void startPeakTracking()
{
    // Starting at 100 MB in use, a 30 MB block that is allocated and freed leaves the peak at 130
    // MB, so the result is 30 MB.
    const std::int64_t now = inUse.load();
    base.store(now);
    peak.store(now);
}

std::int64_t peakBytesSinceStart()
{
    return peak.load() - base.load();
}

}  // namespace umbravue::bench
