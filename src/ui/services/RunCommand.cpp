/*
 * Runs a command inside a catch-all and turns a failure into an error box and a false result.
 * Standard exceptions supply their own text, and anything else gets the fixed one.
 */
#include "ui/services/RunCommand.h"

#include "fileops/FileMessages.h"
#include "ui/services/Prompts.h"

#include <QApplication>
#include <QWidget>
#include <exception>

namespace umbravue::ui {

namespace {

QWidget* errorBoxOwner(QWidget* owner)
{
    // Without an owner, an open modal dialog is preferred to the active window, because it blocks
    // input to the windows beneath it.
    if (owner) return owner->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void showError(QWidget* owner, const QString& text) noexcept
{
    // A second failure while the box is up must not escape into Qt either.
    try {
        prompts().showMessage(errorBoxOwner(owner), text);
    } catch (...) {
    }
}

}  // namespace

bool runCommand(QWidget* owner, const std::function<void()>& command) noexcept
{
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        const QString text = QString::fromStdString(fileops::errorText(error));
        showError(owner, text.isEmpty() ? QString::fromUtf8(UnknownErrorText) : text);
    } catch (...) {
        showError(owner, QString::fromUtf8(UnknownErrorText));
    }
    return false;
}

}  // namespace umbravue::ui
