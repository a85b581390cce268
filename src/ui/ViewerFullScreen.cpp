// The full-screen toggle of a viewer window: the photo on the whole screen in a borderless
// window that stays on top, the bar and labels hidden; the second toggle gives the window
// back its exact previous place, size and frame.
#include "ui/ViewerWindow.h"

#include "ui/PhotoView.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace umbravue::ui {

void ViewerWindow::Image1DblClick()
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
    Panel2->hide();
    Label1->hide();
    Label2->hide();
    savedGeometry_ = geometry();
    savedFlags_ = windowFlags();
    fullScreen_ = true;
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
    setWindowFlags(savedFlags_);
    setGeometry(savedGeometry_);
    show();
    Panel2->show();
    Label1->show();
    Label2->show();
    layOut();
}

}  // namespace umbravue::ui
