/*
 * Builds the main window's controls, menu and keys, and shows the current encrypted photo,
 * deciphered while it is decoded. The constructor's steps run in a set order because later ones
 * use widgets made earlier. ipl() shows the photo at the list's position and stores its aspect,
 * from which resizeEvent() refits the picture. The program-wide key tables link the code window to
 * the rest: readyToOpen() refuses until a code is entered, and ipl() deciphers with them. Preview,
 * plain viewer and code commands first call stopForCommand(); help does not.
 */
#include "ui/Unit7.h"

#include "ui/FormLook.h"

#include "browse/Extensions.h"
#include "cipher/EncryptedPhotoReader.h"
#include "cipher/KeyTables.h"
#include "imaging/PhotoDecoder.h"
#include "ui/EncryptedPhotoDevice.h"
#include "ui/PanelButton.h"
#include "ui/Paths.h"
#include "ui/PhotoView.h"
#include "ui/Prompts.h"
#include "ui/Unit2.h"
#include "ui/Unit5.h"
#include "ui/Unit7g.h"
#include "ui/UserActivity.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <stdexcept>

namespace umbravue::ui {

namespace {

constexpr int ProgressStripHeight = 17;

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

// mainList_ is a member of this class, so it is constructed only after the ViewerWindow
// constructor has returned; the base must not use its contents before then.
TForm7::TForm7(QWidget* parent)
    : ViewerWindow(parent, mainList_, browse::ViewerKind::Main, MainBar, "Panel1",
                   QColor(35, 71, 71))
{
    setObjectName("Form7");
    setWindowTitle("Umbravue");
    setMinimumSize(646, 400);
    // Has to be set before buildOwnControls() and buildMenu(): the progress strip is made a child
    // of Panel1, and the popup menu is attached to it.
    Panel1 = viewArea_;
    buildOwnControls();
    buildMenu();
    connectFileCommands();
    buildKeys();

    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    connect(Timer2, &QTimer::timeout, this, &TForm7::Timer2Timer);
    Timer2->start(UserActivityIntervalMs);
}

TForm7::~TForm7() = default;

void TForm7::buildOwnControls()
{
    // The three controls continue the bar where MainBar's open button ends (420) and run edge to
    // edge to its full width: 420 to 507, 507 to 554, 554 to 626. Moving one edge means moving its
    // neighbour and the plan's numbers too.
    Panel9 = addBarButton("Panel9", "Шифровать", "", 420, 507);
    CheckBox2 = new QCheckBox("Всё", Panel2);
    CheckBox2->setObjectName("CheckBox2");
    placeInBar(CheckBox2, 507, 554);
    Panel14 = addBarButton("Panel14", "Просмотр", "", 554, 626);
    connect(Panel9, &PanelButton::clicked, this, &TForm7::Panel9Click);
    connect(Panel14, &PanelButton::clicked, this, &TForm7::Panel14Click);

    // A child of the view area, so it lies over the photo and takes no room from it. It stays
    // hidden until showProgress(true).
    Panel13 = new QWidget(Panel1);
    Panel13->setObjectName("Panel13");
    ProgressBar1 = new QProgressBar(Panel13);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setMinimum(0);
    ProgressBar1->setTextVisible(false);
    Panel13->hide();
}

void TForm7::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    const auto item = [this](const char* name, const char* caption, bool enabled) {
        return addMenuItem(*PopupMenu1, name, caption, enabled);
    };
    // Items that need an open photo start disabled and are switched on by enableAfterOpen(). Code,
    // help and exit work from the start.
    mN1 = item("mN1", "Назад", false);
    mN2 = item("mN2", "Стоп", false);
    mN3 = item("mN3", "Вперёд", false);
    mN4 = item("mN4", "Копировать файл - стр. вверх", false);
    mN5 = item("mN5", "Переместить файл", false);
    mN6 = item("mN6", "Удалить файл", false);
    mN7 = item("mN7", "Дешифровать всё", false);
    mn8 = item("mn8", "Код", true);
    mn10 = item("mn10", "Справка", true);
    mn9 = item("mn9", "Выход", true);

    // The navigation items act only while their buttons do.
    connect(mN1, &QAction::triggered, this, [this] {
        if (Panel5->isEnabled()) Panel5Click();
    });
    connect(mN2, &QAction::triggered, this, [this] {
        if (Panel4->isEnabled()) Panel4Click();
    });
    connect(mN3, &QAction::triggered, this, [this] {
        if (Panel3->isEnabled()) Panel3Click();
    });
    connect(mn8, &QAction::triggered, this, &TForm7::mn8Click);
    connect(mn10, &QAction::triggered, this, &TForm7::mn10Click);
    connect(mn9, &QAction::triggered, this, &TForm7::mn9Click);

    // The menu is attached to both the view area and the picture in it. The click position is
    // relative to the widget that was hit, so that same widget must translate it to screen
    // coordinates.
    for (QWidget* area : {static_cast<QWidget*>(Panel1), static_cast<QWidget*>(Image1)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& at) { PopupMenu1->popup(area->mapToGlobal(at)); });
    }
}

void TForm7::buildKeys()
{
    KeyMap keys = sharedKeys();
    // Up goes through the menu item, so the key follows the item's enabled state and runs whatever
    // is connected to it.
    keys.push_back({Qt::Key_Up, [this] { return mN4->isEnabled(); }, [this] { mN4->trigger(); }});
    keys.push_back({Qt::Key_9, {}, [this] { Panel11Click(); }});
    keys.push_back({Qt::Key_E, {}, [this] { mn9Click(); }});
    // "Руч.", "1", "2", "3", "5", "10", "20" on the keys 8, 1, 2, 3, 5, 6, 7; 4 and 0 are free.
    addChoiceKeys(keys,
                  {Qt::Key_8, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_5, Qt::Key_6, Qt::Key_7});
    setKeyMap(std::move(keys));
}

// Until a photo has been shown, the stored aspect is its initial 0.0, and fitImage() is called
// with that.
void TForm7::resizeEvent(QResizeEvent* event)
{
    ViewerWindow::resizeEvent(event);
    // Refit from the stored aspect: the photo is not decoded again.
    fitImage(photoAspect_, browse::Centring::MainWindow);
    placeProgressStrip();
}

void TForm7::placeProgressStrip()
{
    // Covers the lowest 17 pixels of the view: with Panel1 600 high, the strip starts at 583.
    Panel13->setGeometry(0, Panel1->height() - ProgressStripHeight, Panel1->width(),
                         ProgressStripHeight);
    ProgressBar1->setGeometry(0, 0, Panel13->width(), Panel13->height());
}

void TForm7::showProgress(bool visible)
{
    placeProgressStrip();
    Panel13->setVisible(visible);
    // Brings the strip in front of its siblings in Panel1, which would otherwise be able to cover
    // it.
    Panel13->raise();
}

// Shows the photo at the list's current position. A missing file, another code or damaged data
// only changes the status line and returns, leaving the previous picture, aspect and photoShown_
// as they were. A photo that deciphers but cannot be decoded throws std::runtime_error, so callers
// must be ready for that.
void TForm7::ipl()
{
    // A key or tick already waiting is handled first, inside this step.
    QCoreApplication::processEvents();
    // Position and path are read after the waiting events have run, so they reflect any move those
    // events made.
    const browse::PhotoList& list = photoList();
    Label2->setText(QString::number(list.position()));
    showPosition();

    // Deciphered while the decoder reads it: the whole plain photo is never in memory, and
    // each piece is wiped as the reader moves on.
    cipher::EncryptedPhotoReader reader(cipher::programKeyTables(), list.currentPath());
    switch (reader.result()) {
    case cipher::ReadResult::Missing:
        setStatus(NoFileStatus);
        return;
    case cipher::ReadResult::WrongCode:
        setStatus(OtherCodeStatus);
        return;
    case cipher::ReadResult::Damaged:
        setStatus(DamagedStatus);
        return;
    case cipher::ReadResult::Ok:
        break;
    }
    // Built on reader, which is declared first and therefore destroyed after it. Keep this order.
    EncryptedPhotoDevice device(reader);
    imaging::DecodedPhoto decoded = imaging::decodePhotoDevice(device, screenSize_);
    const QString path = fromFsPath(list.currentPath());
    if (!decoded.ok())
        throw std::runtime_error(
            QString("Фото не удалось показать: %1\n%2").arg(path, decoded.error).toStdString());

    Image1->setPicture(std::move(decoded.image));
    photoShown_ = true;
    setStatus(path);
    // Taken from the full size, not from the image, which was decoded with the screen size as a
    // parameter and has already been moved into Image1.
    photoAspect_ = browse::aspectOf(decoded.fullSize.width(), decoded.fullSize.height());
    fitImage(photoAspect_, browse::Centring::MainWindow);
}

// Returns false even when the user has just accepted a code; the next attempt finds codeEntered
// set and goes on.
bool TForm7::readyToOpen()
{
    if (cipher::programKeyTables().codeEntered) return true;
    openCodeWindow();
    return false;
}

QString TForm7::openFilter() const
{
    return QStringLiteral("Зашифрованное фото (*.zelt)|*.zelt");
}

void TForm7::enableAfterOpen(bool navigable)
{
    for (QAction* item : {mN4, mN5, mN6, mN7}) item->setEnabled(true);
    // Once enabled, the navigation items stay so; they act only through their buttons.
    if (navigable)
        for (QAction* item : {mN1, mN2, mN3}) item->setEnabled(true);
}

void TForm7::Panel8Click()
{
    stopForCommand();
    // In full screen the window stays borderless and screen-sized, but no longer on top, so
    // the preview comes in front of it.
    if (inFullScreen() && windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        // Changing a window flag hides a visible window in Qt, so show() must follow.
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        show();
    }
}

// Opens the plain viewer beside this window. Panel9 and Panel14 are disabled until the viewer
// reports that it closed, so these buttons cannot start encryption or a second viewer meanwhile.
// The viewer works on plainList_, which belongs to this window and so keeps its contents for the
// next viewer.
void TForm7::Panel14Click()
{
    stopForCommand();
    auto* viewer = new TForm7g(this, plainList_, screenSize_);
    Form7g = viewer;
    Panel9->setEnabled(false);
    Panel14->setEnabled(false);
    connect(viewer, &TForm7g::closed, this, [this] {
        Panel9->setEnabled(true);
        Panel14->setEnabled(true);
    });
    viewer->show();
}

void TForm7::mn8Click()
{
    stopForCommand();
    openCodeWindow();
}

void TForm7::mn10Click()
{
    // The slideshow goes on behind the help window.
    showHelp(this);
}

void TForm7::mn9Click()
{
    // Goes through closeEvent(), so leaving by menu or key emits closed() just as the window's own
    // close button does.
    close();
}

void TForm7::Timer2Timer()
{
    simulateUserActivity();
}

void TForm7::openCodeWindow()
{
    // The result is not needed here: an accepted code is already in the key tables, where
    // readyToOpen() looks for it.
    askForCode(this, cipher::programKeyTables());
}

void TForm7::closeEvent(QCloseEvent* event)
{
    event->accept();
    emit closed();
}

}  // namespace umbravue::ui
