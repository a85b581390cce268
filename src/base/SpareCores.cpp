#include "base/SpareCores.h"

#include "base/SafeOutputFile.h"
#include "base/UsableCores.h"
#include "base/Wipe.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace umbravue::base {

namespace {

std::atomic<int> busyCores{0};

}  // namespace

BusyCore::BusyCore()
{
    ++busyCores;
}

BusyCore::~BusyCore()
{
    --busyCores;
}

void forEachPartOnSpareCores(std::uint64_t parts, const std::function<PartWorker()>& makeWorker)
{
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto participate = [&] {
        try {
            const PartWorker work = makeWorker();
            for (std::uint64_t part = next++; part < parts && !failed; part = next++) work(part);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    // A test that counts the bytes written wants them in order: no helpers then.
    const int spare = seams::writesAreCounted() ? 0 : usableCores() - std::max(busyCores.load(), 1);
    const auto helpersWanted = static_cast<std::uint64_t>(std::max(spare, 0));
    std::vector<std::thread> helpers;
    for (std::uint64_t h = 0; h < std::min(helpersWanted, parts > 0 ? parts - 1 : 0); ++h) {
        try {
            helpers.emplace_back([&] {
                const BusyCore busy;
                participate();
                // The parts handled key and photo bytes; a cipher's working state lies in
                // the first frames.
                wipeStackBelow(std::size_t{64} << 10);
            });
        } catch (const std::system_error&) {
            break;  // the participants that did start share the parts
        }
    }
    participate();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace umbravue::base
