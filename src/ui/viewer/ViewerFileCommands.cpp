/*
 * Each command stops the slideshow, checks that the current photo's file exists and lets go of the
 * photo before it asks the user anything. Copy and move share one save dialog and then hand the
 * resolved target to the file operation, whose outcome is shown. An empty optional from
 * currentPhoto or from the dialog ends the command before any file operation.
 */
#include "ui/viewer/ViewerFileCommands.h"

#include "fileops/FileCommands.h"
#include "imaging/FilePaths.h"
#include "ui/dialogs/DeleteConfirmation.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/viewer/ViewerWindow.h"

namespace umbravue::ui {

// Only a reference to the viewer is kept, so this object must not outlive it.
ViewerFileCommands::ViewerFileCommands(ViewerWindow& viewer, Traits traits)
    : viewer_(viewer), traits_(std::move(traits))
{
}

std::optional<std::filesystem::path> ViewerFileCommands::currentPhoto()
{
    // The timer is stopped before the path is read, so the slideshow does not step on while a
    // dialog is open. The caller gets its own copy of the path and keeps to that photo.
    viewer_.stopForCommand();
    std::filesystem::path photo = viewer_.photoList().currentPath();
    if (!fileops::photoFileExists(photo)) {
        showOutcome(&viewer_, fileops::Outcome::NoFile);
        return std::nullopt;
    }
    return photo;
}

void ViewerFileCommands::release()
{
    // The decoded photo keeps its file open; the next display reads the file again.
    if (traits_.releasePhoto) traits_.releasePhoto();
}

void ViewerFileCommands::copy()
{
    const std::optional<std::filesystem::path> photo = currentPhoto();
    if (!photo) return;
    // The release comes before the dialog, so a cancelled copy has let go of the photo too.
    release();

    constexpr fileops::TargetRow Row = fileops::TargetRow::CopyPlain;
    const std::optional<fileops::ResolvedTarget> target =
        askForTarget(&viewer_, saveDialog_,
                     {.row = Row,
                      .proposedName = fromFsPath(fileops::proposedName(Row, *photo)),
                      .startFolder = fromFsPath(lastCopyFolder_.startFolder(*photo)),
                      .requiredExtension = fileops::extensionOfPath(*photo),
                      .proposalPath = *photo,
                      .takeFocusBack = traits_.takesFocusBack});
    if (!target) return;
    // The folder is remembered before the copy is tried: a failed copy still sets it, a cancelled
    // dialog does not.
    lastCopyFolder_.remember(target->chosenFolder);
    showOutcome(&viewer_, fileops::copyPhoto(*photo, target->target));
}

void ViewerFileCommands::move()
{
    const std::optional<std::filesystem::path> photo = currentPhoto();
    if (!photo) return;
    release();

    const fileops::TargetRow row = traits_.moveRow;
    // The main window's dialog starts in the photo's folder; the plain viewer's is the copy
    // command's dialog and starts where that one last started.
    std::optional<QString> startFolder;
    if (row == fileops::TargetRow::MoveMain) startFolder = fromFsPath(photo->parent_path());
    const std::optional<fileops::ResolvedTarget> target =
        askForTarget(&viewer_, saveDialog_,
                     {.row = row,
                      .proposedName = fromFsPath(fileops::proposedName(row, *photo)),
                      .startFolder = startFolder,
                      .requiredExtension = fileops::extensionOfPath(*photo),
                      .proposalPath = *photo,
                      .takeFocusBack = traits_.takesFocusBack});
    if (!target) return;
    // lastCopyFolder_ is left alone here, so a move does not change where the next copy starts.
    showOutcome(&viewer_, fileops::movePhoto(*photo, target->target));
}

void ViewerFileCommands::remove()
{
    const std::optional<std::filesystem::path> photo = currentPhoto();
    if (!photo) return;
    // The photo is let go even if the user then declines, because the deletion lies behind the
    // confirmation and some systems refuse to delete a file that is held open.
    release();
    // Nothing happens while a confirmation is already open.
    DeleteConfirmation::ask(&viewer_, fromFsPath(*photo));
}

}  // namespace umbravue::ui
