#include "base/FileError.h"

#include <cerrno>

namespace umbravue::base {

FileError::FileError(const std::filesystem::path& path, std::error_code code)
    : std::runtime_error(path.string() + ": " + code.message()), path_(path), code_(code)
{
}

FileError::FileError(const std::filesystem::path& path, const std::string& message)
    : std::runtime_error(path.string() + ": " + message), path_(path)
{
}

TargetExists::TargetExists(const std::filesystem::path& path)
    : FileError(path, std::make_error_code(std::errc::file_exists))
{
}

void throwLastError(const std::filesystem::path& path)
{
    throw FileError(path, std::error_code(errno, std::generic_category()));
}

}  // namespace umbravue::base
