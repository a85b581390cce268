/*
 * Sorts photo names into encryptable and encrypted by extension alone, whatever the file holds.
 */
#include "browse/Extensions.h"

#include "base/FileNames.h"

#include <algorithm>

namespace umbravue::browse {

bool isEncryptableExtension(std::string_view extension)
{
    // The table holds small letters with the leading dot, so "jpg" without its dot is not found.
    const std::string lower = base::asciiLower(extension);
    return std::find(EncryptableExtensions.begin(), EncryptableExtensions.end(), lower) !=
           EncryptableExtensions.end();
}

bool isEncryptableFileName(std::string_view fileName)
{
    return isEncryptableExtension(base::extensionOf(fileName));
}

bool isEncryptedExtension(std::string_view extension)
{
    return base::asciiLower(extension) == base::EncryptedExtension;
}

}  // namespace umbravue::browse
