#include "fileops/FileCommands.h"

#include "base/FileError.h"
#include "base/InputFile.h"
#include "base/SafeOutputFile.h"
#include "fileops/TargetRules.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace umbravue::fileops {

namespace {

// The source opened for copying, or nothing when it has vanished; any other refusal is
// the system's error.
std::unique_ptr<base::InputFile> openSource(const std::filesystem::path& path)
{
    try {
        auto file = std::make_unique<base::InputFile>(path);
        file->size();  // only a regular file is copied
        return file;
    } catch (const base::FileError& e) {
        if (e.code() == std::errc::no_such_file_or_directory) return nullptr;
        throw;
    }
}

// Copies into a new file that takes the target's name only when complete and only if the
// name is still free.
Outcome copyWhole(const std::filesystem::path& source, const std::filesystem::path& target)
{
    const std::unique_ptr<base::InputFile> in = openSource(source);
    if (!in) return Outcome::NoFile;
    base::SafeOutputFile out(target, base::ExistingTarget::Refuse);
    std::array<std::uint8_t, CopyPieceBytes> piece;
    while (const std::size_t got = in->read(piece.data(), piece.size()))
        out.write(piece.data(), got);
    return commitNewFile(out);
}

}  // namespace

Outcome commitNewFile(base::SafeOutputFile& out, base::FolderSync sync)
{
    try {
        out.commit(sync);
    } catch (const base::TargetExists&) {
        return Outcome::TargetExists;
    }
    return Outcome::Done;
}

bool photoFileExists(const std::filesystem::path& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Outcome copyPhoto(const std::filesystem::path& source, const std::filesystem::path& target)
{
    return copyWhole(source, target);
}

Outcome movePhoto(const std::filesystem::path& source, const std::filesystem::path& target)
{
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return Outcome::Done;
    switch (errno) {
    case ENOENT:
        if (!entryExists(source)) return Outcome::NoFile;
        base::throwLastError(target);  // the target's folder is gone
    case EEXIST:
        return Outcome::TargetExists;
    case EXDEV:   // another file system
    case EINVAL:  // a file system that cannot rename without replacing
    case ENOSYS:
    case ENOTSUP:
        break;
    default:
        base::throwLastError(source);
    }
    const Outcome copied = copyWhole(source, target);
    if (copied != Outcome::Done) return copied;
    if (::unlink(source.c_str()) != 0 && errno != ENOENT) base::throwLastError(source);
    return Outcome::Done;
}

Outcome deletePhoto(const std::filesystem::path& path)
{
    if (::unlink(path.c_str()) == 0) return Outcome::Done;
    if (errno == ENOENT) return Outcome::NoFile;
    base::throwLastError(path);
}

}  // namespace umbravue::fileops
