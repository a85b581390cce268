#include "browse/PhotoFolderScan.h"

#include "base/FileError.h"
#include "base/FileNames.h"
#include "browse/Extensions.h"
#include "browse/FolderListing.h"
#include "browse/VideoRecognition.h"

namespace umbravue::browse {

bool takesEntry(ViewerKind viewer, std::string_view name, bool isRegularFile)
{
    const std::string_view extension = base::extensionOf(name);
    if (viewer == ViewerKind::Main) return isEncryptedExtension(extension);
    // Videos by name only: the list opens no file; showing one tells it by its bytes.
    return isRegularFile && (isEncryptableExtension(extension) || isVideoExtension(extension));
}

void scanPhotoFolder(PhotoList& list, const std::filesystem::path& folder, ViewerKind viewer)
{
    list.clear(folder.native());
    const auto take = [viewer](std::string_view name, EntryKind kind) {
        return takesEntry(viewer, name, kind == EntryKind::RegularFile);
    };
    const SortedFolderNames names = readFolderNames(folder, take);
    list.reserveNames(names.size(), names.nameBytes());
    for (std::size_t i = 0; i < names.size(); ++i) list.appendName(names.name(i));
}

int findPhotoPosition(const PhotoList& list, const std::filesystem::path& chosen)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.pathEquals(i, chosen.native())) return i;
    return list.count();
}

base::FolderSource photoFolderSource()
{
    auto list = [](const std::filesystem::path& folder) {
        std::error_code error;
        std::vector<std::filesystem::path> names = listFolderEntryNames(folder, &error);
        if (error) throw base::FileError(folder, error);
        return names;
    };
    return {list, isEncryptableFile};
}

bool isEncryptableFile(const std::filesystem::path& path)
{
    return isEncryptableFileName(path.filename().native()) || isVideoFile(path);
}

}  // namespace umbravue::browse
