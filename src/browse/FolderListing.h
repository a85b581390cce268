#pragma once
// One level of a folder, in natural name order (NaturalOrder.h). Used by the viewers' folder
// scan and by every command that works on all files of a folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace umbravue::browse {

enum class EntryKind : std::uint8_t {
    RegularFile,  // a file, or a link that leads to one
    Folder,       // a folder, or a link that leads to one
    Other,        // devices, pipes, sockets, dangling links
};

struct FolderEntry {
    std::string name;            // the entry's name as the file system holds it
    std::filesystem::path path;  // the folder and the name, as base::joinPath joins them
    EntryKind kind;
};

enum class EntryFilter {
    RegularFiles,  // only entries that are (or lead to) regular files
    AllEntries,    // hidden ones, folders and every other kind too
};

// Lists every entry of `folder` except "." and "..", hidden entries included. A folder that
// cannot be listed gives an empty list; `error`, when given, then says why.
std::vector<FolderEntry> listFolderEntries(const std::filesystem::path& folder,
                                           EntryFilter filter = EntryFilter::RegularFiles,
                                           std::error_code* error = nullptr);

// The names of every entry of `folder`, as listFolderEntries(AllEntries) lists them.
std::vector<std::filesystem::path> listFolderEntryNames(const std::filesystem::path& folder,
                                                        std::error_code* error = nullptr);

// Lists the entries of `folder` that `take` accepts, in natural name order; the rest costs
// nothing beyond reading its name. "." and ".." are never offered.
std::vector<FolderEntry>
listFolderEntries(const std::filesystem::path& folder,
                  const std::function<bool(std::string_view name, EntryKind kind)>& take,
                  std::error_code* error = nullptr);

// The names a listing took, in natural order, kept compactly: the folder scan of a viewer
// reads them without building an entry per name.
class SortedFolderNames {
public:
    std::size_t size() const { return order_.size(); }
    std::string_view name(std::size_t i) const;
    EntryKind kind(std::size_t i) const { return order_[i].kind; }
    // The bytes of all names together.
    std::size_t nameBytes() const { return names_.size(); }

private:
    friend SortedFolderNames
    readFolderNames(const std::filesystem::path&,
                    const std::function<bool(std::string_view, EntryKind)>&, std::error_code*);
    struct Entry {
        std::uint64_t head0, head1;  // the first 16 bytes of the natural sort key, as numbers
        std::uint32_t nameAt;
        std::uint16_t nameLength;
        EntryKind kind;
    };
    std::string names_;  // every taken name, one after another
    std::vector<Entry> order_;
};

// Reads the names of `folder` that `take` accepts and sorts them in natural order. A folder
// that cannot be listed gives no names; `error`, when given, then says why.
SortedFolderNames
readFolderNames(const std::filesystem::path& folder,
                const std::function<bool(std::string_view name, EntryKind kind)>& take,
                std::error_code* error = nullptr);

}  // namespace umbravue::browse
