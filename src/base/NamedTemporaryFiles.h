#pragma once
// The named temporary files SafeOutputFile falls back on where the file system has no
// anonymous files (FAT, exFAT, NTFS, FUSE): ".NAME.part-XXXXXX" beside the target. They may
// hold decrypted photo bytes, so they are readable by their owner only (0600) until they get
// their name, and their writer holds an exclusive flock on them for as long as it lives.
// A writer killed outright (kill -9, a crash, a power cut) cannot remove its file; the next
// run in that folder does. The lock tells a live writer's file from a dead one's: the
// system drops it with the writer.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace umbravue::base {

// ".NAME.part-" followed by six letters or digits: the names this program gives them.
bool isTemporaryFileName(std::string_view name);

// A hidden name of that form beside the target, with a random ending.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target);

struct LockedTemporaryFile {
    int fd = -1;  // open for reading and writing, under the writer's lock
    std::filesystem::path path;
};

// A new temporary file beside the target, mode 0600, locked before anyone can take it for a
// stale one. Throws FileError for the target when the system refuses.
LockedTemporaryFile createLockedTemporaryFile(const std::filesystem::path& target);

// Removes the folder's temporary files that no live writer holds: regular files of this
// user with such a name and no lock on them. Anything else is left alone. Returns how many
// were removed; a folder that cannot be read is left as it is.
std::size_t removeStaleTemporaryFiles(const std::filesystem::path& folder) noexcept;

// The same, once per process and folder: a single writer's first file in a folder pays for
// the look through it, the next ones do not.
void removeStaleTemporaryFilesOnce(const std::filesystem::path& folder) noexcept;

}  // namespace umbravue::base
