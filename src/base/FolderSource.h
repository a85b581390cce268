#pragma once
// What whole-folder encryption asks of its caller: the folder's entries and which of them
// are photos. The browse module supplies the real ones (photoFolderSource); a test its own.
#include <filesystem>
#include <functional>
#include <vector>

namespace umbravue::base {

// The entries of a folder, one level, hidden ones included, "." and ".." left out, in the
// order the program lists folders (natural name order); names only, without the folder.
using FolderListing =
    std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>;
// Whether a file name has one of the photo extensions a whole folder is encrypted for.
using EncryptablePredicate = std::function<bool(const std::filesystem::path&)>;

struct FolderSource {
    FolderListing list;
    EncryptablePredicate isEncryptable;
};

}  // namespace umbravue::base
