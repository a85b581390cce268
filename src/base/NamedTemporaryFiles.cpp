#include "base/NamedTemporaryFiles.h"

#include "base/FileError.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::base {

namespace {

constexpr std::string_view Marker = ".part-";
constexpr std::size_t EndingLength = 6;

bool isLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The entry still names the open file: a sweeper may have removed it between its creation
// and its lock, or another writer's lock may have been taken for a stale one's.
bool stillNamed(int folder, const char* name, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && opened.st_nlink > 0 &&
           ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
}

// Removes one entry when it is a stale temporary file of this user.
bool removeIfStale(int folder, const char* name)
{
    const int fd =
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;  // a link, or nothing this user may read
    struct stat info {};
    bool removed = false;
    // A live writer holds the lock; taking it proves the writer gone, and keeps a new
    // writer that has just created the file from taking it until it is removed.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(folder, name, fd))
        removed = ::unlinkat(folder, name, 0) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

bool isTemporaryFileName(std::string_view name)
{
    // "." NAME ".part-" XXXXXX, with a name of at least one character.
    if (name.size() < 2 + Marker.size() + EndingLength || name.front() != '.') return false;
    const std::size_t ending = name.size() - EndingLength;
    if (name.substr(ending - Marker.size(), Marker.size()) != Marker) return false;
    for (const char c : name.substr(ending))
        if (!isLetterOrDigit(c)) return false;
    return true;
}

std::filesystem::path temporaryNameBeside(const std::filesystem::path& target)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[EndingLength] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        throwLastError(target);
    std::string name = "." + target.filename().string() + std::string(Marker);
    for (const unsigned char r : random) name.push_back(Letters[r % (sizeof Letters - 1)]);
    return folderOf(target) / name;
}

LockedTemporaryFile createLockedTemporaryFile(const std::filesystem::path& target)
{
    for (unsigned attempt = 0;; ++attempt) {
        std::filesystem::path path = temporaryNameBeside(target);
        const int fd =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST && attempt < 100) continue;
            throwLastError(target);
        }
        // Blocks only while a sweeper that found the file unlocked looks at it.
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked == 0 && stillNamed(AT_FDCWD, path.c_str(), fd)) return {fd, std::move(path)};
        const int saved = errno;
        ::close(fd);
        if (locked != 0) {
            ::unlink(path.c_str());
            errno = saved;
            throwLastError(target);
        }
        // Taken for a stale file and removed before it was locked: a new name.
        if (attempt >= 100) {
            errno = EAGAIN;
            throwLastError(target);
        }
    }
}

std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder) noexcept
{
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return 0;
    const int fd = ::dirfd(entries);
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        if (isTemporaryFileName(entry->d_name) && removeIfStale(fd, entry->d_name)) ++removed;
    }
    ::closedir(entries);
    return removed;
}

void removeStaleTemporaryFilesOnce(const std::filesystem::path& folder) noexcept
{
    static std::mutex guard;
    static std::set<std::filesystem::path> swept;
    try {
        const std::lock_guard lock(guard);
        if (!swept.insert(folder).second) return;
    } catch (...) {
        return;  // out of memory: the next run in the folder sweeps it
    }
    removeStaleTemporaryFiles(folder);
}

}  // namespace umbravue::base
