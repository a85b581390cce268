#pragma once
// The one boundary between Qt's event loop and a user command. A command that fails throws;
// runCommand catches the error, shows its text in the error box owned by the command's
// window and returns, so the program goes on with the next event. No exception crosses the
// event loop: Qt gives no guarantee for one thrown through a signal or an event handler.
#include <QObject>
#include <functional>

class QWidget;

namespace umbravue::ui {

// Text of the error box for an error that carries no text of its own.
inline constexpr const char* UnknownErrorText = "Неизвестная ошибка.";

// Runs command; false when it failed and its error was shown.
bool runCommand(QWidget* owner, const std::function<void()>& command) noexcept;

// Connects signal of sender to the command method of window, run through runCommand.
template <typename Sender, typename Signal, typename Window, typename Command>
QMetaObject::Connection connectCommand(Sender* sender, Signal signal, Window* window,
                                       Command command)
{
    return QObject::connect(sender, signal, window, [window, command] {
        runCommand(window, [window, command] { std::invoke(command, window); });
    });
}

}  // namespace umbravue::ui
