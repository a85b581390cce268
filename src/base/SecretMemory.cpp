#include "base/SecretMemory.h"

#include "base/Wipe.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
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

// Working blocks released by this thread, wiped, for its next allocation of the same length.
// A batch asks for the same few blocks for every photo; giving them back to the system and
// mapping them again costs fresh pages each time, and under a hypervisor that reclaims the
// guest's free memory, touching fresh pages cost more than the work done in them.
class KeptPages {
public:
    // Smaller allocations cost little to map again; larger ones are not held idle.
    static constexpr std::size_t LengthMin = std::size_t{64} << 10;
    static constexpr std::size_t LengthMax = std::size_t{4} << 20;

    KeptPages() = default;
    ~KeptPages()
    {
        for (std::size_t i = 0; i < count_; ++i) ::munmap(kept_[i].pages, kept_[i].length);
    }
    KeptPages(const KeptPages&) = delete;
    KeptPages& operator=(const KeptPages&) = delete;

    void* take(std::size_t length, SwapGuard guard) noexcept
    {
        for (std::size_t i = count_; i-- > 0;) {
            if (kept_[i].length != length || kept_[i].guard != guard) continue;
            void* pages = kept_[i].pages;
            std::move(kept_.begin() + std::ptrdiff_t(i) + 1, kept_.begin() + std::ptrdiff_t(count_),
                      kept_.begin() + std::ptrdiff_t(i));
            --count_;
            return pages;
        }
        return nullptr;
    }
    // The block joins the kept ones, in place of the one released longest ago when all
    // places are taken.
    bool keep(void* pages, std::size_t length, SwapGuard guard) noexcept
    {
        if (length < LengthMin || length > LengthMax) return false;
        if (count_ == kept_.size()) {
            ::munmap(kept_[0].pages, kept_[0].length);
            std::move(kept_.begin() + 1, kept_.end(), kept_.begin());
            --count_;
        }
        kept_[count_++] = {pages, length, guard};
        return true;
    }

private:
    struct Entry {
        void* pages;
        std::size_t length;
        SwapGuard guard;
    };
    std::array<Entry, 4> kept_{};
    std::size_t count_ = 0;
};

thread_local KeptPages keptPages;

}  // namespace

void* allocateSecretPages(std::size_t bytes, SwapGuard guard)
{
    const std::size_t length = pageRounded(bytes == 0 ? 1 : bytes);
    if (void* kept = keptPages.take(length, guard)) return kept;
    void* pages =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    ::madvise(pages, length, MADV_DONTDUMP);  // refused only for pages that are not ours
    if (guard == SwapGuard::Locked && ::mlock(pages, length) != 0) lockRefused = true;
    return pages;
}

void releaseSecretPages(void* data, std::size_t bytes, SwapGuard guard) noexcept
{
    releaseSecretPages(data, bytes, bytes, guard);
}

void releaseSecretPages(void* data, std::size_t bytes, std::size_t written,
                        SwapGuard guard) noexcept
{
    if (data == nullptr) return;
    // The rest is as it was handed out: zero, fresh from the system or wiped when kept.
    wipe(data, std::min(written, bytes));
    const std::size_t length = pageRounded(bytes == 0 ? 1 : bytes);
    if (!keptPages.keep(data, length, guard)) ::munmap(data, length);  // unlocks them too
}

bool secretMemoryLockRefused() noexcept
{
    return lockRefused;
}

}  // namespace umbravue::base
