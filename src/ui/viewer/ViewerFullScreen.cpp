// The full-screen toggle of a viewer window: the photo on the whole screen in a borderless
// window that stays on top, the bar and labels hidden; the second toggle gives the window
// back its exact previous place, size and frame. Where the compositor places the windows
// (Wayland), the window asks it for full screen instead and gets back its size; its place is
// the compositor's.
#include "ui/viewer/ViewerWindow.h"

#include "ui/desktop/DisplayPlatform.h"
#include "ui/widgets/PhotoView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace umbravue::ui {

void ViewerWindow::toggleFullScreen()
{
    if (!readyForFullScreen()) return;
    if (fullScreen_)
        leaveFullScreen();
    else if (!isMaximized())
        enterFullScreen();
    centreBar();
    afterFullScreenToggle();
}

void ViewerWindow::enterFullScreen()
{
    buttonBar_->hide();
    pathLabel_->hide();
    positionLabel_->hide();
    savedGeometry_ = geometry();
    savedFlags_ = windowFlags();
    fullScreen_ = true;
    if (!displayPlatform().placesWindows) {
        showFullScreen();
        layOut();
        return;
    }
    setWindowFlags(savedFlags_ | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint(0, 0);
    setGeometry(QRect(origin, screenSize_));
    show();
    layOut();
}

void ViewerWindow::leaveFullScreen()
{
    fullScreen_ = false;
    if (displayPlatform().placesWindows) {
        setWindowFlags(savedFlags_);
        setGeometry(savedGeometry_);
        show();
    } else {
        showNormal();
        resize(savedGeometry_.size());
    }
    buttonBar_->show();
    pathLabel_->show();
    positionLabel_->show();
    layOut();
}

}  // namespace umbravue::ui
