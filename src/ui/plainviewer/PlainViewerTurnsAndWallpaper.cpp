// The plain viewer's quarter turns of the current photo (G, F and their menu items) and the
// desktop wallpaper ("Обои", F2 and its menu item).
#include "ui/plainviewer/PlainViewer.h"

#include "browse/VideoRecognition.h"
#include "imaging/FilePaths.h"
#include "tools/ToolMessages.h"
#include "ui/desktop/DesktopWallpaper.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/PanelButton.h"

#include <QAction>

namespace umbravue::ui {

void PlainViewer::connectPhotoTurns()
{
    connectCommand(rotateRightAction_, &QAction::triggered, this, &PlainViewer::rotateRight);
    connectCommand(rotateLeftAction_, &QAction::triggered, this, &PlainViewer::rotateLeft);
    connectCommand(wallpaperButton_, &PanelButton::clicked, this, &PlainViewer::setAsWallpaper);
    connectCommand(wallpaperAction_, &QAction::triggered, this, &PlainViewer::setAsWallpaper);
}

void PlainViewer::rotateRight()
{
    rotateCurrentPhoto(imaging::RotateDirection::Right);
}

void PlainViewer::rotateLeft()
{
    rotateCurrentPhoto(imaging::RotateDirection::Left);
}

void PlainViewer::rotateCurrentPhoto(imaging::RotateDirection direction)
{
    stopForCommand();
    const std::filesystem::path& path = photoList().currentPath();
    if (refusedAsVideo(path)) return;
    const imaging::RotationPlan plan = imaging::rotationPlan(fromFsPath(path));
    if (!plan.mimeType) {
        if (plan.refusal) prompts().showMessage(this, *plan.refusal);
        return;
    }
    // The held photo is let go before its file is replaced. A photo that cannot be turned
    // (missing, undecodable, unwritable) stays as it was and is shown as it is.
    releasePhoto();
    imaging::rotatePhotoFile(fromFsPath(path), direction, *plan.mimeType);
    reloadNeeded_ = true;
    showCurrentPhoto();
}

bool PlainViewer::refusedAsVideo(const std::filesystem::path& path)
{
    if (!browse::isVideoFile(path)) return false;
    prompts().showMessage(this, QString::fromUtf8(tools::VideoNotProcessedMessage));
    return true;
}

void PlainViewer::setAsWallpaper()
{
    // F2 and the menu item act only while the button does.
    if (!wallpaperButton_->isEnabled()) return;
    if (refusedAsVideo(photoList().currentPath())) return;
    const WallpaperOutcome outcome = setDesktopWallpaper(
        fromFsPath(photoList().currentPath()), desktop_ ? *desktop_ : systemDesktopCalls());
    const QString message = wallpaperMessage(outcome);
    if (!message.isEmpty()) prompts().showMessage(this, message);
}

}  // namespace umbravue::ui
