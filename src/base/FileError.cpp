#include "base/FileError.h"

#include <cerrno>

namespace umbravue::base {

namespace {

class FileFaultCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "umbravue.file"; }
    std::string message(int value) const override
    {
        switch (static_cast<FileFault>(value)) {
        case FileFault::NotRegularFile:
            return "not a regular file";
        case FileFault::ChangedWhileRead:
            return "the file changed while it was read";
        case FileFault::AlreadyClosed:
            return "the file is already closed";
        }
        return "unknown file fault";
    }
};

}  // namespace

const std::error_category& fileFaultCategory()
{
    static const FileFaultCategory Category;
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
    throw FileError(path, std::error_code(errno, std::generic_category()));
}

}  // namespace umbravue::base
