#pragma once
// The error every module raises when the file system refuses something. Its text is the
// system's own message, so the window that shows it tells the user what really went wrong.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace umbravue::base {

class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, std::error_code code);
    FileError(const std::filesystem::path& path, const std::string& message);

    const std::filesystem::path& path() const { return path_; }
    std::error_code code() const { return code_; }

private:
    std::filesystem::path path_;
    std::error_code code_;
};

// Raised when a command that must not replace a file finds its target taken.
class TargetExists : public FileError {
public:
    explicit TargetExists(const std::filesystem::path& path);
};

// Throws FileError for the current errno.
[[noreturn]] void throwLastError(const std::filesystem::path& path);

}  // namespace umbravue::base
