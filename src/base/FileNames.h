#pragma once
// The file name rules every module shares: where a name's extension begins, how extensions
// are compared, and the extension of encrypted photo files.
#include <filesystem>
#include <string>
#include <string_view>

namespace umbravue::base {

// The extension of encrypted photo files.
inline constexpr std::string_view EncryptedExtension = ".zelt";

// The text from the last dot of the file name to its end, dot included; empty when the
// name has no dot. A name that is only an extension (".zelt") is its own extension.
std::string_view extensionOf(std::string_view fileName);

// The extension of the path's file name, by the same rule (a dot in a folder name is none).
std::string extensionOfPath(const std::filesystem::path& path);

// Only A-Z become a-z; every other byte (UTF-8 included) stays as it is. Extensions are
// compared this way, so a Cyrillic letter never passes for a Latin one.
std::string asciiLower(std::string_view text);

}  // namespace umbravue::base
