#pragma once
// Folder paths the commands build: a name joined to a folder (the root "/" included, without
// a doubled separator) and the fixed output sub-folders, made one level deep when missing.
#include <filesystem>
#include <string_view>
#include <vector>

namespace umbravue::base {

// `folder` and `name` joined by exactly one separator: a folder that already ends in one
// (the root "/") gets none added.
std::filesystem::path joinPath(const std::filesystem::path& folder, std::string_view name);

// The folder's sub-folder `name`, created when missing; anything else of that name that is
// not a folder is an error.
std::filesystem::path ensureSubFolder(const std::filesystem::path& folder, std::string_view name);

// The folder a command writes its output into. The folders it made for the purpose go again,
// deepest first, when it ends and has left nothing in them: a command that could not write
// its first file (a full disk, a file too large) leaves no empty folder behind. A folder
// that was there before is never removed, nor one that holds anything.
class OutputFolder {
public:
    OutputFolder() = default;
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // The sub-folder `name` of `folder`, made when missing (the rules of ensureSubFolder).
    static OutputFolder sub(const std::filesystem::path& folder, std::string_view name);
    // `folder`, made with its missing parents.
    static OutputFolder withParents(const std::filesystem::path& folder);
    // A folder the command has just made itself, refusing one that existed.
    static OutputFolder madeByCommand(const std::filesystem::path& folder);

    const std::filesystem::path& path() const { return path_; }

private:
    void removeEmptyMade() noexcept;

    std::filesystem::path path_;
    std::vector<std::filesystem::path> made_;  // outermost first
};

}  // namespace umbravue::base
