/*
 * Sets up the frame, position, tab order, background and menu items of windows through free
 * functions that keep no state of their own. Each works on the widget as it is at the call, so
 * size and layout must be settled before a window is centred or its tabs are ordered.
 */
#include "ui/widgets/WindowLook.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace umbravue::ui {

void makeFixedDialog(QWidget& window, QSize clientSize, const QColor& background)
{
    // Changing the flags hides a window that is already visible, so this belongs before it is
    // shown.
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    window.setFixedSize(clientSize);
    fillBackground(window, background);
}

void centreOnScreen(QWidget& window)
{
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           screen->availableGeometry()));
}

void orderTabsByPlace(QWidget& window)
{
    struct Placed {
        QWidget* control;
        QRect place;  // in the window's coordinates
    };
    std::vector<Placed> controls;
    for (QWidget* control : window.findChildren<QWidget*>())
        if (control->focusPolicy() & Qt::TabFocus)
            controls.push_back(
                {control, QRect(control->mapTo(&window, QPoint(0, 0)), control->size())});
    // Sorting by the middle first puts the controls of a row next to each other, which the row
    // search below relies on.
    std::ranges::stable_sort(controls, {}, [](const Placed& c) { return c.place.center().y(); });
    // A row: the controls whose middle lies within the height of the row's first control.
    for (auto row = controls.begin(); row != controls.end();) {
        // With a first control at y 10 and height 20, bottom is 29: a middle at 24 joins the row,
        // one at 39 starts the next.
        const QRect first = row->place;
        const auto end = std::find_if(row, controls.end(), [&first](const Placed& c) {
            return c.place.center().y() > first.bottom();
        });
        std::stable_sort(
            row, end, [](const Placed& a, const Placed& b) { return a.place.x() < b.place.x(); });
        row = end;
    }
    // Each call links one neighbouring pair, so going front to back builds the whole chain.
    for (std::size_t i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls[i - 1].control, controls[i].control);
    // Unless the window gave it to a control of its choice, the first control takes the
    // focus when the window opens.
    if (!controls.empty() && !window.focusWidget()) controls.front().control->setFocus();
}

void fillBackground(QWidget& widget, const QColor& color)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
    // A plain child widget does not paint its Window colour unless auto-fill is on.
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
