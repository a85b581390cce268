#pragma once
// The error every module raises when a file cannot be read or written: the path and the
// reason, as facts. The reason is the system's error code, or one of the program's own
// faults (FileFault here, cipher::CipherFault for the encrypted files). what() says it in
// English for the command-line companion; the text a window shows is made by
// fileops::errorText.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>

namespace umbravue::base {

// What the program itself finds wrong with a file, where the system reports nothing.
enum class FileFault {
    NotRegularFile = 1,  // a folder, device or pipe where a file was expected
    ChangedWhileRead,    // shorter or longer than it was when it was measured
    AlreadyClosed,       // written to after it was committed or dropped
};

const std::error_category& fileFaultCategory();

// Found by std::error_code's constructor through argument-dependent lookup.
std::error_code make_error_code(FileFault fault);  // NOLINT(readability-identifier-naming)

class FileError : public std::runtime_error {
public:
    FileError(const std::filesystem::path& path, std::error_code code);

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

template <> struct std::is_error_code_enum<umbravue::base::FileFault> : std::true_type {
};
