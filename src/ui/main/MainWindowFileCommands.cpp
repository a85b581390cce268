// The main window's file commands on the current encrypted photo: move and delete (the
// photo stays encrypted), and the two decrypted exports of MainWindowExport.cpp.
#include "ui/main/MainWindow.h"

#include "ui/services/RunCommand.h"

#include <QAction>

namespace umbravue::ui {

void MainWindow::connectFileCommands()
{
    connectCommand(exportPhotoAction_, &QAction::triggered, this, &MainWindow::exportPhoto);
    connectCommand(moveAction_, &QAction::triggered, this, &MainWindow::movePhoto);
    connectCommand(deleteAction_, &QAction::triggered, this, &MainWindow::deletePhoto);
    connectCommand(exportAllAction_, &QAction::triggered, this, &MainWindow::exportAllPhotos);
}

}  // namespace umbravue::ui
