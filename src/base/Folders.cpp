/*
 * Joins names to folders and makes a missing sub-folder, whose parent must already exist.
 */
#include "base/Folders.h"

#include "base/FileError.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>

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

}  // namespace umbravue::base
