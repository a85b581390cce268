#pragma once
// One level of a folder, in natural name order (NaturalOrder.h). Used by the viewers' folder
// scan and by every command that works on all files of a folder.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace umbravue::browse {

enum class EntryKind {
    RegularFile,  // a file, or a link that leads to one
    Folder,       // a folder, or a link that leads to one
    Other,        // devices, pipes, sockets, dangling links
};

struct FolderEntry {
    std::string name;             // the entry's name as the file system holds it
    std::filesystem::path path;   // the folder and the name joined by exactly one separator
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

// `folder` and `name` joined by exactly one separator: a folder that already ends in one
// (the root "/") gets none added.
std::filesystem::path joinFolderAndName(const std::filesystem::path& folder, std::string_view name);

}  // namespace umbravue::browse
