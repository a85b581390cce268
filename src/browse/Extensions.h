#pragma once
// File name extensions as the viewers and the file commands see them.
#include <array>
#include <string>
#include <string_view>

namespace umbravue::browse {

// The ordinary photo extensions: the plain viewer's list filter, its drop filter and the set
// that whole-folder encryption takes. Compared after ASCII capitals are made small.
inline constexpr std::array<std::string_view, 15> EncryptableExtensions{
    ".jpg", ".jpeg", ".bmp", ".png", ".gif", ".tif",  ".jpa", ".dib",
    ".rle", ".wmf",  ".emf", ".ico", ".jpe", ".tiff", ".jfif"};

// The extension of encrypted photo files.
inline constexpr std::string_view EncryptedExtension = ".zelt";

// The text from the last dot of the file name to its end, dot included; empty when the
// name has no dot. A name that is only an extension (".zelt") is its own extension.
std::string_view extensionOf(std::string_view fileName);

// Only A-Z become a-z; every other byte (UTF-8 included) stays as it is.
std::string asciiLower(std::string_view text);

bool isEncryptableExtension(std::string_view extension);
// A file name whose extension is one of EncryptableExtensions.
bool isEncryptableFileName(std::string_view fileName);
bool isEncryptedExtension(std::string_view extension);

}  // namespace umbravue::browse
