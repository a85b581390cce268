/*
 * Decides by one look at the file system and then by the name alone; the file's contents are never
 * read.
 */
#include "browse/GivenFile.h"

#include "base/FileNames.h"
#include "browse/Extensions.h"
#include "browse/VideoRecognition.h"

#include <system_error>

namespace umbravue::browse {

GivenFileKind classifyGivenFile(const std::filesystem::path& path)
{
    std::error_code error;
    // Follows links; with `error` passed, a failed lookup gives false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) return GivenFileKind::NotOpenable;
    const std::string name = path.filename().string();
    if (isEncryptedExtension(base::extensionOf(name))) return GivenFileKind::EncryptedPhoto;
    if (isEncryptableFileName(name) || isVideoFileName(name)) return GivenFileKind::PlainPhoto;
    return GivenFileKind::NotOpenable;
}

}  // namespace umbravue::browse
