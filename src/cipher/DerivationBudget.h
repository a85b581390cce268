#pragma once
// The memory the key derivations of the whole program may hold at once. A sealed file names
// the cost of its own derivation, up to 1 GiB, and a folder of crafted files could ask for
// one such derivation per thread of the sheet: every derivation first takes its memory from
// this budget, in the order they were asked for, and waits while the ones running leave too
// little. A derivation asking for more than the whole budget runs alone.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace umbravue::cipher {

class DerivationBudget {
public:
    explicit DerivationBudget(std::uint64_t bytes) : bytes_(bytes) {}
    DerivationBudget(const DerivationBudget&) = delete;
    DerivationBudget& operator=(const DerivationBudget&) = delete;

    // Memory held by one running derivation, given back when it goes away.
    class Share {
    public:
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        ~Share();

    private:
        friend class DerivationBudget;
        Share(DerivationBudget& budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        DerivationBudget& budget_;
        std::uint64_t bytes_;
    };

    // Waits for the turn of this request and for room for `bytes`.
    [[nodiscard]] Share take(std::uint64_t bytes);
    std::uint64_t bytes() const { return bytes_; }

private:
    void giveBack(std::uint64_t bytes);

    const std::uint64_t bytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t used_ = 0;
    std::uint64_t nextTicket_ = 0;  // handed to the next request
    std::uint64_t turn_ = 0;        // the ticket that may start next
};

// The machine's memory (0 when the system does not tell).
std::uint64_t physicalMemoryBytes();

// The larger of 1 GiB and a quarter of the machine's memory.
std::uint64_t programDerivationBudgetBytes();

// The program's one budget: every key ring takes from it unless a test gives its own.
DerivationBudget& programDerivationBudget();

}  // namespace umbravue::cipher
