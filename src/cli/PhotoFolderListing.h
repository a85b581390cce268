#pragma once
// The folder listing and photo test that whole-folder encryption needs: the entries of one
// folder in natural name order, and the fifteen photo extensions a folder is encrypted for.
#include <filesystem>
#include <vector>

namespace umbravue::cli {

// Case-insensitive, runs of digits compared by value (IMG_2 before IMG_10), ties broken by
// the exact bytes so the order is total.
bool naturalLess(const std::filesystem::path& a, const std::filesystem::path& b);

// Names of every entry of the folder, hidden ones included, in natural order. Throws
// base::FileError when the folder cannot be read.
std::vector<std::filesystem::path> listFolder(const std::filesystem::path& folder);

bool isEncryptable(const std::filesystem::path& name);

}  // namespace umbravue::cli
