/*
 * Gives click-driven widgets one shared rule for gaining focus, for which keys press them and for
 * how their focus is drawn.
 */
#include "ui/widgets/KeyboardPress.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QWidget>

namespace umbravue::ui {

void takeKeyboardFocus(QWidget& control)
{
    control.setFocusPolicy(Qt::TabFocus);
}

bool isPressKey(const QKeyEvent& key)
{
    // Shift and the keypad flag are left out, so Enter on the number pad still presses.
    constexpr Qt::KeyboardModifiers Chords =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (key.modifiers() & Chords) return false;
    return key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

void paintFocusMark(QPainter& painter, const QWidget& control, const QRect& area)
{
    painter.save();
    painter.setPen(QPen(control.palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than its rectangle each way.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace umbravue::ui
