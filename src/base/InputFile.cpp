/*
 * Wraps a read-only descriptor, with every read going through one loop that hides short reads and
 * interruptions. Sequential reads share the descriptor's place; reads at an offset leave it alone.
 */
#include "base/InputFile.h"

#include "base/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::base {

std::size_t readFully(int fd, const std::filesystem::path& path, std::uint8_t* data,
                      std::size_t size, std::optional<std::uint64_t> offset)
{
    std::size_t got = 0;
    while (got < size) {
        // Each round asks only for what is still missing: with 100 bytes wanted and 60 got, it
        // reads 40 more, 60 past the given offset.
        const ssize_t n =
            offset ? ::pread(fd, data + got, size - got, static_cast<off_t>(*offset + got))
                   : ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throwLastError(path);
        }
        // Zero means the end of the file, so the caller sees a short count, not an error.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

InputFile::InputFile(const std::filesystem::path& path) : path_(path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) throwLastError(path);
}

InputFile::~InputFile()
{
    ::close(fd_);
}

bool InputFile::isRegular() const
{
    // Asks the open descriptor, not the path, so a file renamed or replaced meanwhile cannot
    // change the answer.
    struct stat info {};
    return ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
}

std::uint64_t InputFile::size() const
{
    struct stat info {};
    if (::fstat(fd_, &info) != 0) throwLastError(path_);
    if (!S_ISREG(info.st_mode)) throw FileError(path_, FileFault::NotRegularFile);
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t InputFile::read(std::uint8_t* data, std::size_t size)
{
    return readFully(fd_, path_, data, size, std::nullopt);
}

std::size_t InputFile::readAt(std::uint8_t* data, std::size_t size, std::uint64_t offset)
{
    return readFully(fd_, path_, data, size, offset);
}

void InputFile::readExactly(std::uint8_t* data, std::size_t size)
{
    if (read(data, size) != size) throw FileError(path_, FileFault::ChangedWhileRead);
}

}  // namespace umbravue::base
