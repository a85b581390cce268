// The main window's file commands on the current encrypted photo: move and delete (the
// photo stays encrypted), and the two decrypted exports of MainWindowExport.cpp.
#include "ui/main/MainWindow.h"

#include <QAction>

namespace umbravue::ui {

void MainWindow::connectFileCommands()
{
    connect(exportPhotoAction_, &QAction::triggered, this, &MainWindow::exportPhoto);
    connect(moveAction_, &QAction::triggered, this, &MainWindow::movePhoto);
    connect(deleteAction_, &QAction::triggered, this, &MainWindow::deletePhoto);
    connect(exportAllAction_, &QAction::triggered, this, &MainWindow::exportAllPhotos);
}

void MainWindow::movePhoto()
{
    fileCommands_.move();
}

void MainWindow::deletePhoto()
{
    fileCommands_.remove();
}

}  // namespace umbravue::ui
