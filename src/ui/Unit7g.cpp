/*
 * Shows ordinary photos in a viewer window and keeps the current one decoded, so that a resize or
 * a full-screen toggle only refits it. Navigation and opening set the reload mark; ipl then has
 * the file decoded, updates the labels and fits the picture. The held flag and the reload mark
 * together decide whether the disk is read: either a set mark or nothing held forces a read.
 * Resizes reach ipl through a timer, full-screen toggles directly. Buttons, menu items and keys
 * lead to the same handlers.
 */
#include "ui/Unit7g.h"

#include "ui/FormLook.h"

#include "browse/Extensions.h"
#include "imaging/PhotoDecoder.h"
#include "ui/PanelButton.h"
#include "ui/Paths.h"
#include "ui/PhotoView.h"
#include "ui/Prompts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <stdexcept>

namespace umbravue::ui {

namespace {

constexpr int RefitDelayMs = 100;

// Each control runs from its own x to the next one less a 2 pixel gap: the preview button gets 174
// - 83 - 2 = 89 pixels. The stretches 349 to 432 and 499 to 550 are left for the two buttons this
// window adds itself.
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

constexpr const char* PlainFilter =
    "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
    "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*.rle";

}  // namespace

// The order matters: connectFileCommands needs the copy button and the menu actions, and buildKeys
// captures those actions, so controls and menu come first.
TForm7g::TForm7g(QWidget* owner, browse::PhotoList& list, QSize screenSize)
    : ViewerWindow(owner, list, browse::ViewerKind::Plain, PlainBar, "Panel13", QColor(2, 55, 68))
{
    setObjectName("Form7g");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Umbravue  Просмотр");
    setMinimumSize(520, 400);
    // A valid size from the caller replaces the one the base class measured. It is passed to the
    // decoder and also sets the full-screen size.
    if (screenSize.isValid()) screenSize_ = screenSize;
    Panel13 = viewArea_;
    buildOwnControls();
    buildMenu();
    connectFileCommands();
    buildKeys();

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(RefitDelayMs);
    connect(Timer2, &QTimer::timeout, this, &TForm7g::Timer2Timer);
}

TForm7g::~TForm7g() = default;

void TForm7g::buildOwnControls()
{
    Panel7 = addBarButton("Panel7", "Копировать", "Стрелка вверх", 349, 432);
    Panel1 = addBarButton("Panel1", "Обои", "Установить обои на рабочий стол - F2", 499, 550);
    Panel7->setEnabled(false);
    Panel1->setEnabled(false);
}

void TForm7g::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    const auto item = [this](const char* name, const char* caption) {
        return addMenuItem(*PopupMenu1, name, caption, false);
    };
    mn1 = item("mn1", "Назад");
    mn2 = item("mn2", "Стоп");
    mn3 = item("mn3", "Вперёд");
    mn4 = item("mn4", "Копировать файл");
    mn5 = item("mn5", "Переместить файл");
    mn6 = item("mn6", "Удалить файл");
    mn7 = item("mn7", "Сжать фото");
    mn8 = item("mn8", "Преобразовать, коп. перем. файлы");
    mn10 = item("mn10", "Масштабировать фото");
    pG1 = item("pG1", "Повернуть вправо - G");
    F1 = item("F1", "Повернуть влево - F");
    mn11 = item("mn11", "Установить обои на рабочий стол");
    mn11->setShortcut(Qt::Key_F2);
    mn11->setShortcutContext(Qt::WindowShortcut);
    // F2 works with the menu closed too.
    addAction(mn11);

    // The button's state is tested again on each trigger, because the menu item may be enabled
    // while its button is not.
    connect(mn1, &QAction::triggered, this, [this] {
        if (Panel5->isEnabled()) Panel5Click();
    });
    connect(mn2, &QAction::triggered, this, [this] {
        if (Panel4->isEnabled()) Panel4Click();
    });
    connect(mn3, &QAction::triggered, this, [this] {
        if (Panel3->isEnabled()) Panel3Click();
    });

    // The menu belongs to the whole window.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
}

void TForm7g::buildKeys()
{
    KeyMap keys = sharedKeys();
    // Captured as a predicate, so the state is read when the key is pressed and not when the table
    // is built. Both rotations have to be enabled for either key to work.
    const auto rotateEnabled = [this] { return pG1->isEnabled() && F1->isEnabled(); };
    keys.push_back({Qt::Key_Up, [this] { return mn4->isEnabled(); }, [this] { mn4->trigger(); }});
    keys.push_back({Qt::Key_E, {}, [this] { close(); }});
    keys.push_back({Qt::Key_G, rotateEnabled, [this] { pG1->trigger(); }});
    keys.push_back({Qt::Key_F, rotateEnabled, [this] { F1->trigger(); }});
    // "Руч.", "1", "2", "3", "5", "10", "20" on the keys 7, 1, 2, 3, 4, 5, 6; 8, 9, 0 are free.
    addChoiceKeys(keys,
                  {Qt::Key_7, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6});
    setKeyMap(std::move(keys));
}

// Redraws the current photo, reading the file only if the mark is set or nothing is held. If the
// file is missing it returns early, leaving the labels' position and the picture alone; if
// decoding fails the exception passes through to the caller.
void TForm7g::ipl()
{
    if (reloadMark_ == 1 || !held_) {
        if (!loadCurrentPhoto()) return;
    }
    setStatus(fromFsPath(photoList().currentPath()));
    Label2->setText(QString::number(photoList().position()));
    showPosition();
    // True only after a fresh load, since held_ is set here and nowhere else. A redraw of the held
    // photo skips this block.
    if (!held_) {
        for (QAction* item : {mn4, mn5, mn6, mn7, mn8, mn10}) item->setEnabled(true);
        held_ = true;
    }
    fitImage(photoAspect_, browse::Centring::PlainViewer);
    Image1->setPicture(heldPhoto_);
    imageShown_ = true;
}

// Returns false for a missing file and throws for one that cannot be decoded. Only on true are the
// photo, its size and its aspect replaced.
bool TForm7g::loadCurrentPhoto()
{
    const std::filesystem::path& path = photoList().currentPath();
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
        // The photo on screen and its position stay. The reload mark stays set, so a
        // later redraw checks the file again instead of showing the held photo under
        // the missing file's name.
        setStatus(NoFileStatus);
        return false;
    }
    // The old photo is dropped before the new one is decoded, so the two are not both owned by
    // this window at once. It also clears held_, which sends ipl through its enabling block.
    if (reloadMark_ == 1 && held_) releasePhoto();
    reloadMark_ = 0;

    imaging::DecodedPhoto decoded = imaging::decodePhotoFile(fromFsPath(path), screenSize_);
    ++decodeCount_;
    if (!decoded.ok()) {
        // Nothing usable is held: the next redraw reads the file again.
        reloadMark_ = 1;
        throw std::runtime_error(QString("Фото не удалось показать: %1\n%2")
                                     .arg(fromFsPath(path), decoded.error)
                                     .toStdString());
    }
    heldPhoto_ = std::move(decoded.image);
    photoSize_ = decoded.fullSize;
    photoAspect_ = browse::aspectOf(photoSize_.width(), photoSize_.height());
    return true;
}

// Clearing held_ is enough to make the next ipl read the file, even with the reload mark at 0.
void TForm7g::releasePhoto()
{
    heldPhoto_ = QImage();
    held_ = false;
}

QString TForm7g::openFilter() const
{
    return QString::fromUtf8(PlainFilter);
}

void TForm7g::openDialogCancelled()
{
    activateWindow();
}

// The three navigation items are enabled only for a navigable list. Nothing here disables an item
// again.
void TForm7g::enableAfterOpen(bool navigable)
{
    for (QAction* item : {mn4, mn5, mn6, mn7, mn8, mn10, mn11, pG1, F1}) item->setEnabled(true);
    Panel7->setEnabled(true);
    Panel1->setEnabled(true);
    if (navigable)
        for (QAction* item : {mn1, mn2, mn3}) item->setEnabled(true);
}

void TForm7g::Panel8Click()
{
    stopForCommand();
    releasePhoto();
}

// A running timer is not restarted, so a long drag is refitted as it goes on: resizes at 0, 40 and
// 80 ms share the tick at about 100 ms. Before the first photo is shown there is nothing to refit.
void TForm7g::resizeEvent(QResizeEvent* event)
{
    ViewerWindow::resizeEvent(event);
    if (imageShown_ && !Timer2->isActive()) Timer2->start();
}

void TForm7g::Timer2Timer()
{
    // The skipped tick leaves the timer running, so the refit comes one interval later, about 200
    // ms after the resize.
    if (skipOne_) {
        skipOne_ = false;
        return;
    }
    Timer2->stop();
    ipl();
}

// Refuses the toggle until a photo has been shown. The toggle redraws by itself in
// afterFullScreenToggle, so the next timer tick is marked to be passed over.
bool TForm7g::readyForFullScreen()
{
    skipOne_ = true;
    return imageShown_;
}

void TForm7g::afterFullScreenToggle()
{
    ipl();
    activateWindow();
}

// The signal goes out while the window still exists: delete-on-close destroys it only after this
// handler returns.
void TForm7g::closeEvent(QCloseEvent* event)
{
    releasePhoto();
    event->accept();
    emit closed();
}

}  // namespace umbravue::ui
