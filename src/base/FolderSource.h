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
// Whether a file of the folder (its path: folder and name) is one a whole folder is
// encrypted for: a photo by its extension, a video by its extension and its bytes.
using EncryptablePredicate = std::function<bool(const std::filesystem::path&)>;

struct FolderSource {
    FolderListing list;
    EncryptablePredicate isEncryptable;
};

}  // namespace umbravue::base
