#include "base/SafeOutputFile.h"

#include "base/FileError.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::base {

namespace {

thread_local std::optional<std::uint64_t> writeBudget;  // the test seam's remaining bytes

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Gives `from` the name `to` unless `to` exists. renameat2 does it in one step; file
// systems without it get an exclusive placeholder that claims the name first.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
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

void syncFolderOf(const std::filesystem::path& file) {
    const auto folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: some file systems refuse fsync on folders
        ::close(fd);
    }
}

}  // namespace

SafeOutputFile::SafeOutputFile(std::filesystem::path target, ExistingTarget existing, FileAccess access)
    : target_(std::move(target)), existing_(existing) {
    const auto folder = target_.parent_path().empty() ? std::filesystem::path(".") : target_.parent_path();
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

SafeOutputFile::~SafeOutputFile() { discard(); }

void SafeOutputFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void SafeOutputFile::write(const void* data, std::size_t size) {
    if (fd_ < 0) throw FileError(target_, "файл уже закрыт");
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t chunk = size;
        if (writeBudget) {
            if (*writeBudget == 0) {
                errno = ENOSPC;
                throwLastError(target_);
            }
            chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, *writeBudget));
        }
        const ssize_t done = ::write(fd_, bytes, chunk);
        if (done < 0) {
            if (errno == EINTR) continue;
            throwLastError(target_);
        }
        if (writeBudget) *writeBudget -= static_cast<std::uint64_t>(done);
        bytes += done;
        size -= static_cast<std::size_t>(done);
        written_ += static_cast<std::uint64_t>(done);
    }
}

void SafeOutputFile::commit() {
    if (fd_ < 0) throw FileError(target_, "файл уже закрыт");
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
        fd_ = -1;
        throwLastError(target_);
    }
    fd_ = -1;
    placeUnderTargetName();
    temporary_.clear();
    syncFolderOf(target_);
}

void SafeOutputFile::placeUnderTargetName() {
    if (existing_ == ExistingTarget::Replace) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) throwLastError(target_);
        return;
    }
    if (!renameWithoutReplacing(temporary_, target_)) throw TargetExists(target_);
}

void writeWholeFile(const std::filesystem::path& target, const void* data, std::size_t size,
                    ExistingTarget existing, FileAccess access) {
    SafeOutputFile out(target, existing, access);
    out.write(data, size);
    out.commit();
}

namespace seams {
FailWritesAfter::FailWritesAfter(std::uint64_t bytes) : previous_(writeBudget) { writeBudget = bytes; }
FailWritesAfter::~FailWritesAfter() { writeBudget = previous_; }
}  // namespace seams

}  // namespace umbravue::base
