#pragma once
// A file opened for reading that closes itself. It is opened without blocking, so a named
// pipe put where a photo or a code file was expected cannot stall the program; the readers
// then check that it is a regular file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace umbravue::base {

class InputFile {
public:
    // Throws FileError with the system's reason when the file cannot be opened.
    explicit InputFile(const std::filesystem::path& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool isRegular() const;
    // The size of a regular file; throws FileError for anything else.
    std::uint64_t size() const;
    // Reads up to size bytes from the current place; fewer only at the end of the file.
    std::size_t read(std::uint8_t* data, std::size_t size);
    // The same at a given offset, without moving the current place.
    std::size_t readAt(std::uint8_t* data, std::size_t size, std::uint64_t offset);
    // Reads exactly size bytes; a file that ends sooner changed while it was read.
    void readExactly(std::uint8_t* data, std::size_t size);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

// Reads from a descriptor until size bytes came or the file ended, through interruptions;
// with an offset it reads there (pread) without moving the file's place. Throws FileError
// naming `path` when the system refuses.
std::size_t readFully(int fd, const std::filesystem::path& path, std::uint8_t* data,
                      std::size_t size, std::optional<std::uint64_t> offset);

}  // namespace umbravue::base
