/*
 * Works out where a command's output lands, from the name the save dialog proposes to the path it
 * finally writes. The answer goes through resolveTarget, which settles the extension, then the
 * sub-folder, and looks for an existing entry last, because each step changes the path the next
 * one sees. Apart from making that sub-folder, the code here only computes and inspects paths.
 */
#include "fileops/TargetRules.h"

#include "base/FileError.h"

#include <cerrno>
#include <sys/stat.h>

namespace umbravue::fileops {

std::optional<std::string_view> subFolderOf(TargetRow row)
{
    switch (row) {
    case TargetRow::CopyPlain:
        return CopiedPhotoFolder;
    case TargetRow::ExportOne:
    case TargetRow::ExportAll:
        return cipher::DecryptedFolderName;
    case TargetRow::CopyFromEncryptedPreview:
    case TargetRow::CopyFromPlainPreview:
        return CopiedFilesFolder;
    case TargetRow::MoveMain:
    case TargetRow::MovePlain:
        break;
    }
    return std::nullopt;
}

namespace {
bool subFolderOnlyForProposal(TargetRow row)
{
    return row == TargetRow::CopyFromEncryptedPreview || row == TargetRow::CopyFromPlainPreview;
}
}  // namespace

std::filesystem::path forceExtension(const std::filesystem::path& answer, std::string_view required)
{
    if (extensionOfPath(answer) == required) return answer;
    // Appended, not replaced, so a dot inside the name survives: trip.v2 becomes trip.v2.jpg, not
    // trip.jpg.
    return std::filesystem::path(answer.native() + std::string(required));
}

bool entryExists(const std::filesystem::path& path)
{
    struct stat info {};
    // lstat does not follow links, so a link whose target is gone still counts as taken.
    return ::lstat(path.c_str(), &info) == 0;
}

ResolvedTarget resolveTarget(TargetRow row, const std::filesystem::path& answer,
                             std::string_view requiredExtension,
                             const std::filesystem::path& proposal)
{
    ResolvedTarget resolved;
    const std::filesystem::path forced = forceExtension(answer, requiredExtension);
    // Taken before the sub-folder is added; otherwise a dialog started from the remembered folder
    // would nest one sub-folder in another.
    resolved.chosenFolder = forced.parent_path();
    resolved.target = forced;
    const auto sub = subFolderOf(row);
    // The preview rows compare whole paths as text, after the extension is forced: changing either
    // folder or name drops the sub-folder.
    const bool useSub =
        sub && (!subFolderOnlyForProposal(row) || forced.native() == proposal.native());
    if (useSub) {
        resolved.subFolder = base::OutputFolder::sub(resolved.chosenFolder, *sub);
        resolved.target = joinPath(resolved.subFolder.path(), forced.filename().native());
    }
    resolved.exists = entryExists(resolved.target);
    return resolved;
}

std::filesystem::path proposedName(TargetRow row, const std::filesystem::path& photo,
                                   const std::filesystem::path& plainName)
{
    switch (row) {
    case TargetRow::MoveMain:
    case TargetRow::CopyFromPlainPreview:
        return photo;
    case TargetRow::CopyPlain:
    case TargetRow::MovePlain:
        return photo.filename();
    case TargetRow::ExportOne:
    case TargetRow::ExportAll:
        return plainName.filename();
    case TargetRow::CopyFromEncryptedPreview:
        return plainName;
    }
    return photo;
}

std::filesystem::path plainNameOf(const std::filesystem::path& encrypted,
                                  std::string_view recordedExtension)
{
    const std::string& full = encrypted.native();
    const std::size_t nameStart = full.rfind('/') == std::string::npos ? 0 : full.rfind('/') + 1;
    const std::size_t dot = full.rfind('.');
    // A dot before the name belongs to a folder: in /my.photos/IMG_7 the dot is at 3 and the name
    // starts at 11, so nothing is cut.
    const std::size_t stemEnd = (dot == std::string::npos || dot < nameStart) ? full.size() : dot;
    return full.substr(0, stemEnd) + std::string(recordedExtension);
}

std::filesystem::path RememberedFolder::startFolder(const std::filesystem::path& photo) const
{
    std::error_code ignored;
    // The error_code overload keeps a failed lookup from throwing; the photo's folder is used
    // instead.
    if (!folder_.empty() && std::filesystem::is_directory(folder_, ignored)) return folder_;
    return photo.parent_path();
}

}  // namespace umbravue::fileops
