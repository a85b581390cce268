/*
 * Runs a photo decode on a second thread and lets take hand the result out once. The constructor
 * starts the decode and registers the object in current; take moves the future out and clears
 * current under aheadMutex, so a second call finds nothing.
 */
#include "imaging/PhotoDecodedAhead.h"

#include <chrono>
#include <mutex>

namespace umbravue::imaging {
namespace {

std::mutex aheadMutex;
PhotoDecodedAhead* current = nullptr;  // guarded by aheadMutex

}  // namespace

// The thread calls decodePhotoFileAsItIs because decodePhotoFile goes through take and could wait
// for its own result.
PhotoDecodedAhead::PhotoDecodedAhead(const QString& path, QSize box)
    : path_(path), box_(box),
      decoded_(
          std::async(std::launch::async, [path, box] { return decodePhotoFileAsItIs(path, box); }))
{
    const std::lock_guard lock(aheadMutex);
    current = this;
}

PhotoDecodedAhead::~PhotoDecodedAhead()
{
    {
        const std::lock_guard lock(aheadMutex);
        // Unregistered before the wait, so take can no longer reach this object; a newer one stays
        // registered.
        if (current == this) current = nullptr;
    }
    if (decoded_.valid()) decoded_.wait();
}

bool PhotoDecodedAhead::ended() const
{
    const std::lock_guard lock(aheadMutex);
    return !decoded_.valid() ||
           decoded_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::optional<DecodedPhoto> PhotoDecodedAhead::take(const QString& path, QSize box)
{
    // Declared outside the locked block: on a mismatch its destructor blocks until the decode
    // ends, by then with the mutex released.
    std::future<DecodedPhoto> decoded;
    {
        const std::lock_guard lock(aheadMutex);
        if (!current) return std::nullopt;
        const bool same = current->path_ == path && current->box_ == box;
        decoded = std::move(current->decoded_);
        current = nullptr;
        if (!same) return std::nullopt;  // the decode is waited for and dropped here
    }
    return decoded.get();
}

}  // namespace umbravue::imaging
