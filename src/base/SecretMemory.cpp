#include "base/SecretMemory.h"

#include "base/Wipe.h"

#include <atomic>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace umbravue::base {

namespace {

std::atomic<bool> lockRefused{false};

std::size_t pageRounded(std::size_t bytes)
{
    static const auto PageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    if (bytes > SIZE_MAX - PageSize) throw std::bad_alloc();
    return (bytes + PageSize - 1) / PageSize * PageSize;
}

}  // namespace

void* allocateSecretPages(std::size_t bytes, SwapGuard guard)
{
    const std::size_t length = pageRounded(bytes == 0 ? 1 : bytes);
    void* pages =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    ::madvise(pages, length, MADV_DONTDUMP);  // refused only for pages that are not ours
    if (guard == SwapGuard::Locked && ::mlock(pages, length) != 0) lockRefused = true;
    return pages;
}

void releaseSecretPages(void* data, std::size_t bytes) noexcept
{
    if (data == nullptr) return;
    wipe(data, bytes);
    ::munmap(data, pageRounded(bytes == 0 ? 1 : bytes));  // unlocks them too
}

bool secretMemoryLockRefused() noexcept
{
    return lockRefused;
}

}  // namespace umbravue::base
