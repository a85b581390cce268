#include "base/SafeOutputFile.h"

#include "base/FileError.h"
#include "base/Wipe.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::base {

namespace {

thread_local std::optional<std::uint64_t> writeBudget;  // the test seam's remaining bytes

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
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

void syncFolderOf(const std::filesystem::path& file)
{
    const auto folder =
        file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: some file systems refuse fsync on folders
        ::close(fd);
    }
}

}  // namespace

SafeOutputFile::SafeOutputFile(std::filesystem::path target, ExistingTarget existing,
                               FileAccess access)
    : target_(std::move(target)), existing_(existing)
{
    const auto folder =
        target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
    std::string pattern = (folder / ("." + target_.filename().string() + ".part-XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) throwLastError(target_);
    temporary_ = pattern;
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : (0666 & ~currentUmask());
    if (::fchmod(fd_, mode) != 0) {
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
    if (pending_) {
        wipe(pending_.get(), pendingSize_);
        pending_.reset();
        pendingSize_ = 0;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void SafeOutputFile::write(const void* data, std::size_t size)
{
    if (fd_ < 0) throw FileError(target_, FileFault::AlreadyClosed);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    bool full = false;  // the test seam's budget runs out within this call
    if (writeBudget && size > *writeBudget) {
        size = static_cast<std::size_t>(*writeBudget);
        full = true;
    }
    if (writeBudget) *writeBudget -= size;
    while (size > 0) {
        // Whole units go to the file straight from the caller's memory; the rest is gathered.
        if (pendingSize_ == 0 && size >= WriteUnit) {
            const std::size_t units = size - size % WriteUnit;
            writeToFile(bytes, units);
            bytes += units;
            size -= units;
            written_ += units;
            continue;
        }
        if (!pending_) pending_ = std::make_unique_for_overwrite<std::uint8_t[]>(WriteUnit);
        const std::size_t take = std::min(size, WriteUnit - pendingSize_);
        std::memcpy(pending_.get() + pendingSize_, bytes, take);
        pendingSize_ += take;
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

void SafeOutputFile::flushPending()
{
    if (pendingSize_ == 0) return;
    writeToFile(pending_.get(), pendingSize_);
    wipe(pending_.get(), pendingSize_);
    pendingSize_ = 0;
}

void SafeOutputFile::writeToFile(const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t done = ::write(fd_, bytes, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            throwLastError(target_);
        }
        bytes += done;
        size -= static_cast<std::size_t>(done);
    }
}

void SafeOutputFile::commit()
{
    if (fd_ < 0) throw FileError(target_, FileFault::AlreadyClosed);
    flushPending();
    pending_.reset();
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        fd_ = -1;
        throwLastError(target_);
    }
    fd_ = -1;
    placeUnderTargetName();
    temporary_.clear();
    syncFolderOf(target_);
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
FailWritesAfter::FailWritesAfter(std::uint64_t bytes) : previous_(writeBudget)
{
    writeBudget = bytes;
}
FailWritesAfter::~FailWritesAfter()
{
    writeBudget = previous_;
}
}  // namespace seams

}  // namespace umbravue::base
