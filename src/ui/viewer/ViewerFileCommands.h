#pragma once
// Copy, move and delete of a viewer's current photo, one implementation for both windows:
// the stop action first, "Нет файла." for a missing photo, the save dialog with its
// proposal, the target rules, and the message of the outcome. The list, the position and
// the picture on screen stay as they were: a viewer that later comes back to a moved or
// deleted photo reports the missing file itself. A window tells only what differs: its
// move row, how it lets go of a photo it holds open, and whether it takes the keyboard back
// after a dialog.
#include "fileops/TargetRules.h"
#include "ui/services/SaveTarget.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace umbravue::ui {

class ViewerWindow;

class ViewerFileCommands {
public:
    struct Traits {
        fileops::TargetRow moveRow;          // MoveMain or MovePlain
        std::function<void()> releasePhoto;  // empty: the window keeps no photo file open
        bool takesFocusBack = false;
    };

    ViewerFileCommands(ViewerWindow& viewer, Traits traits);

    void copy();    // the plain viewer's "Копировать файл"
    void move();    // "Переместить файл"
    void remove();  // "Удалить файл", confirmed in DeleteConfirmation

    // The window's save dialog: copy gives it its starting folder, the plain viewer's move
    // keeps what it last had.
    const WindowSaveDialog& saveDialog() const { return saveDialog_; }
    const fileops::LastCopyFolder& lastCopyFolder() const { return lastCopyFolder_; }

private:
    // The stop action, then the current photo's path when its file exists ("Нет файла."
    // otherwise).
    std::optional<std::filesystem::path> currentPhoto();
    void release();

    ViewerWindow& viewer_;
    Traits traits_;
    WindowSaveDialog saveDialog_;
    // Lives as long as the window: each new plain viewer starts without one.
    fileops::LastCopyFolder lastCopyFolder_;
};

}  // namespace umbravue::ui
