#include "browse/PhotoFolderScan.h"

#include "base/FileError.h"
#include "base/FileNames.h"
#include "base/Wipe.h"
#include "browse/Extensions.h"
#include "browse/FolderListing.h"
#include "browse/NaturalOrder.h"
#include "browse/VideoRecognition.h"

#include <algorithm>
#include <stdexcept>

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
    // No error is asked for, so an unreadable folder simply leaves the list empty.
    const SortedFolderNames names = readFolderNames(folder, take);
    list.reserveNames(names.size(), names.nameBytes());
    for (std::size_t i = 0; i < names.size(); ++i) list.appendName(names.name(i));
}

void orderByShownNames(PhotoList& list, const std::vector<std::string>& shownNames)
{
    if (shownNames.size() != static_cast<std::size_t>(list.count()))
        throw std::invalid_argument("a shown name for each photo of the list");
    std::vector<std::string> paths;
    paths.reserve(shownNames.size());
    std::vector<std::size_t> order(shownNames.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
        paths.push_back(list.pathAt(static_cast<int>(i)));
    }
    // Sort keys once per name rather than once per comparison.
    std::vector<std::string> keys;
    keys.reserve(shownNames.size());
    for (const std::string& name : shownNames) keys.push_back(naturalSortKey(name));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        if (shownNames[a] != shownNames[b]) return shownNames[a] < shownNames[b];
        return paths[a] < paths[b];
    });
    const int current = list.position();
    const std::string folder = list.folder();
    list.clear(folder);
    int position = static_cast<int>(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        list.append(paths[order[i]]);
        if (static_cast<int>(order[i]) == current) position = static_cast<int>(i);
    }
    list.setPosition(position);
    // The keys spell out the names, which may be sealed inside the photos.
    for (std::string& key : keys) base::wipe(key.data(), key.size());
}

int findPhotoPosition(const PhotoList& list, const std::filesystem::path& chosen)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.pathEquals(i, chosen.native())) return i;
    // One past the last index means that no entry matched.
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
