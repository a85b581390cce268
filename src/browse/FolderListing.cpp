#include "browse/FolderListing.h"

#include "browse/NaturalOrder.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace umbravue::browse {

namespace {

// The kind from the directory entry itself where the file system gives it, so a listing
// costs no stat per file; links and file systems without entry types are asked once.
EntryKind kindOf(int folderFd, const dirent& entry) {
    switch (entry.d_type) {
    case DT_REG: return EntryKind::RegularFile;
    case DT_DIR: return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
    }
    struct stat info{};
    if (::fstatat(folderFd, entry.d_name, &info, 0) != 0) return EntryKind::Other;
    if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::filesystem::path joinFolderAndName(const std::filesystem::path& folder, std::string_view name) {
    std::string joined = folder.native();
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return std::filesystem::path(std::move(joined));
}

std::vector<FolderEntry> listFolderEntries(const std::filesystem::path& folder, EntryFilter filter,
                                           std::error_code* error) {
    std::vector<FolderEntry> entries;
    if (error) error->clear();
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (error) *error = std::error_code(errno, std::generic_category());
        return entries;
    }
    const int folderFd = ::dirfd(dir.get());
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {  // a listing cut short counts as no listing
                if (error) *error = std::error_code(errno, std::generic_category());
                entries.clear();
                return entries;
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const EntryKind kind = kindOf(folderFd, *entry);
        if (filter == EntryFilter::RegularFiles && kind != EntryKind::RegularFile) continue;
        entries.push_back(FolderEntry{std::string(name), joinFolderAndName(folder, name), kind});
    }
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return naturalLess(a.name, b.name); });
    return entries;
}

}  // namespace umbravue::browse
