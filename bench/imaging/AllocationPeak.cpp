#include "AllocationPeak.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <malloc.h>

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
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

void uncounted(void* p)
{
    if (p) inUse.fetch_sub(std::int64_t(malloc_usable_size(p)));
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
    return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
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
    const std::int64_t now = inUse.load();
    base.store(now);
    peak.store(now);
}

std::int64_t peakBytesSinceStart()
{
    return peak.load() - base.load();
}

}  // namespace umbravue::bench
