#include "ui/preview/PreviewWindow.h"

#include "base/InputFile.h"
#include "browse/SheetBuild.h"
#include "fileops/FileCommands.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/FilePaths.h"
#include "imaging/ThumbnailPrefetch.h"
#include "ui/desktop/DisplayPlatform.h"
#include "ui/preview/SheetView.h"
#include "ui/services/KeyCapture.h"
#include "ui/services/Keyboard.h"
#include "ui/services/OutcomeMessage.h"
#include "ui/services/Pointer.h"
#include "ui/services/Prompts.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/WindowLook.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace umbravue::ui {

namespace {

constexpr int LegendBarHeight = 25;
constexpr QSize CountBoxSize(70, 25);
// The pointer moves up only below this screen row and left only right of this column.
constexpr int PointerTopLimit = 60;
constexpr int PointerLeftLimit = 30;
constexpr int PointerLimitMargin = 40;

QRect screenArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The picture of a cell: its thumbnail, or a null image for an empty frame.
QImage cellThumbnail(const std::function<QImage(const std::string&)>& load,
                     const std::filesystem::path& path)
{
    return fileops::thumbnailOrEmptyFrame([&] { return load(path.string()); });
}

}  // namespace

// A build under way. The window's thread takes it a cell at a time and alone changes the
// sheet's state; the worker threads only load thumbnails and announce each finished one.
struct PreviewWindow::BuildJob {
    BuildJob(PreviewWindow& window, const browse::SheetLayout& layout, int boxHeight)
        : photos(window.list()), steps(window.sheet_, layout), boxHeight(boxHeight),
          // Loaded ahead as far as one portion reaches; what is loaded beyond a stop is dropped.
          prefetch(
              layout.first,
              layout.first + std::min(layout.total, layout.maxRows * layout.cellsPerRow),
              [this, load = window.thumbnailLoad()](int position) {
                  return cellThumbnail(load, photos.pathAt(position));
              },
              0, [&window] { window.postBuildStep(); })
    {
    }

    const browse::PhotoList photos;  // the build keeps to the list it started with
    browse::SheetBuild steps;
    const int boxHeight;
    std::optional<browse::SheetCell> cell;  // begun, its thumbnail not drawn yet
    bool stopRequested = false;             // the window closed: no cell after this one
    // Last, so that its workers have stopped before the list they read goes.
    imaging::ThumbnailPrefetch prefetch;
};

PreviewWindow::PreviewWindow(PreviewHost& host, const char* objectName, Qt::WindowFlags flags)
    : QWidget(&host.previewParent(), flags), host_(host)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Предосмотр"));
    // The viewer waits while its preview is shown.
    setWindowModality(Qt::ApplicationModal);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->geometry().size() : QSize(800, 600);
    cursorLimitX_ = screenSize.width() - PointerLimitMargin;
    cursorLimitY_ = screenSize.height() - PointerLimitMargin;
    buildControls();
    buildMenu();
    buildKeys();
    keyCapture_ = new KeyCapture(
        this, [this](QKeyEvent& key) { return handleKey(key.key(), key.modifiers()); });
    fitToScreen();
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::buildControls()
{
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName("scrollArea");
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(false);
    // Always there, so the sheet's width and its columns do not change as it grows.
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fillBackground(*scrollArea_->viewport(), SheetBackground);
    scrollArea_->viewport()->installEventFilter(this);

    sheetView_ = new SheetView(scrollArea_);
    scrollArea_->setWidget(sheetView_);
    // The mouse carries the aim point along where the keys cannot move the pointer.
    sheetView_->setMouseTracking(true);
    sheetView_->installEventFilter(this);
    connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { updateHighlight(); });
    sheetView_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(sheetView_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu_->popup(sheetView_->mapToGlobal(at)); });
    connect(sheetView_, &SheetView::doubleClicked, this,
            [this] { runCommand(this, [this] { showInViewer(false); }); });

    legendBar_ = new QWidget(this);
    legendBar_->setObjectName("legendBar");
    fillBackground(*legendBar_, PreviewLegendColor);
    countBox_ = new QWidget(legendBar_);
    countBox_->setObjectName("countBox");
    fillBackground(*countBox_, Qt::black);
    countBox_->setGeometry(QRect(QPoint(0, 0), CountBoxSize));
    countLabel_ = new QLabel(countBox_);
    countLabel_->setObjectName("countLabel");
    countLabel_->setGeometry(4, 0, CountBoxSize.width() - 4, CountBoxSize.height());
    QPalette white = countLabel_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    countLabel_->setPalette(white);
    legendLabel_ = new QLabel(QString::fromUtf8(PreviewLegend), legendBar_);
    legendLabel_->setObjectName("legendLabel");
}

void PreviewWindow::buildMenu()
{
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName("contextMenu");
    const auto item = [this](const char* name, const char* caption) {
        return addMenuItem(*contextMenu_, name, caption, true);
    };
    copyAction_ = item("copyAction", "Копировать - C");
    infoAction_ = item("infoAction", "Имя - V");
    viewAction_ = item("viewAction", "Просмотр - Пробел");
    exitAction_ = item("exitAction", "Выход - Enter");
    pageForwardAction_ = item("pageForwardAction", "Загрузка вперёд - B");
    pageBackAction_ = item("pageBackAction", "Загрузка назад - N");

    // Every item acts on the photo the pointer was on when the menu opened.
    connect(contextMenu_, &QMenu::aboutToShow, this,
            [this] { runCommand(this, [this] { pickPhotoUnderPointer(); }); });
    connectCommand(copyAction_, &QAction::triggered, this, &PreviewWindow::copyPhoto);
    connectCommand(infoAction_, &QAction::triggered, this, &PreviewWindow::showPhotoInfo);
    connect(viewAction_, &QAction::triggered, this, [this] {
        if (sheet_.cellHit) runCommand(this, [this] { showChosenPhoto(true); });
    });
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);
    connectCommand(pageForwardAction_, &QAction::triggered, this, &PreviewWindow::pageForward);
    connectCommand(pageBackAction_, &QAction::triggered, this, &PreviewWindow::pageBack);
}

void PreviewWindow::buildKeys()
{
    const auto pickThen = [this](void (PreviewWindow::*command)()) {
        return [this, command] {
            pickPhotoUnderPointer();
            (this->*command)();
        };
    };
    keys_ = {
        {Qt::Key_Z, {}, [this] { scrollSheetBy(-ScrollKeyStep); }},
        {Qt::Key_X, {}, [this] { scrollSheetBy(ScrollKeyStep); }},
        {Qt::Key_Up, {}, [this] { movePointerBy(0, -PointerStep); }},
        {Qt::Key_Down, {}, [this] { movePointerBy(0, PointerStep); }},
        {Qt::Key_Right, {}, [this] { movePointerBy(PointerStep, 0); }},
        {Qt::Key_Left, {}, [this] { movePointerBy(-PointerStep, 0); }},
        {Qt::Key_Space, {}, [this] { showInViewer(); }},
        {Qt::Key_Return, {}, [this] { close(); }},
        {Qt::Key_Enter, {}, [this] { close(); }},
        {Qt::Key_C, {}, pickThen(&PreviewWindow::copyPhoto)},
        {Qt::Key_V, {}, pickThen(&PreviewWindow::showPhotoInfo)},
        {Qt::Key_B, [this] { return pageForwardAction_->isEnabled(); }, [this] { pageForward(); }},
        {Qt::Key_N, [this] { return pageBackAction_->isEnabled(); }, [this] { pageBack(); }},
    };
}

bool PreviewWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    bool taken = true;
    runCommand(this, [&] { taken = dispatchKey(keys_, key, modifiers); });
    return taken;
}

browse::PhotoList& PreviewWindow::list() const
{
    return host_.photoList();
}

void PreviewWindow::showChosenPhoto(bool byKeyboard)
{
    // The preview closes once a cell is chosen, also when the viewer cannot show its photo:
    // the error box then stands over the viewer, not over a preview left open.
    try {
        host_.showPickedPhoto(byKeyboard);
    } catch (...) {
        close();
        throw;
    }
    close();
}

std::optional<std::filesystem::path> PreviewWindow::photoToCopy()
{
    if (!sheet_.cellHit) return std::nullopt;
    std::filesystem::path photo = list().currentPath();
    if (!fileops::photoFileExists(photo)) {
        showOutcome(this, fileops::Outcome::NoFile);
        return std::nullopt;
    }
    return photo;
}

void PreviewWindow::fitToScreen()
{
    setGeometry(screenArea());
    layOut();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void PreviewWindow::layOut()
{
    const int barTop = height() - LegendBarHeight;
    scrollArea_->setGeometry(0, 0, width(), barTop);
    legendBar_->setGeometry(0, barTop, width(), LegendBarHeight);
    legendLabel_->setGeometry(CountBoxSize.width() + 6, 0, width() - CountBoxSize.width() - 6,
                              LegendBarHeight);
    // The whole legend shows on a narrow screen too (1024 wide): its letters get smaller.
    legendLabel_->setFont(fontFittingWidth(font(), legendLabel_->text(), legendLabel_->width()));
}

int PreviewWindow::scrollBoxWidth() const
{
    // Worked out from the box itself: a hidden window lays its viewport out only when shown.
    return scrollArea_->width() - scrollArea_->verticalScrollBar()->sizeHint().width();
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitToScreen();
    startAim();
    // Built once the window is on screen, so the user watches the cells appear.
    QMetaObject::invokeMethod(
        this, [this] { runCommand(this, [this] { buildThumbnailSheet(); }); },
        Qt::QueuedConnection);
}

void PreviewWindow::buildThumbnailSheet()
{
    // A hidden window was closed or discarded before its build was due.
    if (sheet_.built || build_ || !isVisible()) return;
    fitToScreen();
    const browse::SheetLayout layout =
        browse::planSheetBuild(sheet_, list().count(), scrollBoxWidth());
    sheetPlanned(layout);

    const int boxHeight = std::max(scrollArea_->height(), browse::sheetHeight(1));
    // The bitmap holds the rows one portion can reach; the control scrolls over the whole plan.
    const int bitmapRows = std::min(layout.rows, layout.maxRows + 1);
    sheetView_->startSheet(scrollBoxWidth(), std::max(boxHeight, browse::sheetHeight(layout.rows)),
                           std::max(boxHeight, browse::sheetHeight(bitmapRows)));
    scrollArea_->verticalScrollBar()->setValue(0);
    build_ = std::make_unique<BuildJob>(*this, layout, boxHeight);
    postBuildStep();
}

void PreviewWindow::postBuildStep()
{
    QMetaObject::invokeMethod(
        this, [this] { runCommand(this, [this] { stepBuild(); }); }, Qt::QueuedConnection);
}

// One step: the next cell is begun (Ctrl read once for it) with its empty frame, and drawn
// once its thumbnail is loaded; until then the step returns, and the load's announcement
// brings the next. Several steps may be posted at once: each only does what is due.
void PreviewWindow::stepBuild()
{
    if (!build_) return;  // posted for a build that has ended
    BuildJob& job = *build_;
    try {
        if (!job.cell) {
            const int rowsBefore = job.steps.rowsDone();
            const bool stop = job.stopRequested || ctrlHeld();
            // The Ctrl seam may run commands: one of them may have ended this build.
            if (build_.get() != &job) return;
            job.cell = job.steps.beginCell(stop);
            if (!job.cell) {
                followRows(rowsBefore);
                finishBuild();
                return;
            }
            sheetView_->drawEmptyCell(job.cell->origin);
        }
        if (!drawLoadedCell(job)) return;
    } catch (...) {
        dropBuild();
        throw;
    }
    postBuildStep();  // the next cell after the event loop has run
}

bool PreviewWindow::drawLoadedCell(BuildJob& job)
{
    const browse::SheetCell cell = *job.cell;
    std::optional<imaging::LoadedThumbnail> loaded = job.prefetch.tryTake(cell.position);
    if (!loaded) return false;
    job.cell.reset();
    ++thumbnailLoads_;
    // A photo gone since the list was made keeps its empty frame; only an error no photo
    // explains ends the build at this cell.
    if (fileops::photoFileExists(job.photos.pathAt(cell.position))) {
        if (loaded->error) std::rethrow_exception(loaded->error);
        sheetView_->drawThumbnail(cell.origin, loaded->image);
    }
    const int rowsBefore = job.steps.rowsDone();
    job.steps.endCell();
    followRows(rowsBefore);
    return true;
}

void PreviewWindow::followRows(int rowsBefore)
{
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setValue(bar->value() + (build_->steps.rowsDone() - rowsBefore) * browse::CellPitch);
}

void PreviewWindow::finishBuild()
{
    const int controlHeight = std::max(build_->boxHeight, build_->steps.surfaceHeight());
    build_.reset();
    sheetView_->setControlHeight(controlHeight);
    countLabel_->setText(QString::fromStdString(browse::sheetCountLabel(sheet_, list().count())));
    updateHighlight();
    // Closed during the build: the window goes now that the build has stopped.
    if (!isVisible()) discard();
}

void PreviewWindow::dropBuild()
{
    build_.reset();
    if (!isVisible()) discard();
}

QImage PreviewWindow::countedLoad(const std::filesystem::path& path)
{
    ++thumbnailLoads_;
    return cellThumbnail(thumbnailLoad(), path);
}

void PreviewWindow::redrawCell(const std::filesystem::path& path, browse::CellOrigin origin)
{
    sheetView_->drawEmptyCell(origin);
    sheetView_->drawThumbnail(origin, countedLoad(path));
}

void PreviewWindow::pageForward()
{
    // A build inside a running build would draw two sheets into one.
    if (building()) return;
    if (browse::pageForward(sheet_, list().count())) buildThumbnailSheet();
}

void PreviewWindow::pageBack()
{
    if (building()) return;
    if (browse::pageBack(sheet_, list().count())) buildThumbnailSheet();
}

bool PreviewWindow::pickPhotoUnderPointer()
{
    sheet_.cellHit = false;
    const int count = list().count();
    const std::optional<int> position = cellAt(aimPosition());
    if (!position || *position < 0 || *position >= count) return false;
    if (!fileops::photoFileExists(list().pathAt(*position))) return false;
    sheet_.cellHit = true;
    list().setPosition(*position);
    return true;
}

std::optional<int> PreviewWindow::cellAt(QPoint global) const
{
    const QPoint at = scrollArea_->viewport()->mapFromGlobal(global);
    return browse::hitTestCell(sheet_, list().count(), at.x(), at.y(),
                               scrollArea_->verticalScrollBar()->value());
}

void PreviewWindow::showInViewer(bool byKeyboard)
{
    if (pickPhotoUnderPointer()) showChosenPhoto(byKeyboard);
}

void PreviewWindow::showPhotoInfo()
{
    if (!sheet_.cellHit) return;
    const std::filesystem::path path = list().currentPath();
    QString folder = fromFsPath(path.parent_path());
    if (!folder.endsWith(u'/')) folder += u'/';
    describePhoto(
        path, [this, folder, position = list().position()](const PhotoDescription& photo) {
            const QStringList lines{folder, photo.name,
                                    QString::number(photo.size / 1000) + QStringLiteral(" КБ"),
                                    QString::number(position)};
            prompts().showMessage(this, lines.join(u'\n'));
        });
}

void PreviewWindow::describePhoto(const std::filesystem::path& path, const TellDescription& tell)
{
    tell({.name = fromFsPath(path.filename()), .size = base::InputFile(path).size()});
}

void PreviewWindow::scrollSheetBy(int dy)
{
    if (!scrollArea_->hasFocus()) scrollArea_->setFocus();
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    bar->setValue(bar->value() + dy);
}

void PreviewWindow::movePointerBy(int dx, int dy)
{
    const QPoint at = aimPosition();
    const bool free = (dy < 0 && at.y() > PointerTopLimit) || (dy > 0 && at.y() < cursorLimitY_) ||
                      (dx > 0 && at.x() < cursorLimitX_) || (dx < 0 && at.x() > PointerLeftLimit);
    if (!free) return;
    if (!aimsWithHighlight()) {
        movePointerTo(at + QPoint(dx, dy));
        return;
    }
    aim_ = at + QPoint(dx, dy);
    updateHighlight();
}

bool PreviewWindow::aimsWithHighlight() const
{
    return !displayPlatform().movesPointer;
}

QPoint PreviewWindow::aimPosition() const
{
    if (aimsWithHighlight() && aim_) return *aim_;
    return pointerPosition();
}

void PreviewWindow::startAim()
{
    if (!aimsWithHighlight() || aim_) return;
    // On the middle of the first cell, so the highlight is there from the first thumbnail on.
    const int middle = browse::SheetMargin + browse::FrameSize / 2;
    aim_ = scrollArea_->viewport()->mapToGlobal(QPoint(middle, middle));
}

void PreviewWindow::updateHighlight()
{
    if (!aimsWithHighlight() || !aim_) {
        sheetView_->setHighlight(std::nullopt);
        return;
    }
    const std::optional<int> position = cellAt(*aim_);
    sheetView_->setHighlight(position ? std::optional(browse::cellOriginOf(sheet_, *position))
                                      : std::nullopt);
}

void PreviewWindow::discardSheet()
{
    build_.reset();
    sheetView_->clear(scrollArea_->height());
    sheet_.built = false;
    // A hidden window gets no close event: it goes here.
    hide();
    discard();
}

void PreviewWindow::discard()
{
    deleteLater();
    emit gone();
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (build_) {
        // The build stops before its next cell; the window goes when it has stopped.
        build_->stopRequested = true;
        postBuildStep();
        return;
    }
    // A built sheet stays for the next opening, with its scroll position.
    if (sheet_.built) return;
    discard();
}

void PreviewWindow::wheelEvent(QWheelEvent* event)
{
    const int turn = event->angleDelta().y();
    // One step per message, whatever the size of the turn; away from the user scrolls up.
    if (turn != 0) scrollSheetBy(turn > 0 ? -WheelStep : WheelStep);
    event->accept();
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == sheetView_ && aimsWithHighlight() &&
        (type == QEvent::MouseMove || type == QEvent::MouseButtonPress ||
         type == QEvent::MouseButtonDblClick)) {
        // The mouse aims as the pointer does: the menu and a double-click act on its cell.
        aim_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        updateHighlight();
    }
    if (watched == scrollArea_->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace umbravue::ui
