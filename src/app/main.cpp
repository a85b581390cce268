// Umbravue: starts the application and shows the main window.
// The program takes no arguments and keeps no settings.
#include "base/ProcessProtection.h"
#include "ui/desktop/NoSettingsOnDisk.h"
#include "ui/main/MainWindow.h"
#include "ui/services/UmbravueApplication.h"

int main(int argc, char** argv)
{
    umbravue::base::keepOutOfCoreDumps();  // before any key or photo is in memory
    umbravue::ui::UmbravueApplication application(argc, argv);
    umbravue::ui::keepNoSettingsOnDisk();
    umbravue::ui::MainWindow mainWindow;
    // Closing the main window ends the program, also while the plain viewer is open.
    QObject::connect(&mainWindow, &umbravue::ui::MainWindow::closed, &application,
                     &QApplication::quit, Qt::QueuedConnection);
    mainWindow.show();
    return application.exec();
}
