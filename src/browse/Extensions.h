#pragma once
// File name extensions as the viewers and the file commands see them; where an extension
// begins and how it is compared is base/FileNames.h.
#include <array>
#include <string_view>

namespace umbravue::browse {

// The ordinary photo extensions: the plain viewer's list filter, its drop filter and the set
// that whole-folder encryption takes. Compared after ASCII capitals are made small.
inline constexpr std::array<std::string_view, 15> EncryptableExtensions{
    ".jpg", ".jpeg", ".bmp", ".png", ".gif", ".tif",  ".jpa", ".dib",
    ".rle", ".wmf",  ".emf", ".ico", ".jpe", ".tiff", ".jfif"};

bool isEncryptableExtension(std::string_view extension);
// A file name whose extension is one of EncryptableExtensions.
bool isEncryptableFileName(std::string_view fileName);
bool isEncryptedExtension(std::string_view extension);

}  // namespace umbravue::browse
