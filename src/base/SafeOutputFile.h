#pragma once
// Every file the program writes appears whole or not at all. The bytes go into a temporary
// file beside the target; commit() flushes them to disk and only then gives the file its
// name. A file that is never committed (an error, an exception, a stop) is removed.
//
// Bytes reach the file in aligned units of WriteUnit, however small the pieces the caller
// hands over: fewer system calls, and the system can keep the file in large pages of its
// cache, so reading it back (a photo being shown) costs less.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace umbravue::base {

enum class ExistingTarget {
    Replace,  // an existing file of that name is replaced in one step
    Refuse,   // commit() throws TargetExists and leaves the existing file alone, race-free
};

enum class FileAccess {
    Normal,     // readable as the user's umask allows
    OwnerOnly,  // mode 0600, for files that hold a secret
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
    void commit();
    // Drops what was written; the target is untouched.
    void discard() noexcept;

    const std::filesystem::path& target() const { return target_; }
    std::uint64_t bytesWritten() const { return written_; }

private:
    void writeToFile(const std::uint8_t* bytes, std::size_t size);
    void flushPending();
    void placeUnderTargetName();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    ExistingTarget existing_;
    int fd_ = -1;
    std::uint64_t written_ = 0;  // bytes accepted by write()
    // Bytes of the unit being filled; they may be secret (decrypted photos, codes), so they
    // are cleared once written and the buffer is cleared when it is freed.
    std::unique_ptr<std::uint8_t[]> pending_;
    std::size_t pendingSize_ = 0;
};

// Writes a whole file from memory through SafeOutputFile.
void writeWholeFile(const std::filesystem::path& target, const void* data, std::size_t size,
                    ExistingTarget existing, FileAccess access = FileAccess::Normal);

namespace seams {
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
}  // namespace seams

}  // namespace umbravue::base
