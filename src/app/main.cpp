// Umbravue: starts the application with its general error box and shows the main window.
// The program takes no arguments and keeps no settings.
#include "base/ProcessProtection.h"
#include "ui/NoSettingsOnDisk.h"
#include "ui/UmbravueApplication.h"
#include "ui/Unit7.h"

int main(int argc, char** argv)
{
    umbravue::base::keepOutOfCoreDumps();  // before any key or photo is in memory
    umbravue::ui::UmbravueApplication application(argc, argv);
    umbravue::ui::keepNoSettingsOnDisk();
    umbravue::ui::TForm7 mainWindow;
    // Closing the main window ends the program, also while the plain viewer is open.
    QObject::connect(&mainWindow, &umbravue::ui::TForm7::closed, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    mainWindow.show();
    return application.exec();
}
