// The plain viewer's file commands on the current photo: copy (also the "Копировать" button
// and the Up arrow), move and delete. The held photo is let go before each of them.
#include "ui/Unit7g.h"

#include "ui/PanelButton.h"

#include <QAction>

namespace umbravue::ui {

void TForm7g::connectFileCommands()
{
    connect(mn4, &QAction::triggered, this, &TForm7g::mn4Click);
    connect(mn5, &QAction::triggered, this, &TForm7g::mn5Click);
    connect(mn6, &QAction::triggered, this, &TForm7g::mn6Click);
    connect(Panel7, &PanelButton::clicked, this, &TForm7g::Panel7Click);
}

void TForm7g::mn4Click()
{
    fileCommands_.copy();
}

void TForm7g::mn5Click()
{
    fileCommands_.move();
}

void TForm7g::mn6Click()
{
    fileCommands_.remove();
}

void TForm7g::Panel7Click()
{
    mn4Click();
}

}  // namespace umbravue::ui
