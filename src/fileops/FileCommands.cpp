#include "fileops/FileCommands.h"

#include "base/FileError.h"
#include "base/SafeOutputFile.h"
#include "fileops/TargetRules.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::fileops {

namespace {

class SourceFile {
public:
    // Opened without blocking, so a named pipe in a photo's place cannot stall the program.
    explicit SourceFile(const std::filesystem::path& path) : path_(path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0) openErrno_ = errno;
    }
    ~SourceFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    bool missing() const { return fd_ < 0 && openErrno_ == ENOENT; }
    void checkOpened() {
        if (fd_ < 0) {
            errno = openErrno_;
            base::throwLastError(path_);
        }
        struct stat info{};
        if (::fstat(fd_, &info) != 0) base::throwLastError(path_);
        if (!S_ISREG(info.st_mode)) throw base::FileError(path_, "это не обычный файл");
    }
    std::size_t read(std::uint8_t* data, std::size_t size) {
        while (true) {
            const ssize_t n = ::read(fd_, data, size);
            if (n >= 0) return static_cast<std::size_t>(n);
            if (errno != EINTR) base::throwLastError(path_);
        }
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int openErrno_ = 0;
};

// Copies into a new file that takes the target's name only when complete and only if the
// name is still free.
Outcome copyWhole(const std::filesystem::path& source, const std::filesystem::path& target) {
    SourceFile in(source);
    if (in.missing()) return Outcome::NoFile;
    in.checkOpened();
    base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
    std::array<std::uint8_t, CopyPieceBytes> piece;
    while (const std::size_t got = in.read(piece.data(), piece.size())) out.write(piece.data(), got);
    try {
        out.commit();
    } catch (const base::TargetExists&) {
        return Outcome::TargetExists;
    }
    return Outcome::Done;
}

}  // namespace

bool photoFileExists(const std::filesystem::path& path) {
    struct stat info{};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Outcome copyPhoto(const std::filesystem::path& source, const std::filesystem::path& target) {
    return copyWhole(source, target);
}

Outcome movePhoto(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return Outcome::Done;
    switch (errno) {
    case ENOENT:
        if (!entryExists(source)) return Outcome::NoFile;
        base::throwLastError(target);  // the target's folder is gone
    case EEXIST: return Outcome::TargetExists;
    case EXDEV:     // another file system
    case EINVAL:    // a file system that cannot rename without replacing
    case ENOSYS:
    case ENOTSUP: break;
    default: base::throwLastError(source);
    }
    const Outcome copied = copyWhole(source, target);
    if (copied != Outcome::Done) return copied;
    if (::unlink(source.c_str()) != 0 && errno != ENOENT) base::throwLastError(source);
    return Outcome::Done;
}

Outcome deletePhoto(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) == 0) return Outcome::Done;
    if (errno == ENOENT) return Outcome::NoFile;
    base::throwLastError(path);
}

}  // namespace umbravue::fileops
