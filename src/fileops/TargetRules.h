#pragma once
// Where a command that writes to a place chosen in a save dialog puts its file. Every such
// command names its row; the rules for the extension, the fixed sub-folder and an existing
// target are the same for all of them.
#include "base/FileNames.h"
#include "base/Folders.h"
#include "cipher/PhotoFolders.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace umbravue::fileops {

enum class TargetRow {
    MoveMain,   // main window, move: the photo's own extension (".zelt"), no sub-folder
    CopyPlain,  // plain viewer, copy: always the copied-photo sub-folder
    MovePlain,  // plain viewer, move: no sub-folder
    ExportOne,  // decrypted copy of one photo: always the decrypted-photo sub-folder
    ExportAll,  // decrypted copy of all photos: the same sub-folder
    CopyFromEncryptedPreview,  // copied-files sub-folder only when the answer is the proposal
    CopyFromPlainPreview,      // the same
};

// The decrypted-photo sub-folder is cipher::DecryptedFolderName, shared with the companion.
inline constexpr std::string_view CopiedPhotoFolder = "Скопированное фото";
inline constexpr std::string_view CopiedFilesFolder = "Скопированные файлы";

// The row's sub-folder name, if it has one.
std::optional<std::string_view> subFolderOf(TargetRow row);

// The extension of a path's file name, as every module takes it.
using base::extensionOfPath;

// The answer with `required` appended to the whole path unless its extension is exactly
// `required` (letter case counts): holiday → holiday.jpg, HOLIDAY.JPG → HOLIDAY.JPG.jpg.
std::filesystem::path forceExtension(const std::filesystem::path& answer,
                                     std::string_view required);

// Joining names to folders and making the fixed sub-folders are shared with batch encryption.
using base::ensureSubFolder;
using base::joinPath;

// Whether anything (file, folder, link) has this name.
bool entryExists(const std::filesystem::path& path);

struct ResolvedTarget {
    bool exists = false;           // refuse with TargetExistsMessage; nothing was remembered
    std::filesystem::path target;  // where the command writes
    std::filesystem::path
        chosenFolder;  // the folder of the answer: what LastCopyFolder/LastExportFolder keep
    // The row's sub-folder: when the command made it and writes nothing there, it goes again
    // once this target is dropped. Kept until the command has written.
    base::OutputFolder subFolder;
};

// Steps 2 to 4 of the rules for the path the save dialog returned. `proposal` is the full
// path the dialog proposed; only the preview rows compare against it. Creates the row's
// sub-folder when it is used (throws base::FileError when that fails); the target keeps it.
ResolvedTarget resolveTarget(TargetRow row, const std::filesystem::path& answer,
                             std::string_view requiredExtension,
                             const std::filesystem::path& proposal = {});

// The name the save dialog proposes. `photo` is the current photo's path; `plainName` the
// decrypted name of an encrypted photo (plainNameOf), used by the export and encrypted
// preview rows.
std::filesystem::path proposedName(TargetRow row, const std::filesystem::path& photo,
                                   const std::filesystem::path& plainName = {});

// An encrypted photo's path with its extension replaced by the recorded one:
// IMG_7.zelt recording ".jpg" → IMG_7.jpg.
std::filesystem::path plainNameOf(const std::filesystem::path& encrypted,
                                  std::string_view recordedExtension);

// A folder remembered for the next save dialog: LastCopyFolder lives as long as a plain
// viewer window (each new window starts without one), LastExportFolder for the whole run.
class RememberedFolder {
public:
    const std::filesystem::path& folder() const { return folder_; }
    void remember(std::filesystem::path folder) { folder_ = std::move(folder); }
    void forget() { folder_.clear(); }
    // The remembered folder when it is set and still exists, else the photo's own folder.
    std::filesystem::path startFolder(const std::filesystem::path& photo) const;

private:
    std::filesystem::path folder_;
};

struct LastCopyFolder : RememberedFolder {};
struct LastExportFolder : RememberedFolder {};

}  // namespace umbravue::fileops
