#pragma once
// File name extensions as the viewers and the file commands see them; where an extension
// begins and how it is compared is base/FileNames.h.
#include <array>
#include <string_view>

namespace umbravue::browse {

// The ordinary photo extensions: the plain viewer's list filter, its drop filter and the set
// that whole-folder encryption takes. Compared after ASCII capitals are made small. The first
// fifteen are the classic formats; then what phones, cameras and the web write today: HEIF
// and AVIF, WebP, JPEG XL and camera RAW.
inline constexpr std::array<std::string_view, 28> EncryptableExtensions{
    ".jpg", ".jpeg", ".bmp", ".png",  ".gif",  ".tif",  ".jpa",  ".dib",  ".rle",  ".wmf",
    ".emf", ".ico",  ".jpe", ".tiff", ".jfif", ".heic", ".heif", ".avif", ".webp", ".jxl",
    ".dng", ".cr2",  ".cr3", ".nef",  ".arw",  ".orf",  ".rw2",  ".raf"};

bool isEncryptableExtension(std::string_view extension);
// A file name whose extension is one of EncryptableExtensions.
bool isEncryptableFileName(std::string_view fileName);
bool isEncryptedExtension(std::string_view extension);

}  // namespace umbravue::browse
