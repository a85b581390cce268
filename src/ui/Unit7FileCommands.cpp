// The main window's file commands on the current encrypted photo: move and delete (the
// photo stays encrypted), and the two decrypted exports of Unit7Export.cpp.
#include "ui/Unit7.h"

#include <QAction>

namespace umbravue::ui {

void TForm7::connectFileCommands()
{
    connect(mN4, &QAction::triggered, this, &TForm7::mN4Click);
    connect(mN5, &QAction::triggered, this, &TForm7::mN5Click);
    connect(mN6, &QAction::triggered, this, &TForm7::mN6Click);
    connect(mN7, &QAction::triggered, this, &TForm7::mN7Click);
}

void TForm7::mN5Click()
{
    fileCommands_.move();
}

void TForm7::mN6Click()
{
    fileCommands_.remove();
}

}  // namespace umbravue::ui
