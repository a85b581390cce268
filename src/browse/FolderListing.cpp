#include "browse/FolderListing.h"

#include "base/Folders.h"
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
EntryKind kindOf(int folderFd, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::RegularFile;
    case DT_DIR:
        return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::Other;
    }
    struct stat info {};
    if (::fstatat(folderFd, entry.d_name, &info, 0) != 0) return EntryKind::Other;
    if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
    if (S_ISDIR(info.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

// Eight key bytes from `at` as one number that orders like the bytes; missing bytes are zero,
// which sorts a shorter key first as the byte order does.
std::uint64_t bigEndianHead(std::string_view key, std::size_t at)
{
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i)
        head = (head << 8) | (at + i < key.size() ? static_cast<unsigned char>(key[at + i]) : 0u);
    return head;
}

// A folder's size in bytes bounds how many entries it can hold on the common file systems,
// so room is made once instead of the buffers being copied as they grow. Untouched room
// costs no memory.
std::size_t expectedEntries(int folderFd)
{
    struct stat info {};
    if (::fstat(folderFd, &info) != 0 || info.st_size <= 0) return 0;
    return std::min<std::size_t>(static_cast<std::size_t>(info.st_size) / 16, 1u << 20);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::string_view SortedFolderNames::name(std::size_t i) const
{
    return std::string_view(names_).substr(order_[i].nameAt, order_[i].nameLength);
}

SortedFolderNames readFolderNames(const std::filesystem::path& folder,
                                  const std::function<bool(std::string_view, EntryKind)>& take,
                                  std::error_code* error)
{
    SortedFolderNames result;
    if (error) error->clear();
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        if (error) *error = std::error_code(errno, std::generic_category());
        return result;
    }
    const int folderFd = ::dirfd(dir.get());
    const std::size_t expected = expectedEntries(folderFd);
    result.order_.reserve(expected);
    result.names_.reserve(expected * 16);
    std::string key;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            if (errno != 0) {  // a listing cut short counts as no listing
                if (error) *error = std::error_code(errno, std::generic_category());
                return SortedFolderNames{};
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        const EntryKind kind = kindOf(folderFd, *entry);
        if (!take(name, kind)) continue;
        key.clear();
        appendNaturalSortKey(key, name);
        result.order_.push_back({bigEndianHead(key, 0), bigEndianHead(key, 8),
                                 static_cast<std::uint32_t>(result.names_.size()),
                                 static_cast<std::uint16_t>(name.size()), kind});
        result.names_.append(name);
    }
    // Most comparisons end on the key heads; equal heads fall back to the full comparison.
    const std::string_view names = result.names_;
    std::sort(result.order_.begin(), result.order_.end(),
              [names](const SortedFolderNames::Entry& a, const SortedFolderNames::Entry& b) {
                  if (a.head0 != b.head0) return a.head0 < b.head0;
                  if (a.head1 != b.head1) return a.head1 < b.head1;
                  return naturalLess(names.substr(a.nameAt, a.nameLength),
                                     names.substr(b.nameAt, b.nameLength));
              });
    return result;
}

std::vector<FolderEntry>
listFolderEntries(const std::filesystem::path& folder,
                  const std::function<bool(std::string_view, EntryKind)>& take,
                  std::error_code* error)
{
    const SortedFolderNames names = readFolderNames(folder, take, error);
    std::vector<FolderEntry> entries;
    entries.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.push_back(FolderEntry{std::string(names.name(i)),
                                      base::joinPath(folder, names.name(i)), names.kind(i)});
    return entries;
}

std::vector<FolderEntry> listFolderEntries(const std::filesystem::path& folder, EntryFilter filter,
                                           std::error_code* error)
{
    return listFolderEntries(
        folder,
        [filter](std::string_view, EntryKind kind) {
            return filter == EntryFilter::AllEntries || kind == EntryKind::RegularFile;
        },
        error);
}

std::vector<std::filesystem::path> listFolderEntryNames(const std::filesystem::path& folder,
                                                        std::error_code* error)
{
    std::vector<std::filesystem::path> names;
    for (FolderEntry& entry : listFolderEntries(folder, EntryFilter::AllEntries, error))
        names.emplace_back(std::move(entry.name));
    return names;
}

}  // namespace umbravue::browse
