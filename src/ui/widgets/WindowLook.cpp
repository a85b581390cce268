/*
 * Sets up small windows through Qt properties; centreOnScreen places a window by the size it
 * already has, so the sizing has to come first.
 */
#include "ui/widgets/WindowLook.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace umbravue::ui {

void makeFixedDialog(QWidget& window, QSize clientSize, const QColor& background)
{
    // CustomizeWindowHint turns off the default title bar hints, leaving just the two named after
    // it.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(clientSize);
    fillBackground(window, background);
}

void centreOnScreen(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // A 400x300 window in a 1920x1080 area starting at 0,0 lands at 760,390.
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

void fillBackground(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    // Without this a child widget would not paint the palette colour itself.
    widget.setAutoFillBackground(true);
}

QAction* addMenuItem(QMenu& menu, const char* name, const char* caption, bool enabled)
{
    QAction* action = menu.addAction(QString::fromUtf8(caption));
    action->setObjectName(name);
    action->setEnabled(enabled);
    return action;
}

}  // namespace umbravue::ui
