#pragma once
// The application object of the program and of the window tests. Errors of user commands
// never reach it: each command runs through runCommand (RunCommand.h).
#include <QApplication>

namespace umbravue::ui {

class UmbravueApplication : public QApplication {
    Q_OBJECT
public:
    UmbravueApplication(int& argc, char** argv);
};

}  // namespace umbravue::ui
