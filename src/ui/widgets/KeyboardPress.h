#pragma once
// What makes a control that reacts to clicks usable without a mouse: Tab reaches it, Space,
// Return and Enter press it as a click does, and a dotted frame marks it while it has the
// focus. Shared by the panels used as buttons and the clickable labels.
#include <Qt>

class QKeyEvent;
class QPainter;
class QRect;
class QWidget;

namespace umbravue::ui {

// Tab reaches the control; a mouse click leaves the focus where it was, so a window's
// focus does not move under the user who works with the mouse.
void takeKeyboardFocus(QWidget& control);

// Space, Return or Enter without Ctrl, Alt or Meta.
bool isPressKey(const QKeyEvent& key);

// The focus mark: a dotted frame in the caption's colour around `area`.
void paintFocusMark(QPainter& painter, const QWidget& control, const QRect& area);

}  // namespace umbravue::ui
