#pragma once
// Filling a viewer's photo list from the folder of the photo the user opened, and finding
// that photo in it; the same view of a folder for whole-folder encryption.
#include "base/FolderSource.h"
#include "browse/PhotoList.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace umbravue::browse {

enum class ViewerKind {
    Main,   // lists every entry named *.zelt, folders so named included
    Plain,  // lists the regular files whose extension is one of EncryptableExtensions or
            // VideoExtensions
};

// Whether an entry of the given name and kind belongs in the viewer's list.
bool takesEntry(ViewerKind viewer, std::string_view name, bool isRegularFile);

// Replaces the list with the folder's photos in natural name order, position 0. A folder that
// cannot be listed gives an empty list. No photo file is opened.
void scanPhotoFolder(PhotoList& list, const std::filesystem::path& folder, ViewerKind viewer);

// Puts the list in the natural order of the names its photos show, `shownNames[i]` being
// that of the photo at index i (photos whose name on disk is not their own), photos that
// show the same name in the order of their paths. The current photo stays current.
void orderByShownNames(PhotoList& list, const std::vector<std::string>& shownNames);

// The index of the path that equals `chosen` byte for byte (letter case counts), or the
// list's count when there is none.
int findPhotoPosition(const PhotoList& list, const std::filesystem::path& chosen);

// Whole-folder encryption sees a folder as the plain viewer does: every entry in natural
// order, the same photo extensions, and videos. A folder that cannot be listed is no empty
// folder: its listing throws base::FileError with the folder and the system's reason.
base::FolderSource photoFolderSource();

// What whole-folder encryption takes: a photo by its extension, a video by its extension and
// its first bytes (a file named .mp4 that holds no video is left out).
bool isEncryptableFile(const std::filesystem::path& path);

}  // namespace umbravue::browse
