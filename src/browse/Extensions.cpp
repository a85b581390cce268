#include "browse/Extensions.h"

#include <algorithm>

namespace umbravue::browse {

std::string_view extensionOf(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : fileName.substr(dot);
}

std::string asciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool isEncryptableExtension(std::string_view extension)
{
    const std::string lower = asciiLower(extension);
    return std::find(EncryptableExtensions.begin(), EncryptableExtensions.end(), lower) !=
           EncryptableExtensions.end();
}

bool isEncryptableFileName(std::string_view fileName)
{
    return isEncryptableExtension(extensionOf(fileName));
}

bool isEncryptedExtension(std::string_view extension)
{
    return asciiLower(extension) == EncryptedExtension;
}

}  // namespace umbravue::browse
