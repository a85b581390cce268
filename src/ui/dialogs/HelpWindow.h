#pragma once
// The help window: the program's help text in a read-only text box. Opened modally by the
// code window and by the main window's menu, destroyed when it closes.
#include <QDialog>

class QPlainTextEdit;

namespace umbravue::ui {

class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);

private:
    QPlainTextEdit* helpTextView_;
};

// Creates the help window owned by owner and shows it modally; it is gone when this returns
// to the event loop.
void showHelp(QWidget* owner);

}  // namespace umbravue::ui
