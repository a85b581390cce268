/*
 * Asks for a save path and resolves it to a target that does not exist yet; the start folder kept
 * in the WindowSaveDialog carries over from one question to the next.
 */
#include "ui/services/SaveTarget.h"

#include "imaging/FilePaths.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/Prompts.h"

#include <QFileInfo>
#include <QWidget>

namespace umbravue::ui {

std::optional<QString> WindowSaveDialog::ask(QWidget* owner, const QString& proposedName,
                                             const std::optional<QString>& newStartFolder,
                                             const std::filesystem::path& photo, ChosenName chosen)
{
    // A given folder replaces the kept one, while the photo's folder only fills an empty one:
    // after a first photo in /a, a later one in /b still starts in /a.
    if (newStartFolder)
        startFolder_ = *newStartFolder;
    else if (startFolder_.isEmpty() && photo.has_parent_path())
        startFolder_ = fromFsPath(photo.parent_path());
    SaveFileRequest request;
    request.folder = startFolder_;
    request.proposedName = proposedName;
    request.newFolder = chosen == ChosenName::NewFolder;
    return prompts().saveFile(owner, request);
}

std::optional<fileops::ResolvedTarget> askForTarget(QWidget* owner, WindowSaveDialog& dialog,
                                                    const TargetQuestion& question)
{
    const std::optional<QString> answer =
        dialog.ask(owner, question.proposedName, question.startFolder, question.proposalPath);
    if (question.takeFocusBack && owner) owner->activateWindow();
    if (!answer || answer->isEmpty()) return std::nullopt;

    fileops::ResolvedTarget resolved =
        fileops::resolveTarget(question.row, toFsPath(QFileInfo(*answer).absoluteFilePath()),
                               question.requiredExtension, question.proposalPath);
    // The save dialog does not ask about an existing file, so the refusal comes here, on the
    // resolved target.
    if (resolved.exists) {
        showOutcome(owner, fileops::Outcome::TargetExists);
        return std::nullopt;
    }
    return resolved;
}

}  // namespace umbravue::ui
