#include "base/CommitGroup.h"

#include <optional>
#include <system_error>
#include <utility>

namespace umbravue::base {

namespace {

// A group of this many files or fewer holds large photos (BytesMax fills it first) or the
// few of a short batch: a disk flush per file costs little there, and a sync of each file
// waits for no other program's writes, as a sync of the whole file system would.
constexpr std::size_t FilesSyncedAlone = 8;

}  // namespace

CommitGroup::CommitGroup()
{
    // add() never needs memory for a finished file, so none is lost for want of it.
    filling_.reserve(FilesMax);
    committing_.reserve(FilesMax);
}

CommitGroup::~CommitGroup()
{
    commitWaiting();
}

void CommitGroup::add(std::unique_ptr<SafeOutputFile> file, Outcome outcome)
{
    // Here, not on the worker: the write buffer goes back to this thread's kept pages, for
    // the next file.
    file->finishWriting();
    if (file->hasHiddenName()) {
        commitWaiting();  // the outcomes stay in the order the files came
        filling_.push_back({std::move(file), std::move(outcome), nullptr});
        commitWaiting();
        return;
    }
    fillingBytes_ += file->bytesWritten();
    filling_.push_back({std::move(file), std::move(outcome), nullptr});
    if (filling_.size() >= FilesMax || fillingBytes_ >= BytesMax) startCommitting();
}

void CommitGroup::commitWaiting() noexcept
{
    collectCommitting();
    syncAndName(filling_);
    tell(filling_);
    fillingBytes_ = 0;
}

void CommitGroup::startCommitting() noexcept
{
    collectCommitting();
    committing_.swap(filling_);
    fillingBytes_ = 0;
    try {
        worker_ = std::thread([this] { syncAndName(committing_); });
    } catch (const std::system_error&) {
        syncAndName(committing_);  // no thread to be had: the batch waits instead
    }
}

void CommitGroup::collectCommitting() noexcept
{
    if (worker_.joinable()) worker_.join();
    tell(committing_);
}

void CommitGroup::syncAndName(std::vector<Waiting>& group) noexcept
{
    // Through the oldest file: its sync also reports a write that failed on any of them.
    const std::optional<FileSystemSync> done =
        group.size() > FilesSyncedAlone ? group.front().file->syncFileSystem() : std::nullopt;
    // Without it, newest first: its sync commits the journal for all of them.
    for (auto it = group.rbegin(); it != group.rend(); ++it) {
        try {
            if (!done || !it->file->takeFileSystemSync(*done))
                it->file->syncToDisk(FolderSync::ByCaller);
        } catch (...) {
            it->failure = std::current_exception();
        }
    }
    for (Waiting& one : group) {
        if (one.failure) continue;
        try {
            one.file->giveName(FolderSync::ByCaller);
        } catch (...) {
            one.failure = std::current_exception();
        }
    }
}

void CommitGroup::tell(std::vector<Waiting>& group) noexcept
{
    for (Waiting& one : group) {
        one.file.reset();  // a file that got no name goes
        try {
            if (one.outcome) one.outcome(one.failure);
        } catch (...) {
            // a report that failed must not keep the others from theirs
        }
    }
    group.clear();  // keeps its room
}

}  // namespace umbravue::base
