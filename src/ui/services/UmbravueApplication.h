#pragma once
// The application object. It is also the program's general error box: an exception that a
// command throws (a file that cannot be opened or created, an image that cannot be
// decoded) ends that command only; its text is shown in a message box and the program goes
// on with the next event.
#include <QApplication>

namespace umbravue::ui {

class UmbravueApplication : public QApplication {
    Q_OBJECT
public:
    UmbravueApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// Text of the error box for an exception that carries no text of its own.
inline constexpr const char* UnknownErrorText = "Неизвестная ошибка.";

}  // namespace umbravue::ui
