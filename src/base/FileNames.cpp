/*
 * Cuts extensions at the last dot and lowers ASCII letters, without touching the disk.
 */
#include "base/FileNames.h"

namespace umbravue::base {

std::string_view extensionOf(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    // "a.tar.gz" gives ".gz", a view into the caller's text.
    return dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot);
}

std::string extensionOfPath(const std::filesystem::path& path)
{
    // Copied, because filename() returns a temporary.
    return std::string(extensionOf(path.filename().native()));
}

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace umbravue::base
