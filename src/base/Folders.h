#pragma once
// Folder paths the commands build: a name joined to a folder (the root "/" included, without
// a doubled separator) and the fixed output sub-folders, made one level deep when missing.
#include <filesystem>
#include <string_view>

namespace umbravue::base {

// `folder` and `name` joined by exactly one separator: a folder that already ends in one
// (the root "/") gets none added.
std::filesystem::path joinPath(const std::filesystem::path& folder, std::string_view name);

// The folder's sub-folder `name`, created when missing; anything else of that name that is
// not a folder is an error.
std::filesystem::path ensureSubFolder(const std::filesystem::path& folder, std::string_view name);

}  // namespace umbravue::base
