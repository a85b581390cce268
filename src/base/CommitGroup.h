#pragma once
// The files of a batch, synced a few at a time before each gets its name. Syncing a file
// commits the file system's journal and flushes the disk's cache; a batch that synced each
// file on its own paid that for every photo, and on a file system that allocates at
// writeback a file's sync does not take the others' bytes along. So a group of many files
// is put on disk with one sync of its file system (syncfs), then named. That sync also
// writes whatever other programs left unwritten on the same file system, which the group
// then waits for: one wait per group of up to FilesMax files, on the worker, against a disk
// flush per photo. A group of a few large photos, file systems where that sync may not
// reach the files (FUSE) and a sync that fails have each file synced on its own, newest
// first, so the first sync commits the journal for the others.
// A full group is synced and named on a thread of its own while the batch writes the next
// one, so the disk and the processor work at the same time.
//
// A file under the named fallback's hidden name does not wait for a group: it holds the
// photo's bytes (decrypted ones too) where a kill -9 leaves them, so it is synced and named
// as soon as it is added, and a kill leaves at most the files the batch is writing.
// Anonymous files leave nothing, so they keep the group's one sync.
//
// Every file is still on disk before its name appears, and a kill at any moment leaves no
// name on a file that is not whole. Outcomes are told on the batch's own thread, in the
// order the files were added.
#include "base/SafeOutputFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace umbravue::base {

class CommitGroup {
public:
    // How naming one file ended: null when it has its name, else the exception
    // (TargetExists, FileError) that kept it from one.
    using Outcome = std::function<void(const std::exception_ptr& failure)>;

    // Few syncs for a batch of small photos, while the descriptors of two groups stay well
    // under the usual limit of 1,024 open files.
    static constexpr std::size_t FilesMax = 128;
    static constexpr std::uint64_t BytesMax = std::uint64_t{64} << 20;

    CommitGroup();
    // Names the files still waiting: a batch that ends early keeps what it finished.
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // A file whose bytes are all written. It waits for its group; its outcome is told once
    // the group is synced and named, during a later add() or commitWaiting(). A file under a
    // hidden name is named, and its outcome told, before add() returns. Throws FileError
    // when the last bytes cannot be written (the file is dropped).
    void add(std::unique_ptr<SafeOutputFile> file, Outcome outcome);
    // Syncs and names every file waiting, and tells every outcome not yet told.
    void commitWaiting() noexcept;

private:
    struct Waiting {
        std::unique_ptr<SafeOutputFile> file;
        Outcome outcome;
        std::exception_ptr failure;
    };
    static void syncAndName(std::vector<Waiting>& group) noexcept;
    static void tell(std::vector<Waiting>& group) noexcept;
    void collectCommitting() noexcept;
    void startCommitting() noexcept;

    std::vector<Waiting> filling_;
    std::uint64_t fillingBytes_ = 0;
    std::vector<Waiting> committing_;  // the worker's alone while it runs
    std::thread worker_;
};

}  // namespace umbravue::base
