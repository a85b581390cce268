#pragma once
// What the program's small modal windows have in common: a fixed client size, a border
// with only the close box, a background colour, and a place in the middle of the screen.
#include <QColor>
#include <QSize>

class QAction;
class QMenu;

class QWidget;

namespace umbravue::ui {

void makeFixedDialog(QWidget& window, QSize clientSize, const QColor& background);

// Centres the window on the screen it is on (the primary screen before it is shown).
void centreOnScreen(QWidget& window);

// Tab goes through the window's controls as they are read: row by row from the top, left to
// right in a row; the first has the focus when the window opens, unless another has it.
void orderTabsByPlace(QWidget& window);

// Paints a widget's background in one colour.
void fillBackground(QWidget& widget, const QColor& color);

// Appends a menu item named like its control, so tests and commands find it by name.
QAction* addMenuItem(QMenu& menu, const char* name, const char* caption, bool enabled);

}  // namespace umbravue::ui
