#include "ui/main/MainWindow.h"

#include "ui/services/RunCommand.h"
#include "ui/widgets/WindowLook.h"

#include "base/FileError.h"
#include "browse/Extensions.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyNeed.h"
#include "fileops/EncryptedPhotoSource.h"
#include "fileops/EncryptedVideoDevice.h"
#include "fileops/ScreenPhotoReads.h"
#include "fileops/ShownPhotoNames.h"
#include "imaging/FilePaths.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/VideoPicture.h"
#include "ui/desktop/UserActivity.h"
#include "ui/dialogs/CodeWindow.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/preview/EncryptedPreview.h"
#include "ui/services/BusyCursor.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/Prompts.h"
#include "ui/viewer/VideoShow.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

namespace umbravue::ui {

namespace {

constexpr int ProgressStripHeight = 17;

// The shared controls end at x = 420, and buildOwnControls continues from there: 420 to 507, 507
// to 554, 554 to 626, which is barWidth. Moving one edge means moving its neighbour in the other
// place too.
constexpr ViewerWindow::BarPlan MainBar{
    .barWidth = 626,
    .collapseX = 4,
    .choicesX = 36,
    .previewX = 85,
    .backX = 176,
    .stopX = 237,
    .forwardX = 293,
    .forwardEndX = 354,
    .openX = 354,
    .openEndX = 420,
    .roomUnderView = 515 - 473,
};

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : ViewerWindow(
          parent, mainList_, browse::ViewerKind::Main, MainBar, MainViewColor,
          {.moveRow = fileops::TargetRow::MoveMain, .releasePhoto = {}, .takesFocusBack = false})
{
    setObjectName("mainWindow");
    setWindowTitle("Umbravue");
    setMinimumSize(646, 400);
    buildOwnControls();
    buildMenu();
    connectFileCommands();
    buildKeys();
    // Read and authenticated whole, into memory wiped when it is freed, before the decoder
    // sees any of it: a photo with a changed byte anywhere, also where no decoder looks, is
    // never shown, and no read fails inside a decoder. The keys stay still while it reads.
    // (A read on this thread, in tests, cannot meet a change of the keys.)
    readPhotosWith([this](const std::string& path, QSize box, const std::atomic_bool& stop) {
        std::shared_lock keysStill(keysInUse_, std::defer_lock);
        if (QThread::currentThread() != thread()) keysStill.lock();
        return fileops::readEncryptedPhotoForScreen(cipher::programKeyTables(), path, box, stop,
                                                    [&] {
                                                        if (keysStill.owns_lock())
                                                            keysStill.unlock();
                                                    });
    });

    activityTimer_ = new QTimer(this);
    activityTimer_->setObjectName("activityTimer");
    connect(activityTimer_, &QTimer::timeout, this, [this] {
        if (keepsDesktopAwake()) simulateUserActivity();
    });
    activityTimer_->start(UserActivityIntervalMs);
    watchForLocks();
}

MainWindow::~MainWindow()
{
    // The reader holds keysInUse_, which goes before the base's loader.
    endPhotoReads();
}

void MainWindow::buildOwnControls()
{
    encryptButton_ = addBarButton("encryptButton", "Шифровать", "", 420, 507);
    wholeFolderCheckBox_ = new QCheckBox("Всё", buttonBar());
    wholeFolderCheckBox_->setObjectName("wholeFolderCheckBox");
    placeInBar(wholeFolderCheckBox_, 507, 554);
    plainViewerButton_ = addBarButton("plainViewerButton", "Просмотр", "", 554, 626);
    connectCommand(encryptButton_, &PanelButton::clicked, this, &MainWindow::encryptPhotos);
    connectCommand(plainViewerButton_, &PanelButton::clicked, this, &MainWindow::openPlainViewer);

    // The strip lies over the viewing area instead of taking room from it, and stays hidden until
    // a run calls showProgress.
    progressStrip_ = new QWidget(viewingArea());
    progressStrip_->setObjectName("progressStrip");
    progressBar_ = new QProgressBar(progressStrip_);
    progressBar_->setObjectName("progressBar");
    progressBar_->setMinimum(0);
    progressBar_->setTextVisible(false);
    progressStrip_->hide();
}

void MainWindow::buildMenu()
{
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName("contextMenu");
    const auto item = [this](const char* name, const char* caption, bool enabled) {
        return addMenuItem(*contextMenu_, name, caption, enabled);
    };
    addNavigationItems(*contextMenu_);
    // The four file items start disabled because they need a current photo; enableAfterOpen
    // switches them on.
    exportPhotoAction_ = item("exportPhotoAction", "Копировать файл - стр. вверх", false);
    moveAction_ = item("moveAction", "Переместить файл", false);
    deleteAction_ = item("deleteAction", "Удалить файл", false);
    exportAllAction_ = item("exportAllAction", "Дешифровать всё", false);
    codeAction_ = item("codeAction", "Код", true);
    helpAction_ = item("helpAction", "Справка", true);
    exitAction_ = item("exitAction", "Выход", true);

    connectCommand(codeAction_, &QAction::triggered, this, &MainWindow::openCodeWindow);
    connectCommand(helpAction_, &QAction::triggered, this, &MainWindow::openHelp);
    connect(exitAction_, &QAction::triggered, this, &MainWindow::close);

    for (QWidget* area :
         {static_cast<QWidget*>(viewingArea()), static_cast<QWidget*>(photoView())}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        // The requested position is in the coordinates of the widget that was clicked, so each
        // connection captures its own area to map it to the screen.
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& at) { contextMenu_->popup(area->mapToGlobal(at)); });
    }
}

void MainWindow::buildKeys()
{
    KeyMap keys = sharedKeys();
    // Up goes through the menu item, so it runs whatever the item is connected to and does nothing
    // while the item is disabled.
    keys.push_back({Qt::Key_Up, [this] { return exportPhotoAction_->isEnabled(); },
                    [this] { exportPhotoAction_->trigger(); }});
    keys.push_back({Qt::Key_9, {}, [this] { toggleIntervalChoices(); }});
    keys.push_back({Qt::Key_E, {}, [this] { close(); }});
    // "Руч.", "1", "2", "3", "5", "10", "20" on the keys 8, 1, 2, 3, 5, 6, 7; 4 and 0 are free.
    addChoiceKeys(keys,
                  {Qt::Key_8, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_5, Qt::Key_6, Qt::Key_7});
    setKeyMap(std::move(keys));
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    ViewerWindow::resizeEvent(event);
    // Refit from the stored aspect: the photo is not decoded again.
    fitImage(photoAspect_, browse::Centring::MainWindow);
    placeProgressStrip();
    // A picture decoded ahead for a smaller area is read again for this one.
    if (photoShown_ && !videoShow().showing() &&
        pictureTooSmall(photoView()->picture().size(), photoFullSize_))
        runCommand(this, [this] { showCurrentPhoto(); });
}

void MainWindow::placeProgressStrip()
{
    // Pinned to the bottom edge: in a viewing area 400 high the strip starts at y = 383.
    progressStrip_->setGeometry(0, viewingArea()->height() - ProgressStripHeight,
                                viewingArea()->width(), ProgressStripHeight);
    progressBar_->setGeometry(0, 0, progressStrip_->width(), progressStrip_->height());
}

void MainWindow::showProgress(bool visible)
{
    placeProgressStrip();
    progressStrip_->setVisible(visible);
    // Raised above its siblings, which would otherwise cover it.
    progressStrip_->raise();
}

void MainWindow::showCurrentPhoto()
{
    ++showRequests_;
    if (!cipher::programKeyTables().codeEntered) {
        showListPosition();
        if (!codeAtHand()) return;
    }
    // A photo asked for meanwhile wins, also when the list came back to this one.
    const auto shown = [this, request = showRequests_] {
        if (request == showRequests_) showCurrentPhoto();
    };
    // A photo that waits for its key shows its position at once, before the wait begins.
    if (cipher::keysToDeriveFor(cipher::programSealedKeyRing(), photoList().currentPath()))
        showListPosition();
    if (deriveKeyFirst(shown)) return;
    videoShow().stop();
    // The position changes with the photo, when its read comes.
    requestCurrentPhoto([this](fileops::ScreenPhoto photo) { showRead(std::move(photo)); });
}

void MainWindow::showRead(fileops::ScreenPhoto photo)
{
    showListPosition();
    if (photo.error) std::rethrow_exception(photo.error);
    switch (cipher::ReadResult(photo.verdict)) {
    case cipher::ReadResult::Missing:
        setStatus(NoFileStatus);
        return;
    case cipher::ReadResult::WrongCode:
        setStatus(OtherCodeStatus);
        return;
    case cipher::ReadResult::Damaged:
        setStatus(DamagedStatus);
        return;
    case cipher::ReadResult::NotAuthenticated:
        setStatus(NotAuthenticatedStatus);
        return;
    case cipher::ReadResult::Ok:
        break;
    }
    if (photo.video) {
        // Played where it is deciphered: opened again on this thread, for its player.
        auto opened =
            std::make_unique<fileops::EncryptedPhotoSource>(cipher::programKeyTables(), photo.path);
        if (opened->result() != cipher::ReadResult::Ok) {
            setStatus(DamagedStatus);  // changed since its read
            return;
        }
        return showVideo(std::move(opened), photo.path);
    }
    imaging::DecodedPhoto& decoded = photo.decoded;
    const QString path = statusPathOf(photo.path);
    if (!decoded.ok()) {
        photoShown_ = false;
        throw photoNotShown(path, decoded.error);
    }

    photoView()->setPicture(std::move(decoded.image));
    photoShown_ = true;
    photoFullSize_ = decoded.fullSize;
    // A photo of the older format may be a forgery: the user is told so beside its name.
    setStatus(path + formatMark(cipher::PhotoFormat(photo.format)));
    photoAspect_ = browse::aspectOf(decoded.fullSize.width(), decoded.fullSize.height());
    fitImage(photoAspect_, browse::Centring::MainWindow);
}

// A video is played as its file is deciphered, chunk by chunk: a 2 GB video starts and seeks
// at once, and nothing of it is ever whole in memory or written anywhere. A sealed chunk that
// does not open stops it there, and the status line says so.
void MainWindow::showVideo(std::unique_ptr<fileops::EncryptedPhotoSource> source,
                           const std::string& path)
{
    const QString status = statusPathOf(path) + formatMark(source->format());
    videoShow().start(std::make_unique<fileops::EncryptedVideoDevice>(std::move(source)));
    photoShown_ = true;
    setStatus(status);
    fitVideo(imaging::VideoPlaceholderSize);  // until the frames tell their own size
}

void MainWindow::fitVideo(QSize frameSize)
{
    photoAspect_ = browse::aspectOf(frameSize.width(), frameSize.height());
    fitImage(photoAspect_, browse::Centring::MainWindow);
}

// The current photo's path as the status line shows it: under the photo's own name, also
// where its file is named by a hash (its read remembered the name sealed inside).
QString MainWindow::statusPathOf(const std::string& photo)
{
    statusPhoto_ = photo;
    statusPath_ = fromFsPath(fileops::programShownPhotoNames().pathShown(statusPhoto_));
    return statusPath_;
}

// The first sealed photo of a salt needs its key derived, most of a second: that runs as a
// job while the window goes on with the busy cursor, and `then` runs when the key is there,
// unless the list moved to another photo or the program locked meanwhile. True when the
// command waits for the key.
bool MainWindow::deriveKeyFirst(std::function<void()> then)
{
    // Nothing pending means the caller simply goes on. Otherwise it must return at once, and its
    // callback starts the command over, which comes through here again.
    std::optional<cipher::SealedKeyRing::PendingKeys> pending =
        cipher::keysToDeriveFor(cipher::programSealedKeyRing(), photoList().currentPath());
    if (!pending) return false;
    auto busy = std::make_shared<BusyCursor>();
    WindowJob::start(
        this, {}, [keys = std::move(*pending)](const base::LoopHooks&) { keys.keys(); },
        [this, busy, locks = locks_, photo = photoList().currentPath(),
         then = std::move(then)](const std::exception_ptr& error) mutable {
            // The busy cursor goes before the callback runs, as that may open a dialog.
            busy.reset();
            runCommand(this, [&] {
                // Rethrown inside runCommand, so a failed derivation is handled like an error of
                // the command itself, and the callback does not run.
                if (error) std::rethrow_exception(error);
                if (locks == locks_ && photo == photoList().currentPath()) then();
            });
        });
    return true;
}

bool MainWindow::decodesAhead(const std::string& path) const
{
    try {
        return !cipher::keysToDeriveFor(cipher::programSealedKeyRing(), path);
    } catch (const base::FileError&) {
        return false;  // unreadable: its error comes when the user steps onto it
    }
}

bool MainWindow::readyToOpen()
{
    if (cipher::programKeyTables().codeEntered) return true;
    askCode();
    return false;
}

QString MainWindow::openFilter() const
{
    return QStringLiteral("Зашифрованное фото (*.zelt)|*.zelt");
}

void MainWindow::enableAfterOpen(bool navigable)
{
    for (QAction* item : {exportPhotoAction_, moveAction_, deleteAction_, exportAllAction_})
        item->setEnabled(true);
    if (navigable) enableNavigationItems();
}

void MainWindow::openPreview()
{
    stopForCommand();
    if (!codeAtHand()) return;
    // In full screen the window stays borderless and screen-sized, but no longer on top, so
    // the preview comes in front of it.
    if (inFullScreen() && windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing a window flag hides the window in Qt, so show() has to follow.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
    showPreview([this] { return new EncryptedPreview(*this); });
}

void MainWindow::showPickedPhoto(bool byKeyboard)
{
    showCurrentPhoto();
    // Space gives a full-screen main window back its place above the others.
    if (byKeyboard) takeTopPlaceBack();
}

void MainWindow::takeTopPlaceBack()
{
    // The flag is tested first so that a window already on top is not hidden and shown again for
    // nothing.
    if (inFullScreen() && !windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        show();
    }
}

void MainWindow::openPlainViewer()
{
    stopForCommand();
    auto* viewer = new PlainViewer(this, plainList_, screenSize());
    plainViewer_ = viewer;
    // Both buttons stay off until the viewer reports closed, so they cannot start a second viewer
    // or an encryption beside it.
    encryptButton_->setEnabled(false);
    plainViewerButton_->setEnabled(false);
    connect(viewer, &PlainViewer::closed, this, [this] {
        encryptButton_->setEnabled(true);
        plainViewerButton_->setEnabled(true);
    });
    viewer->show();
}

void MainWindow::openCodeWindow()
{
    stopForCommand();
    askCode();
}

void MainWindow::openHelp()
{
    // The slideshow goes on behind the help window.
    showHelp(this);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Emitted while the window is still visible, because Qt hides it only after the accepted event
    // returns.
    emit closed();
}

}  // namespace umbravue::ui
