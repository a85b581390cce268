#include "cipher/DerivationBudget.h"

#include <algorithm>
#include <unistd.h>

namespace umbravue::cipher {

DerivationBudget::Share::~Share()
{
    budget_.giveBack(bytes_);
}

DerivationBudget::Share DerivationBudget::take(std::uint64_t bytes)
{
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    // First come, first served: a large request is not passed over by a stream of small ones.
    changed_.wait(lock, [&] { return ticket == turn_ && (used_ == 0 || used_ + bytes <= bytes_); });
    used_ += bytes;
    ++turn_;
    changed_.notify_all();  // the next ticket may fit beside this one
    return Share(*this, bytes);
}

void DerivationBudget::giveBack(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        used_ -= bytes;
    }
    changed_.notify_all();
}

std::uint64_t physicalMemoryBytes()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

std::uint64_t programDerivationBudgetBytes()
{
    constexpr std::uint64_t Floor = std::uint64_t{1} << 30;
    return std::max(Floor, physicalMemoryBytes() / 4);
}

DerivationBudget& programDerivationBudget()
{
    static DerivationBudget budget(programDerivationBudgetBytes());
    return budget;
}

}  // namespace umbravue::cipher
