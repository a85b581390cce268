// The Open action of a viewer window, by its dialog or by a file dropped onto the window.
#include "ui/viewer/ViewerWindow.h"

#include "imaging/FilePaths.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/PanelButton.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

#include <exception>
#include <memory>

namespace umbravue::ui {

namespace {

// The first dropped item that is a local file or folder; empty when there is none.
QString firstDroppedPath(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty()) return {};
    const QUrl first = data->urls().constFirst();
    return first.isLocalFile() ? first.toLocalFile() : QString();
}

}  // namespace

void ViewerWindow::openPhoto()
{
    // Without a code the main window opens the code window; a pending drop stays pending.
    if (!readyToOpen()) return;
    activateWindow();
    stopForCommand();

    QString path;
    if (pendingDrop_) {
        path = *pendingDrop_;
        pendingDrop_.reset();
    } else {
        const std::optional<QString> chosen = askPhotoToOpen();
        if (!chosen) return;
        path = *chosen;
        if (!QFileInfo(path).isFile()) {
            prompts().showMessage(this, NoSuchFileMessage);
            return;
        }
    }
    openPath(path);
}

void ViewerWindow::openPath(const QString& path)
{
    const std::filesystem::path chosen = toFsPath(QFileInfo(path).absoluteFilePath());
    auto scanned = std::make_shared<browse::PhotoList>();
    {
        BusyCursor busy;
        browse::scanPhotoFolder(*scanned, chosen.parent_path(), kind_);
        scanned->setPosition(browse::findPhotoPosition(*scanned, chosen));
    }
    // The window keeps its list until the new one is in its order.
    orderNewList(scanned, [this, scanned] { openList(*scanned); });
}

void ViewerWindow::orderNewList(const std::shared_ptr<browse::PhotoList>&,
                                const std::function<void()>& open)
{
    open();
}

void ViewerWindow::openList(const browse::PhotoList& opened)
{
    BusyCursor busy;
    // The sheet of the old list goes; the next preview builds one for the new list.
    if (PreviewWindow* window = preview()) window->discardSheet();
    // Nothing read for the old list comes on screen, nor stays decoded ahead.
    dropPhotosOnTheirWay();
    direction_ = browse::Direction::Forward;
    list_ = opened;
    photoListOpened();
    // A photo that does not show still opens its folder: its error comes once the buttons
    // are ready, so the other photos stay within reach.
    std::exception_ptr notShown;
    try {
        showCurrentPhoto();
    } catch (...) {
        notShown = std::current_exception();
    }

    const bool navigable = list_.last() != 0;
    for (PanelButton* button : {forwardButton_, stopButton_, backButton_, previewButton_})
        button->setEnabled(navigable);
    enableAfterOpen(navigable);
    carryOut(slideshow_.folderOpened(list_));
    if (notShown) std::rethrow_exception(notShown);
}

// The first file chosen in the open dialog, or nothing when the user cancels.
std::optional<QString> ViewerWindow::askPhotoToOpen()
{
    OpenFileRequest request;
    request.filter = openFilter();
    request.mustExist = false;
    const std::optional<QStringList> chosen = prompts().openFiles(this, request);
    if (!chosen || chosen->isEmpty()) {
        openDialogCancelled();
        return std::nullopt;
    }
    return chosen->constFirst();
}

// A dropped file counts when it is a file this window would list.
bool ViewerWindow::takesDroppedFile(const QString& path) const
{
    const QFileInfo file(path);
    return file.isFile() && browse::takesEntry(kind_, file.fileName().toStdString(), true);
}

void ViewerWindow::dropFile(const QString& path)
{
    pendingDrop_.reset();
    activateWindow();
    if (!path.isEmpty() && takesDroppedFile(path)) {
        pendingDrop_ = path;
        openPhoto();
    }
    activateWindow();
}

void ViewerWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!firstDroppedPath(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ViewerWindow::dropEvent(QDropEvent* event)
{
    const QString path = firstDroppedPath(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    runCommand(this, [this, &path] { dropFile(path); });
}

}  // namespace umbravue::ui
