#pragma once
// Asking the user where a command writes: a save dialog of a window, then the target rules
// of fileops (forced extension, fixed sub-folder, an existing target refused with its
// message). Shared by the file commands of both viewers and the main window's export.
#include "fileops/TargetRules.h"

#include <QString>
#include <filesystem>
#include <optional>

class QWidget;

namespace umbravue::ui {

// What a save dialog's name stands for.
enum class ChosenName {
    File,       // a file to write; a folder named is entered
    NewFolder,  // a folder to make; a folder that exists is given back for the command to refuse
};

// One save dialog object of a window. A command may give it a new starting folder; a
// command that does not finds it starting where the last one left it, and the first time
// in the folder of the photo being saved.
class WindowSaveDialog {
public:
    // The path the user confirmed, or nothing when the dialog was cancelled.
    std::optional<QString> ask(QWidget* owner, const QString& proposedName,
                               const std::optional<QString>& newStartFolder,
                               const std::filesystem::path& photo = {},
                               ChosenName chosen = ChosenName::File);
    const QString& startFolder() const { return startFolder_; }

private:
    QString startFolder_;  // empty: wherever the dialog starts by itself
};

struct TargetQuestion {
    fileops::TargetRow row;
    QString proposedName;                // as the dialog shows it
    std::optional<QString> startFolder;  // nothing: the dialog keeps its last one
    std::string requiredExtension;
    std::filesystem::path proposalPath;  // the full path proposed (preview rows compare it)
    bool takeFocusBack = false;          // the window takes the keyboard back after the dialog
};

// The resolved target, or nothing: the dialog was cancelled (no message), or the target is
// taken (its message was shown). Throws base::FileError when the sub-folder cannot be made.
std::optional<fileops::ResolvedTarget> askForTarget(QWidget* owner, WindowSaveDialog& dialog,
                                                    const TargetQuestion& question);

}  // namespace umbravue::ui
