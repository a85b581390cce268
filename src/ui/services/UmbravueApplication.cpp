#include "ui/services/UmbravueApplication.h"

#include "ui/services/Prompts.h"

#include <QWidget>
#include <exception>

namespace umbravue::ui {

namespace {

QWidget* ownerFor(QObject* receiver)
{
    if (receiver && receiver->isWidgetType()) return static_cast<QWidget*>(receiver)->window();
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void showError(QObject* receiver, const QString& text)
{
    // A second failure while the box is up must not escape into Qt either.
    try {
        prompts().showMessage(ownerFor(receiver), text);
    } catch (...) {
    }
}

}  // namespace

UmbravueApplication::UmbravueApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Umbravue"));
}

bool UmbravueApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        showError(receiver, text.isEmpty() ? QString::fromUtf8(UnknownErrorText) : text);
    } catch (...) {
        showError(receiver, QString::fromUtf8(UnknownErrorText));
    }
    return true;
}

}  // namespace umbravue::ui
