#pragma once
// Decode-ahead for the thumbnail sheet: worker threads load the thumbnails of the positions
// after the one the sheet draws, so both cores work while the window draws and stays
// responsive. The sheet takes them one by one in list order, each when it is there, and an
// error comes out at its own position.
#include <QImage>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace umbravue::imaging {

// One thumbnail, or the exception its load threw.
struct LoadedThumbnail {
    QImage image;
    std::exception_ptr error;
};

// Loads the thumbnails of list positions [first, end) ahead on worker threads, a bounded
// number ahead of the one taken last, and hands them out in order.
//
// At most `workers` loads run at once and at most LoadsAheadPerWorker × workers finished or
// running loads wait beyond the position taken last, so memory stays at about one photo being
// loaded per worker plus a few small thumbnails. The destructor does not start another load:
// it waits only for those already running (one per worker).
class ThumbnailPrefetch {
public:
    using Load = std::function<QImage(int position)>;  // runs on worker threads; may throw
    // Runs on the worker thread after each finished load, its thumbnail ready to take: it
    // tells the thread that takes them (a queued call), so that one never waits.
    using Loaded = std::function<void()>;  // must not throw
    static constexpr int LoadsAheadPerWorker = 2;

    // workers 0: one per CPU the calling thread may run on.
    ThumbnailPrefetch(int first, int end, Load load, int workers = 0, Loaded loaded = {});
    ~ThumbnailPrefetch();  // stops loading and joins the workers; never throws
    ThumbnailPrefetch(const ThumbnailPrefetch&) = delete;
    ThumbnailPrefetch& operator=(const ThumbnailPrefetch&) = delete;

    // The thumbnail of `position` (taken in increasing order) if its load has finished, else
    // nothing at once. Positions skipped are dropped. Throws std::out_of_range for a position
    // outside [first, end) or not after the one taken last.
    std::optional<LoadedThumbnail> tryTake(int position);
    // The same, waiting for the load: for a thread that has nothing else to do.
    LoadedThumbnail take(int position);

private:
    struct Slot {
        bool done = false;
        LoadedThumbnail thumbnail;
    };

    void work();
    void stopAndJoin() noexcept;
    bool mayStartLoad() const;     // with mutex_ held
    void dropUntil(int position);  // with mutex_ held: forgets the positions before `position`
    // With mutex_ held: checks the position and drops the ones skipped; its slot.
    Slot& slotToTake(int position);
    LoadedThumbnail takeDone(Slot& slot, int position, std::unique_lock<std::mutex>& lock);
    // Positions in flight all lie within one stretch of ahead_ after the one taken last, so a
    // ring of ahead_ slots holds them, however long the list.
    Slot& slotOf(int position) { return slots_[std::size_t((position - first_) % ahead_)]; }

    const int first_;
    const int end_;
    const Load load_;
    const Loaded loaded_;
    int ahead_ = 0;  // most loads beyond the position taken last

    std::mutex mutex_;
    std::condition_variable workAvailable_;  // a load may start, or stop is asked
    std::condition_variable loadDone_;
    std::vector<Slot> slots_;
    int nextLoad_;  // the next position a worker claims
    int taken_;     // the position taken last (first − 1 before any)
    bool stopping_ = false;

    std::vector<std::thread> workers_;
};

}  // namespace umbravue::imaging
