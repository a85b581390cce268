// The plain viewer's menu items that open the photo tools.
#include "ui/plainviewer/PlainViewer.h"

#include "ui/services/RunCommand.h"
#include "ui/tools/CompressWindow.h"
#include "ui/tools/ConvertWindow.h"
#include "ui/tools/ScaleWindow.h"

#include <QAction>

namespace umbravue::ui {

void PlainViewer::connectToolItems()
{
    connectCommand(compressAction_, &QAction::triggered, this, &PlainViewer::openCompressWindow);
    connectCommand(convertAction_, &QAction::triggered, this, &PlainViewer::openConvertWindow);
    connectCommand(scaleAction_, &QAction::triggered, this, &PlainViewer::openScaleWindow);
}

template <typename MakeWindow>
void PlainViewer::openTool(QPointer<QDialog>& window, MakeWindow makeWindow)
{
    stopForCommand();
    releasePhoto();
    if (window) return;
    window = makeWindow();
    window->exec();
}

void PlainViewer::openCompressWindow()
{
    openTool(compressWindow_, [this] { return new CompressWindow(this, photoList()); });
}

void PlainViewer::openConvertWindow()
{
    openTool(convertWindow_, [this] { return new ConvertWindow(this, photoList()); });
}

void PlainViewer::openScaleWindow()
{
    // The size recorded for the photo outlives letting go of its pixels.
    openTool(scaleWindow_, [this] { return new ScaleWindow(this, photoList(), photoSize()); });
}

}  // namespace umbravue::ui
