// The plain viewer's file commands on the current photo: copy (also the "Копировать" button
// and the Up arrow), move and delete. The held photo is let go before each of them.
#include "ui/plainviewer/PlainViewer.h"

#include "ui/services/RunCommand.h"
#include "ui/widgets/PanelButton.h"

#include <QAction>

namespace umbravue::ui {

void PlainViewer::connectFileCommands()
{
    connectCommand(copyAction_, &QAction::triggered, this, &PlainViewer::copyPhoto);
    connectCommand(moveAction_, &QAction::triggered, this, &PlainViewer::movePhoto);
    connectCommand(deleteAction_, &QAction::triggered, this, &PlainViewer::deletePhoto);
    connectCommand(copyButton_, &PanelButton::clicked, this, &PlainViewer::copyPhoto);
}

void PlainViewer::copyPhoto()
{
    copyCurrentPhoto();
}

}  // namespace umbravue::ui
