#include "base/SafeOutputFile.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/NamedTemporaryFiles.h"
#include "base/SecretMemory.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <stdio.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace umbravue::base {

namespace {

// The most one write() hands the system. The system sizes the cache pages of a file after
// the writes that fill it, and a write of 2 MiB or more takes a whole 2 MiB block of free
// memory. Under a hypervisor that reclaims the guest's free memory, those large blocks are
// the ones it has taken back, and touching them again cost three times as much as the
// copy itself (50 photos of 8 MiB: 1.5 s against 0.5 s); smaller pieces come from memory
// the system still holds.
constexpr std::size_t SystemWriteLength = std::size_t{256} << 10;
constexpr std::size_t PageLength = 4096;
// The write unit holds photo bytes: far too large for the locked-memory limit.
constexpr SwapGuard PendingGuard = SwapGuard::Unlocked;
// FUSE's mark in statfs: its servers need not write anything on a sync of the whole file
// system, only on a sync of the file.
constexpr decltype(statfs::f_type) FuseMagic = 0x65735546;

// Numbers the syncs of whole file systems: a file finished before a sync started is on disk
// once that sync returns.
std::atomic<std::uint64_t> fileSystemSyncsStarted{0};

thread_local std::optional<std::uint64_t> writeBudget;  // the test seam's remaining bytes
std::atomic<bool> anonymousFilesRefused{false};  // the test seam's named fallback, everywhere

// The test seam's budget: cuts `size` to what is left of it; true when that ran out.
bool takeFromBudget(std::size_t& size)
{
    if (!writeBudget) return false;
    const bool full = size > *writeBudget;
    if (full) size = static_cast<std::size_t>(*writeBudget);
    *writeBudget -= size;
    return full;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// Gives `from` the name `to` unless `to` exists. renameat2 does it in one step; file
// systems without it get an exclusive placeholder that claims the name first.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throwLastError(to);
    const int claim = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) {
        if (errno == EEXIST) return false;
        throwLastError(to);
    }
    ::close(claim);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int saved = errno;
        ::unlink(to.c_str());
        errno = saved;
        throwLastError(to);
    }
    return true;
}

// Links an anonymous file under `name`, never replacing: 0 or the errno (EEXIST when the
// name is taken). Through /proc any user may do it; AT_EMPTY_PATH serves where /proc is
// not mounted (it needs a privilege most users lack).
int linkAnonymous(int fd, const std::filesystem::path& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    const int throughProc = errno;
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return errno == EEXIST ? EEXIST : throughProc;
}

}  // namespace

void syncFolder(const std::filesystem::path& folder) noexcept
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: some file systems refuse fsync on folders
        ::close(fd);
    }
}

SafeOutputFile::SafeOutputFile(std::filesystem::path target, ExistingTarget existing,
                               FileAccess access)
    : target_(std::move(target)), existing_(existing)
{
    const auto folder = folderOf(target_);
    mode_ = access == FileAccess::OwnerOnly ? 0600 : (0666 & ~currentUmask());
    if (!anonymousFilesRefused) fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode_);
    // A file system without anonymous files says so with one of these; other errors (no
    // such folder, no right to write) are the answer for a named file too.
    if (fd_ < 0 &&
        (anonymousFilesRefused || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        removeStaleTemporaryFilesOnce(folder);
        LockedTemporaryFile file = createLockedTemporaryFile(target_);
        fd_ = file.fd;
        temporary_ = std::move(file.path);
        return;  // 0600 until it has its name
    }
    if (fd_ < 0) throwLastError(target_);
    if (::fchmod(fd_, mode_) != 0) {
        const int saved = errno;
        discard();
        errno = saved;
        throwLastError(target_);
    }
}

SafeOutputFile::~SafeOutputFile()
{
    discard();
}

void SafeOutputFile::discard() noexcept
{
    releasePending();
    // The named file goes while its lock is still held, so no sweeper takes it meanwhile.
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SafeOutputFile::write(const void* data, std::size_t size)
{
    if (fd_ < 0) throw FileError(target_, FileFault::AlreadyClosed);
    finishedBeforeSync_.reset();  // unfinished again until finishWriting()
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const bool full = takeFromBudget(size);  // the test seam's budget ran out
    while (size > 0) {
        // Whole pages at a page boundary go to the file straight from the caller's memory;
        // the rest is gathered.
        if (pendingSize_ == 0 && written_ % PageLength == 0 && size >= PageLength) {
            const std::size_t pages = size - size % PageLength;
            written_ += pages;
            writeToFile(bytes, pages);
            bytes += pages;
            size -= pages;
            continue;
        }
        // Gathered bytes and the pages' worth of the piece after them go out in one call,
        // each from its own memory: a writer whose pieces never start at a page boundary (a
        // header before them) is not copied.
        if (pendingSize_ > 0 && (written_ - pendingSize_) % PageLength == 0 &&
            pendingSize_ < SystemWriteLength) {
            const std::size_t upTo = std::min(pendingSize_ + size, SystemWriteLength);
            const std::size_t pagesEnd = upTo - upTo % PageLength;  // within the piece
            if (pagesEnd > pendingSize_) {
                const std::size_t take = pagesEnd - pendingSize_;
                written_ += take;
                writeBehindPending(bytes, take);
                bytes += take;
                size -= take;
                continue;
            }
        }
        if (pending_ == nullptr)
            pending_ = static_cast<std::uint8_t*>(allocateSecretPages(WriteUnit, PendingGuard));
        const std::size_t take = std::min(size, WriteUnit - pendingSize_);
        std::memcpy(pending_ + pendingSize_, bytes, take);
        pendingSize_ += take;
        pendingUsed_ = std::max(pendingUsed_, pendingSize_);
        bytes += take;
        size -= take;
        written_ += take;
        if (pendingSize_ == WriteUnit) flushPending();
    }
    if (full) {
        errno = ENOSPC;
        throwLastError(target_);
    }
}

void SafeOutputFile::writeAt(const void* data, std::size_t size, std::uint64_t offset)
{
    if (fd_ < 0) throw FileError(target_, FileFault::AlreadyClosed);
    if (pendingSize_ != 0) throw std::logic_error("writeAt with bytes gathered");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    const bool full = takeFromBudget(size);  // the budget of the thread that writes
    for (std::size_t at = 0; at < size;) {
        const ssize_t done = ::pwrite(fd_, bytes + at, std::min(size - at, SystemWriteLength),
                                      static_cast<off_t>(offset + at));
        if (done < 0) {
            if (errno == EINTR) continue;
            throwLastError(target_);
        }
        at += static_cast<std::size_t>(done);
    }
    ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size),
                      SYNC_FILE_RANGE_WRITE);
    if (full) {
        errno = ENOSPC;
        throwLastError(target_);
    }
}

void SafeOutputFile::writtenUpTo(std::uint64_t length)
{
    written_ = std::max(written_, length);
    writebackFrom_ = written_;
    synced_ = false;
    finishedBeforeSync_.reset();
}

void SafeOutputFile::flushPending()
{
    if (pendingSize_ == 0) return;
    // The next unit overwrites the bytes; the buffer is wiped when freed.
    writeToFile(pending_, std::exchange(pendingSize_, 0));
}

void SafeOutputFile::releasePending() noexcept
{
    // Wiped only as far as it was filled: the unit goes back to this thread's kept pages for
    // the next file, and a small photo fills little of it.
    releaseSecretPages(std::exchange(pending_, nullptr), WriteUnit, std::exchange(pendingUsed_, 0),
                       PendingGuard);
    pendingSize_ = 0;
}

void SafeOutputFile::writeBehindPending(const std::uint8_t* bytes, std::size_t size)
{
    iovec pieces[2] = {{pending_, pendingSize_}, {const_cast<std::uint8_t*>(bytes), size}};
    ssize_t done = -1;
    do {
        done = ::writev(fd_, pieces, 2);
    } while (done < 0 && errno == EINTR);
    if (done < 0) throwLastError(target_);
    auto handed = static_cast<std::size_t>(done);
    const std::size_t ofPending = std::min(handed, pendingSize_);
    // What the system did not take in that call goes after it the usual way.
    const std::size_t pendingLeft = pendingSize_ - ofPending;
    pendingSize_ = 0;
    if (pendingLeft > 0) handOver(pending_ + ofPending, pendingLeft);
    handed -= ofPending;
    handOver(bytes + handed, size - handed);
    writtenBack();
}

void SafeOutputFile::handOver(const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd_, bytes, std::min(size, SystemWriteLength));
        if (done < 0) {
            if (errno == EINTR) continue;
            throwLastError(target_);
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

void SafeOutputFile::writeToFile(const std::uint8_t* bytes, std::size_t size)
{
    handOver(bytes, size);
    writtenBack();
}

void SafeOutputFile::writtenBack()
{
    synced_ = false;
    finishedBeforeSync_.reset();
    // The disk starts on each unit's bytes while the next ones are made, so a sync waits
    // only for the last of them.
    const std::uint64_t inFile = written_ - pendingSize_;
    if (inFile - writebackFrom_ >= WriteUnit) {
        ::sync_file_range(fd_, static_cast<off_t>(writebackFrom_),
                          static_cast<off_t>(inFile - writebackFrom_), SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = inFile;
    }
}

std::size_t SafeOutputFile::readBack(void* data, std::size_t size, std::uint64_t offset)
{
    if (fd_ < 0) throw FileError(target_, FileFault::AlreadyClosed);
    flushPending();
    return readFully(fd_, target_, static_cast<std::uint8_t*>(data), size, offset);
}

void SafeOutputFile::commit(FolderSync sync)
{
    syncToDisk(sync);
    giveName(sync);
}

void SafeOutputFile::finishWriting()
{
    if (fd_ < 0) throw FileError(target_, FileFault::AlreadyClosed);
    flushPending();
    releasePending();
    if (!finishedBeforeSync_) finishedBeforeSync_ = fileSystemSyncsStarted.load();
}

void SafeOutputFile::syncToDisk(FolderSync sync)
{
    finishWriting();
    if (::fsync(fd_) != 0) throwLastError(target_);  // the destructor drops the file
    synced_ = true;
    // On disk now, so the system can free its cache pages at once; they serve the next file.
    if (sync == FolderSync::ByCaller) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
}

std::optional<FileSystemSync> SafeOutputFile::syncFileSystem() noexcept
{
    // Only an anonymous file: the named fallback serves file systems (FAT, FUSE) where a sync
    // of the whole file system may not reach this file's bytes.
    if (fd_ < 0 || !temporary_.empty()) return std::nullopt;
    struct statfs system {};
    struct stat file {};
    if (::fstatfs(fd_, &system) != 0 || system.f_type == FuseMagic || ::fstat(fd_, &file) != 0)
        return std::nullopt;
    const std::uint64_t number = ++fileSystemSyncsStarted;
    // It also reports a write that failed on this file system since this file was opened; the
    // caller then syncs each file on its own, which tells whose bytes were lost.
    if (::syncfs(fd_) != 0) return std::nullopt;
    return FileSystemSync{file.st_dev, number};
}

bool SafeOutputFile::takeFileSystemSync(const FileSystemSync& done) noexcept
{
    if (fd_ < 0 || !temporary_.empty() || !finishedBeforeSync_ ||
        *finishedBeforeSync_ >= done.number)
        return false;
    struct stat file {};
    if (::fstat(fd_, &file) != 0 || file.st_dev != done.device) return false;
    synced_ = true;
    // On disk now, as after syncToDisk(): its cache pages serve the next file.
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED);
    return true;
}

void SafeOutputFile::giveName(FolderSync sync)
{
    if (!synced_) syncToDisk(sync);  // never a name before the bytes are on disk
    if (temporary_.empty()) {
        linkUnderTargetName();  // the anonymous file stays open until it has its name
        const int fd = std::exchange(fd_, -1);
        ::close(fd);
    } else {
        // Named while the lock still holds, so no sweeper takes the unlocked file for a
        // stale one; its own mode only under its name, so the hidden name never shows more
        // than 0600. A file system that refuses modes (FAT) keeps its own. Its bytes are on
        // disk already, so close has nothing left to report.
        placeUnderTargetName();
        temporary_.clear();
        (void)::fchmod(fd_, mode_);
        ::close(std::exchange(fd_, -1));
    }
    if (sync == FolderSync::Now) syncFolder(folderOf(target_));
}

void SafeOutputFile::linkUnderTargetName()
{
    if (existing_ == ExistingTarget::Refuse) {
        const int error = linkAnonymous(fd_, target_);
        if (error == EEXIST) throw TargetExists(target_);
        if (error != 0) {
            errno = error;
            throwLastError(target_);
        }
        return;
    }
    // A link cannot replace: the complete file gets a hidden name first, then takes the
    // target's in one step. It is locked while it has that name, as a named fallback is.
    ::flock(fd_, LOCK_EX);
    for (unsigned attempt = 0;; ++attempt) {
        const std::filesystem::path hidden = temporaryNameBeside(target_);
        const int error = linkAnonymous(fd_, hidden);
        if (error == EEXIST && attempt < 100) continue;
        if (error != 0) {
            errno = error;
            throwLastError(target_);
        }
        if (::rename(hidden.c_str(), target_.c_str()) != 0) {
            const int saved = errno;
            ::unlink(hidden.c_str());
            errno = saved;
            throwLastError(target_);
        }
        return;
    }
}

void SafeOutputFile::placeUnderTargetName()
{
    if (existing_ == ExistingTarget::Replace) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) throwLastError(target_);
        return;
    }
    if (!renameWithoutReplacing(temporary_, target_)) throw TargetExists(target_);
}

void writeWholeFile(const std::filesystem::path& target, const void* data, std::size_t size,
                    ExistingTarget existing, FileAccess access)
{
    SafeOutputFile out(target, existing, access);
    out.write(data, size);
    out.commit();
}

namespace seams {
NoAnonymousFiles::NoAnonymousFiles() : previous_(anonymousFilesRefused)
{
    anonymousFilesRefused = true;
}
NoAnonymousFiles::~NoAnonymousFiles()
{
    anonymousFilesRefused = previous_;
}
FailWritesAfter::FailWritesAfter(std::uint64_t bytes) : previous_(writeBudget)
{
    writeBudget = bytes;
}
FailWritesAfter::~FailWritesAfter()
{
    writeBudget = previous_;
}
bool writesAreCounted() noexcept
{
    return writeBudget.has_value();
}

}  // namespace seams

}  // namespace umbravue::base
