#include "browse/PhotoFolderScan.h"

#include "browse/Extensions.h"
#include "browse/FolderListing.h"

namespace umbravue::browse {

bool takesEntry(ViewerKind viewer, std::string_view name, bool isRegularFile) {
    const std::string_view extension = extensionOf(name);
    if (viewer == ViewerKind::Main) return isEncryptedExtension(extension);
    return isRegularFile && isEncryptableExtension(extension);
}

void ScanPhotoFolder(PhotoList& list, const std::filesystem::path& folder, ViewerKind viewer) {
    list.clear();
    const EntryFilter filter = viewer == ViewerKind::Plain ? EntryFilter::RegularFiles : EntryFilter::AllEntries;
    for (FolderEntry& entry : listFolderEntries(folder, filter)) {
        if (takesEntry(viewer, entry.name, entry.kind == EntryKind::RegularFile))
            list.append(std::move(entry.path));
    }
}

int FindPhotoPosition(const PhotoList& list, const std::filesystem::path& chosen) {
    for (int i = 0; i < list.count(); ++i)
        if (list.pathAt(i).native() == chosen.native()) return i;
    return list.count();
}

}  // namespace umbravue::browse
