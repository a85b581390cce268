#pragma once
// Qt's own dialogs and buttons (file dialogs, message box buttons) speak Russian like the
// rest of the program, whatever language the system is set to.
class QCoreApplication;
class QTranslator;

namespace umbravue::ui {

// Installs Qt's Russian translations into the application; returns the installed translator
// (owned by the application), or nullptr when the translations are not installed, in which
// case Qt's texts stay English.
QTranslator* installRussianQtTranslations(QCoreApplication& application);

}  // namespace umbravue::ui
