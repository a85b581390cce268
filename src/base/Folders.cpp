#include "base/Folders.h"

#include "base/FileError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace umbravue::base {

std::filesystem::path joinPath(const std::filesystem::path& folder, std::string_view name)
{
    std::string joined = folder.native();
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

std::filesystem::path ensureSubFolder(const std::filesystem::path& folder, std::string_view name)
{
    const std::filesystem::path sub = joinPath(folder, name);
    // Creating first and asking afterwards leaves no gap in which another program could make the
    // folder and cause a failure.
    if (::mkdir(sub.c_str(), 0777) == 0) return sub;
    if (errno != EEXIST) throwLastError(sub);
    struct stat info {};
    // stat follows symbolic links, so a link to a folder is accepted.
    if (::stat(sub.c_str(), &info) != 0) throwLastError(sub);
    if (!S_ISDIR(info.st_mode))
        throw FileError(sub, std::make_error_code(std::errc::not_a_directory));
    return sub;
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : path_(std::move(other.path_)), made_(std::exchange(other.made_, {}))
{
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept
{
    if (this != &other) {
        removeEmptyMade();
        path_ = std::move(other.path_);
        made_ = std::exchange(other.made_, {});
    }
    return *this;
}

OutputFolder::~OutputFolder()
{
    removeEmptyMade();
}

OutputFolder OutputFolder::sub(const std::filesystem::path& folder, std::string_view name)
{
    OutputFolder out;
    out.path_ = joinPath(folder, name);
    if (::mkdir(out.path_.c_str(), 0777) == 0) {
        out.made_.push_back(out.path_);
        return out;
    }
    ensureSubFolder(folder, name);  // there already: a folder, or the error it is not
    return out;
}

OutputFolder OutputFolder::withParents(const std::filesystem::path& folder)
{
    OutputFolder out;
    out.path_ = folder;
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (std::filesystem::path level = folder;
         !level.empty() && !std::filesystem::exists(level, error) && !error;
         level = level.parent_path()) {
        missing.push_back(level);
        if (level == level.parent_path()) break;
    }
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        // Made meanwhile by someone else: theirs, not removed.
        if (::mkdir(level->c_str(), 0777) == 0)
            out.made_.push_back(*level);
        else if (errno != EEXIST)
            throwLastError(*level);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) throwLastError(folder);
    if (!S_ISDIR(info.st_mode))
        throw FileError(folder, std::make_error_code(std::errc::not_a_directory));
    return out;
}

OutputFolder OutputFolder::madeByCommand(const std::filesystem::path& folder)
{
    OutputFolder out;
    out.path_ = folder;
    out.made_.push_back(folder);
    return out;
}

void OutputFolder::removeEmptyMade() noexcept
{
    // rmdir removes only an empty folder: what anyone put in there keeps it.
    for (auto level = made_.rbegin(); level != made_.rend(); ++level)
        if (::rmdir(level->c_str()) != 0) break;
    made_.clear();
}

}  // namespace umbravue::base
