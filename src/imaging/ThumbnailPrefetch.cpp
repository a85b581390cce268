/*
 * Worker threads claim list positions in order, run the load with the mutex released and leave
 * each result in a ring of slots, from which results are taken in increasing order. mutex_ guards
 * the slots, nextLoad_, taken_ and stopping_. Taking or skipping a position raises taken_, which
 * opens room for further loads and wakes the workers, while a finished load wakes a waiting
 * take().
 */
#include "imaging/ThumbnailPrefetch.h"

#include "base/UsableCores.h"
#include "base/Wipe.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace umbravue::imaging {
namespace {

int workerCount(int asked, int positions)
{
    const int count = asked > 0 ? asked : base::usableCores();
    // Asking for 8 workers with 3 positions gives 3; an empty range still gives 1.
    return std::clamp(count, 1, std::max(positions, 1));
}

}  // namespace

ThumbnailPrefetch::ThumbnailPrefetch(int first, int end, Load load, int workers, Loaded loaded)
    : first_(first), end_(std::max(first, end)), load_(std::move(load)), loaded_(std::move(loaded)),
      nextLoad_(first), taken_(first - 1)
{
    const int count = workerCount(workers, end_ - first_);
    ahead_ = LoadsAheadPerWorker * count;
    slots_.resize(std::size_t(ahead_));
    if (end_ == first_) return;  // nothing to load
    try {
        for (int i = 0; i < count; ++i)
            workers_.emplace_back([this] {
                work();
                base::wipeStackBelow();  // work()'s own frame too, before the stack is reused
            });
    } catch (...) {
        // A thread could not be started: the ones that run are stopped before the error leaves.
        stopAndJoin();
        throw;
    }
}

ThumbnailPrefetch::~ThumbnailPrefetch()
{
    stopAndJoin();
}

void ThumbnailPrefetch::stopAndJoin() noexcept
{
    {
        // Set under the mutex, so a worker that has just tested its wait condition cannot miss the
        // notification.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (std::thread& worker : workers_) {
        try {
            if (worker.joinable()) worker.join();
        } catch (...) {  // join only fails on a thread that cannot be joined: nothing to wait for
        }
    }
    workers_.clear();
}

bool ThumbnailPrefetch::mayStartLoad() const
{
    // With first_ 0 and ahead_ 4, positions 0 to 3 may start at once; 4 shares a slot with 0 and
    // waits until 0 is taken.
    return nextLoad_ < end_ && nextLoad_ <= taken_ + ahead_;
}

void ThumbnailPrefetch::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        workAvailable_.wait(lock, [this] { return stopping_ || mayStartLoad(); });
        if (stopping_) return;
        const int position = nextLoad_++;
        lock.unlock();

        LoadedThumbnail loaded;
        try {
            loaded.image = load_(position);
        } catch (...) {
            loaded.error = std::current_exception();
        }
        base::wipeStackBelow();  // the decoder's rows and the photo's bytes

        lock.lock();
        // The slot may by now belong to a position ahead_ further on, so this late result is
        // dropped.
        if (position <= taken_) continue;  // skipped meanwhile
        Slot& slot = slotOf(position);
        slot.thumbnail = std::move(loaded);
        slot.done = true;
        loadDone_.notify_all();
        if (!loaded_) continue;
        lock.unlock();
        // Called with the mutex released, so the callback can take a thumbnail without deadlock.
        loaded_();
        lock.lock();
    }
}

void ThumbnailPrefetch::dropUntil(int position)
{
    // Positions from nextLoad_ on were never claimed, so their slots are empty. With taken_ 2,
    // nextLoad_ 6 and position 9, slots of 3 to 5 are cleared, then taken_ becomes 8 and nextLoad_
    // 9.
    for (int p = taken_ + 1; p < std::min(position, nextLoad_); ++p) slotOf(p) = Slot();
    taken_ = std::max(taken_, position - 1);
    nextLoad_ = std::max(nextLoad_, position);
}

ThumbnailPrefetch::Slot& ThumbnailPrefetch::slotToTake(int position)
{
    if (position < first_ || position >= end_ || position <= taken_)
        throw std::out_of_range("thumbnail position " + std::to_string(position) +
                                " is not ahead in the list");
    if (position > taken_ + 1) {
        dropUntil(position);
        workAvailable_.notify_all();
    }
    return slotOf(position);
}

LoadedThumbnail ThumbnailPrefetch::takeDone(Slot& slot, int position,
                                            std::unique_lock<std::mutex>& lock)
{
    LoadedThumbnail loaded = std::move(slot.thumbnail);
    // Cleared before taken_ moves, because position + ahead_ reuses this slot and must not find
    // done set.
    slot = Slot();
    taken_ = position;
    lock.unlock();
    workAvailable_.notify_all();  // one more load may start
    return loaded;
}

std::optional<LoadedThumbnail> ThumbnailPrefetch::tryTake(int position)
{
    std::unique_lock lock(mutex_);
    Slot& slot = slotToTake(position);
    if (!slot.done) return std::nullopt;
    return takeDone(slot, position, lock);
}

LoadedThumbnail ThumbnailPrefetch::take(int position)
{
    std::unique_lock lock(mutex_);
    Slot& slot = slotToTake(position);
    loadDone_.wait(lock, [&slot] { return slot.done; });
    return takeDone(slot, position, lock);
}

}  // namespace umbravue::imaging
