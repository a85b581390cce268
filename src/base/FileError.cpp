/*
 * Builds the errors that pair a path with a reason, from the program's own faults or from errno.
 */
#include "base/FileError.h"

#include "base/FaultCategory.h"

#include <cerrno>

namespace umbravue::base {

const std::error_category& fileFaultCategory()
{
    // The order follows FileFault: ChangedWhileRead is 2 and takes the second text. One static
    // object serves all codes, since error categories compare by address.
    static const FaultCategory Category(
        "umbravue.file",
        {"not a regular file", "the file changed while it was read", "the file is already closed"});
    return Category;
}

std::error_code make_error_code(FileFault fault)  // NOLINT(readability-identifier-naming)
{
    return {static_cast<int>(fault), fileFaultCategory()};
}

FileError::FileError(const std::filesystem::path& path, std::error_code code)
    : std::runtime_error(path.string() + ": " + code.message()), path_(path), code_(code)
{
}

TargetExists::TargetExists(const std::filesystem::path& path)
    : FileError(path, std::make_error_code(std::errc::file_exists))
{
}

void throwLastError(const std::filesystem::path& path)
{
    // Call this straight after the failed call, before anything else can change errno.
    throw FileError(path, std::error_code(errno, std::generic_category()));
}

}  // namespace umbravue::base
