#pragma once
// Every file the program writes appears whole or not at all. The bytes go into an anonymous
// file in the target's folder (one without a name, O_TMPFILE); commit() flushes them to disk
// and only then links the file under its name. A file that is never committed (an error, an
// exception, a stop, even a kill that gives no chance to clean up) leaves no trace: the system
// frees a file without a name when it is closed. File systems without anonymous files get a
// hidden temporary file beside the target instead (NamedTemporaryFiles.h), removed when the
// file is not committed; only a kill that gives no chance to clean up leaves it, until the
// next writer in that folder.
//
// Bytes reach the file in whole pages, however small the pieces the caller hands over:
// pieces of whole pages at a page boundary go straight from the caller's memory, others are
// gathered into units of WriteUnit. Each write() hands over up to 256 KiB: few system calls,
// and the system keeps the file in cache pages of that size, so reading it back (a photo
// being shown) costs less. The disk starts on each piece as soon as it is handed over.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <utility>

namespace umbravue::base {

enum class ExistingTarget {
    Replace,  // an existing file of that name is replaced in one step
    Refuse,   // commit() throws TargetExists and leaves the existing file alone, race-free
};

enum class FileAccess {
    Normal,     // readable as the user's umask allows
    OwnerOnly,  // mode 0600, for files that hold a secret
};

// When commit() syncs the folder that received the new name. A batch defers it and syncs
// the folder once at its end (syncFolder): each file is still whole on disk before its name
// appears, and a power cut can at most lose names given since the last folder sync.
// A batch's files also leave the system's cache as soon as they are on disk: a batch writes
// far more than anyone reads back soon, and cache pages freed by one file serve the next.
// Fresh memory for each file cost more than the copy into it where a hypervisor reclaims
// the guest's free memory (decrypting 50 photos of 8 MiB: 1.5 s instead of 0.6 s).
enum class FolderSync {
    Now,
    ByCaller,  // a batch
};

// A sync of a whole file system (SafeOutputFile::syncFileSystem).
struct FileSystemSync {
    dev_t device;
    std::uint64_t number;  // files finished before it was started are on disk
};

class SafeOutputFile {
public:
    SafeOutputFile(std::filesystem::path target, ExistingTarget existing,
                   FileAccess access = FileAccess::Normal);
    ~SafeOutputFile();
    SafeOutputFile(const SafeOutputFile&) = delete;
    SafeOutputFile& operator=(const SafeOutputFile&) = delete;

    static constexpr std::size_t WriteUnit = std::size_t{2} << 20;

    void write(const void* data, std::size_t size);
    // Writes at an offset, from several threads at once, each on a range of its own: the
    // pieces of a large photo. Nothing may be gathered then (every write() before it of whole
    // pages, or none). The bytes go straight to the system and the disk starts on them; once
    // every piece is written, writtenUpTo() gives the file's length.
    void writeAt(const void* data, std::size_t size, std::uint64_t offset);
    void writtenUpTo(std::uint64_t length);
    // Reads back up to size bytes already written, from offset on (a check of what was
    // written before it gets its name); fewer only at the end.
    std::size_t readBack(void* data, std::size_t size, std::uint64_t offset);
    void commit(FolderSync sync = FolderSync::Now);
    // commit() in its steps, for a batch that syncs several files before it names them
    // (CommitGroup): every byte handed to the system and the write buffer freed, every byte
    // on disk, then the name. Each step takes the ones before it if need be.
    void finishWriting();
    void syncToDisk(FolderSync sync);
    void giveName(FolderSync sync);
    // One sync for many files: syncs the whole file system this file lies on, where that puts
    // on disk every file finished (finishWriting) before it. Null when it did not: the file
    // system may not (the named fallback), or the sync failed; each file is synced on its own.
    std::optional<FileSystemSync> syncFileSystem() noexcept;
    // True when that sync put this file on disk: it lies on that file system, was finished
    // before the sync started, and nothing was written since. The name may follow.
    bool takeFileSystemSync(const FileSystemSync& done) noexcept;
    // Drops what was written; the target is untouched.
    void discard() noexcept;

    // True while the file lies under the named fallback's hidden name: a kill now leaves it.
    bool hasHiddenName() const { return !temporary_.empty(); }
    const std::filesystem::path& target() const { return target_; }
    std::uint64_t bytesWritten() const { return written_; }

private:
    void writeToFile(const std::uint8_t* bytes, std::size_t size);
    // The gathered bytes, then `size` of the caller's, in one call.
    void writeBehindPending(const std::uint8_t* bytes, std::size_t size);
    void handOver(const std::uint8_t* bytes, std::size_t size);  // to the system, in full
    void writtenBack();  // after bytes reached the file: the disk starts on them
    void flushPending();
    void releasePending() noexcept;
    void placeUnderTargetName();
    void linkUnderTargetName();

    std::filesystem::path target_;
    std::filesystem::path temporary_;  // the named fallback's hidden file; empty when anonymous
    ExistingTarget existing_;
    unsigned mode_ = 0;  // the mode the file has once named
    int fd_ = -1;
    std::uint64_t written_ = 0;        // bytes accepted by write(); less pendingSize_ in the file
    std::uint64_t writebackFrom_ = 0;  // where the bytes not yet sent on to the disk start
    bool synced_ = false;              // every byte handed to the system is on disk
    // The number of syncs of whole file systems started when the file was finished; empty
    // while it is not.
    std::optional<std::uint64_t> finishedBeforeSync_;
    // Bytes of the unit being filled (WriteUnit long once needed); they may be secret
    // (decrypted photos, codes), so the unit is wiped as far as it was filled when it is
    // freed, and never dumped.
    std::uint8_t* pending_ = nullptr;
    std::size_t pendingSize_ = 0;
    std::size_t pendingUsed_ = 0;  // the most it held
};

// Writes a whole file from memory through SafeOutputFile.
void writeWholeFile(const std::filesystem::path& target, const void* data, std::size_t size,
                    ExistingTarget existing, FileAccess access = FileAccess::Normal);

// Flushes the folder's entries to disk (best effort: some file systems refuse it).
void syncFolder(const std::filesystem::path& folder) noexcept;

// Syncs a folder when it goes out of scope, however a batch that wrote into it ends.
class FolderSyncAtEnd {
public:
    explicit FolderSyncAtEnd(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FolderSyncAtEnd() { syncFolder(folder_); }
    FolderSyncAtEnd(const FolderSyncAtEnd&) = delete;
    FolderSyncAtEnd& operator=(const FolderSyncAtEnd&) = delete;

private:
    std::filesystem::path folder_;
};

namespace seams {
// While alive, every SafeOutputFile, on any thread (a batch's workers too), takes the named
// fallback, as on a file system without anonymous files.
class NoAnonymousFiles {
public:
    NoAnonymousFiles();
    ~NoAnonymousFiles();
    NoAnonymousFiles(const NoAnonymousFiles&) = delete;
    NoAnonymousFiles& operator=(const NoAnonymousFiles&) = delete;

private:
    bool previous_;
};

// While alive, every SafeOutputFile of this thread fails with "No space left on device"
// once it has written the given number of bytes in total: the seam for tests of a write
// that breaks half-way.
class FailWritesAfter {
public:
    explicit FailWritesAfter(std::uint64_t bytes);
    ~FailWritesAfter();
    FailWritesAfter(const FailWritesAfter&) = delete;
    FailWritesAfter& operator=(const FailWritesAfter&) = delete;

private:
    std::optional<std::uint64_t> previous_;
};
// True while FailWritesAfter is alive on this thread: its count follows the order of the
// writes, so a batch then writes its photos one after another, on this thread.
bool writesAreCounted() noexcept;
}  // namespace seams

}  // namespace umbravue::base
