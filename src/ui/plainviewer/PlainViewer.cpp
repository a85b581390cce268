#include "ui/plainviewer/PlainViewer.h"

#include "ui/services/RunCommand.h"
#include "ui/widgets/WindowLook.h"

#include "browse/Extensions.h"
#include "browse/VideoRecognition.h"
#include "fileops/ScreenPhotoReads.h"
#include "imaging/FilePaths.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/VideoPicture.h"
#include "ui/preview/PlainPreview.h"
#include "ui/services/PhotoFileFilter.h"
#include "ui/services/Prompts.h"
#include "ui/viewer/VideoShow.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>

namespace umbravue::ui {

namespace {

constexpr int RefitDelayMs = 100;

constexpr ViewerWindow::BarPlan PlainBar{
    .barWidth = 550,
    .collapseX = 2,
    .choicesX = 34,
    .previewX = 83,
    .backX = 174,
    .stopX = 235,
    .forwardX = 290,
    .forwardEndX = 349,
    .openX = 432,
    .openEndX = 499,
    .roomUnderView = 44,
};

}  // namespace

PlainViewer::PlainViewer(QWidget* owner, browse::PhotoList& list, QSize screenSize)
    : ViewerWindow(owner, list, browse::ViewerKind::Plain, PlainBar, PlainViewColor,
                   {.moveRow = fileops::TargetRow::MovePlain,
                    // The decoded photo is let go before a command touches its file.
                    .releasePhoto = [this] { releasePhoto(); },
                    .takesFocusBack = true})
{
    setObjectName("plainViewer");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Umbravue  Просмотр");
    setMinimumSize(520, 400);
    if (screenSize.isValid()) setScreenSize(screenSize);
    buildOwnControls();
    buildMenu();
    connectFileCommands();
    connectToolItems();
    connectPhotoTurns();
    buildKeys();
    readPhotosWith([](const std::string& path, QSize box, const std::atomic_bool&) {
        return fileops::readPlainPhotoForScreen(path, box);
    });

    refitTimer_ = new QTimer(this);
    refitTimer_->setObjectName("refitTimer");
    refitTimer_->setInterval(RefitDelayMs);
    connectCommand(refitTimer_, &QTimer::timeout, this, &PlainViewer::refitAfterResize);
}

PlainViewer::~PlainViewer() = default;

void PlainViewer::buildOwnControls()
{
    // The edges repeat numbers from PlainBar: 349 to 432 is the gap between forwardEndX and openX,
    // and 499 to 550 runs from openEndX to barWidth. A change in one place needs the same change
    // in the other.
    copyButton_ = addBarButton("copyButton", "Копировать", "Стрелка вверх", 349, 432);
    wallpaperButton_ =
        addBarButton("wallpaperButton", "Обои", "Установить обои на рабочий стол - F2", 499, 550);
    copyButton_->setEnabled(false);
    wallpaperButton_->setEnabled(false);
}

void PlainViewer::buildMenu()
{
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName("contextMenu");
    const auto item = [this](const char* name, const char* caption) {
        return addMenuItem(*contextMenu_, name, caption, false);
    };
    addNavigationItems(*contextMenu_);
    copyAction_ = item("copyAction", "Копировать файл");
    moveAction_ = item("moveAction", "Переместить файл");
    deleteAction_ = item("deleteAction", "Удалить файл");
    compressAction_ = item("compressAction", "Сжать фото");
    convertAction_ = item("convertAction", "Преобразовать, коп. перем. файлы");
    scaleAction_ = item("scaleAction", "Масштабировать фото");
    rotateRightAction_ = item("rotateRightAction", "Повернуть вправо - G");
    rotateLeftAction_ = item("rotateLeftAction", "Повернуть влево - F");
    wallpaperAction_ = item("wallpaperAction", "Установить обои на рабочий стол");
    wallpaperAction_->setShortcut(Qt::Key_F2);
    wallpaperAction_->setShortcutContext(Qt::WindowShortcut);
    // F2 works with the menu closed too.
    addAction(wallpaperAction_);

    // The menu belongs to the whole window.
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside the window, while popup expects screen coordinates.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu_->popup(mapToGlobal(at)); });
}

void PlainViewer::buildKeys()
{
    KeyMap keys = sharedKeys();
    // G and F share this test, so neither key turns the photo unless both menu items are enabled.
    const auto rotateEnabled = [this] {
        return rotateRightAction_->isEnabled() && rotateLeftAction_->isEnabled();
    };
    // Triggering the action sends the key through the same connection as the menu item, so both
    // start the copy in one way.
    keys.push_back({Qt::Key_Up, [this] { return copyAction_->isEnabled(); },
                    [this] { copyAction_->trigger(); }});
    keys.push_back({Qt::Key_E, {}, [this] { close(); }});
    keys.push_back({Qt::Key_G, rotateEnabled, [this] { rotateRightAction_->trigger(); }});
    keys.push_back({Qt::Key_F, rotateEnabled, [this] { rotateLeftAction_->trigger(); }});
    // "Руч.", "1", "2", "3", "5", "10", "20" on the keys 7, 1, 2, 3, 4, 5, 6; 8, 9, 0 are free.
    addChoiceKeys(keys,
                  {Qt::Key_7, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6});
    setKeyMap(std::move(keys));
}

void PlainViewer::showCurrentPhoto()
{
    const std::filesystem::path& path = photoList().currentPath();
    // A refit (a resize, full screen) of the video on show keeps it where it is.
    if (videoShow().showing() && path == videoPath_ && !reloadNeeded_) {
        fitImage(photoAspect_, browse::Centring::PlainViewer);
        return;
    }
    stopVideo();
    if (showVideo(path)) {
        shownWithoutRead();  // a photo asked for before does not come over the video
        return;
    }
    if (reloadNeeded_ || !held_) {
        requestCurrentPhoto();
        return;
    }
    showHeldPhoto();
}

void PlainViewer::showHeldPhoto()
{
    setStatus(fromFsPath(photoList().currentPath()));
    showListPosition();
    if (!held_) {
        for (QAction* item : {copyAction_, moveAction_, deleteAction_, compressAction_,
                              convertAction_, scaleAction_})
            item->setEnabled(true);
        held_ = true;
    }
    fitImage(photoAspect_, browse::Centring::PlainViewer);
    photoView()->setPicture(heldPhoto_);
    imageShown_ = true;
}

void PlainViewer::requestCurrentPhoto()
{
    const std::filesystem::path& path = photoList().currentPath();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        // The photo on screen and its position stay. The reload stays needed, so a
        // later redraw checks the file again instead of showing the held photo under
        // the missing file's name.
        setStatus(NoFileStatus);
        return;
    }
    // The photo on screen stays until the new one comes.
    reloadNeeded_ = true;
    ViewerWindow::requestCurrentPhoto(
        [this](fileops::ScreenPhoto photo) { takeDecodedPhoto(std::move(photo)); });
}

bool PlainViewer::decodesAhead(const std::string& path) const
{
    return !browse::isVideoFile(path);
}

void PlainViewer::takeDecodedPhoto(fileops::ScreenPhoto photo)
{
    if (photo.error) std::rethrow_exception(photo.error);
    if (held_) releasePhoto();
    if (!photo.decoded.ok()) {
        // Nothing usable is held or shown: the next redraw reads the file again.
        imageShown_ = false;
        throw photoNotShown(fromFsPath(photo.path), photo.decoded.error);
    }
    reloadNeeded_ = false;
    heldPhoto_ = std::move(photo.decoded.image);
    photoSize_ = photo.decoded.fullSize;
    photoAspect_ = browse::aspectOf(photoSize_.width(), photoSize_.height());
    showHeldPhoto();
}

int PlainViewer::decodeCount() const
{
    return photoLoader().reads();
}

void PlainViewer::releasePhoto()
{
    heldPhoto_ = QImage();
    held_ = false;
    stopVideo();  // nor is a video file held open
}

void PlainViewer::stopVideo()
{
    videoShow().stop();
    videoPath_.clear();
}

// A video is told by its first bytes and played from its file as it is; the file commands
// act on it as on a photo.
bool PlainViewer::showVideo(const std::filesystem::path& path)
{
    // The name makes a file a candidate; its first bytes decide.
    if (path.empty() || !browse::isVideoFile(path)) return false;
    auto file = std::make_unique<QFile>(fromFsPath(path));
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    releasePhoto();
    reloadNeeded_ = false;
    videoShow().start(std::move(file));
    videoPath_ = path;
    fitVideo(imaging::VideoPlaceholderSize);  // until the frames tell their own size
    setStatus(fromFsPath(path));
    showListPosition();
    for (QAction* item :
         {copyAction_, moveAction_, deleteAction_, compressAction_, convertAction_, scaleAction_})
        item->setEnabled(true);
    imageShown_ = true;
    return true;
}

void PlainViewer::fitVideo(QSize frameSize)
{
    photoAspect_ = browse::aspectOf(frameSize.width(), frameSize.height());
    fitImage(photoAspect_, browse::Centring::PlainViewer);
}

QString PlainViewer::openFilter() const
{
    return QString::fromUtf8(PhotoFileFilter);
}

void PlainViewer::openDialogCancelled()
{
    activateWindow();
}

void PlainViewer::enableAfterOpen(bool navigable)
{
    for (QAction* item : {copyAction_, moveAction_, deleteAction_, compressAction_, convertAction_,
                          scaleAction_, wallpaperAction_, rotateRightAction_, rotateLeftAction_})
        item->setEnabled(true);
    copyButton_->setEnabled(true);
    wallpaperButton_->setEnabled(true);
    if (navigable) enableNavigationItems();
}

void PlainViewer::openPreview()
{
    stopForCommand();
    // No photo file is held open while the preview reads and turns the photos.
    releasePhoto();
    showPreview([this] { return new PlainPreview(*this); });
}

void PlainViewer::showPickedPhoto(bool)
{
    // Set even when the photo picked is the one already held, because the preview can have turned
    // its file in the meantime.
    reloadNeeded_ = true;
    showCurrentPhoto();
}

void PlainViewer::resizeEvent(QResizeEvent* event)
{
    ViewerWindow::resizeEvent(event);
    // A running timer is not restarted, so a long drag of the window edge is refitted about every
    // 100 ms instead of only when it ends.
    if (imageShown_ && !refitTimer_->isActive()) refitTimer_->start();
}

void PlainViewer::refitAfterResize()
{
    if (skipOne_) {
        skipOne_ = false;
        return;
    }
    refitTimer_->stop();
    // A picture decoded ahead for a smaller area is read again for this one.
    if (held_ && !videoShow().showing() && pictureTooSmall(heldPhoto_.size(), photoSize_))
        reloadNeeded_ = true;
    showCurrentPhoto();
}

bool PlainViewer::readyForFullScreen()
{
    skipOne_ = true;
    return imageShown_;
}

void PlainViewer::afterFullScreenToggle()
{
    showCurrentPhoto();
    activateWindow();
}

void PlainViewer::closeEvent(QCloseEvent* event)
{
    dropPhotosOnTheirWay();
    releasePhoto();
    event->accept();
    emit closed();
}

}  // namespace umbravue::ui
