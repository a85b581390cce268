#include "ui/viewer/ViewerWindow.h"

#include "browse/Navigation.h"

#include "ui/preview/PreviewWindow.h"
#include "ui/services/KeyCapture.h"
#include "ui/services/RunCommand.h"
#include "ui/viewer/VideoShow.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/Fonts.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"
#include "ui/widgets/WindowLook.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace umbravue::ui {

namespace {

constexpr int BarHeight = 25;
constexpr int ButtonHeight = 21;
constexpr int LabelHeight = 14;
// A resize drops the pictures decoded ahead; they are decoded again for the new size once
// the user has stopped resizing this long.
constexpr int AheadAfterResizeMs = 150;

QLabel* whiteLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QPalette colors = label->palette();
    // QLabel draws its text in the WindowText role; the change is made on a copy of the palette,
    // so it takes effect only with setPalette.
    colors.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colors);
    return label;
}

QSize primaryScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(758, 515);
}

QSize inDevicePixels(QSize size, qreal ratio)
{
    return (QSizeF(size) * ratio).toSize();
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent, browse::PhotoList& list, browse::ViewerKind kind,
                           const BarPlan& plan, const QColor& viewColor,
                           ViewerFileCommands::Traits fileTraits)
    : QWidget(parent, Qt::Window), list_(list), kind_(kind), roomUnderView_(plan.roomUnderView),
      fileCommands_(*this, std::move(fileTraits))
{
    setFont(fontInPoints("Tahoma", 8));
    // The strip under the photo has the colour of the viewing area, so the white labels
    // stand out on it.
    fillBackground(*this, viewColor);
    setAcceptDrops(true);

    screenSize_ = primaryScreenSize();

    viewingArea_ = new ViewingArea(viewColor, this);
    photoView_ = new PhotoView(viewingArea_);
    photoView_->setGeometry(0, 0, 0, 0);
    videoShow_ = new VideoShow(*photoView_, *viewingArea_);
    pathLabel_ = whiteLabel("pathLabel", this);
    positionLabel_ = whiteLabel("positionLabel", this);
    buildBar(plan);

    slideshowTimer_ = new QTimer(this);
    slideshowTimer_->setObjectName("slideshowTimer");
    slideshowTimer_->setInterval(browse::StartIntervalMs);
    connectCommand(slideshowTimer_, &QTimer::timeout, this, &ViewerWindow::advanceSlideshow);
    connectCommand(viewingArea_, &ViewingArea::doubleClicked, this,
                   &ViewerWindow::toggleFullScreen);
    connectCommand(photoView_, &PhotoView::doubleClicked, this, &ViewerWindow::toggleFullScreen);
    connect(photoView_, &PhotoView::clicked, videoShow_, &VideoShow::togglePlaying);
    connect(videoShow_, &VideoShow::failed, this, &ViewerWindow::setStatus);
    connect(videoShow_, &VideoShow::frameSizeKnown, this,
            [this](QSize size) { runCommand(this, [&] { fitVideo(size); }); });

    aheadTimer_ = new QTimer(this);
    aheadTimer_->setSingleShot(true);
    aheadTimer_->setInterval(AheadAfterResizeMs);
    connect(aheadTimer_, &QTimer::timeout, this, [this] { planPhotosAhead(); });

    keyCapture_ = new KeyCapture(
        this, [this](QKeyEvent& key) { return handleKey(key.key(), key.modifiers()); });

    resize(758, 515);
    // A hidden window gets its resize event only when shown; the start layout is needed now.
    layOut();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::buildBar(const BarPlan& plan)
{
    buttonBar_ = new QFrame(this);
    buttonBar_->setObjectName("buttonBar");
    buttonBar_->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fillBackground(*buttonBar_, ButtonNormalColor);
    buttonBar_->resize(plan.barWidth, BarHeight);

    // Each button is given the start of its right neighbour as its end, so moving one x in the
    // plan also changes the width of the button before it.
    collapseButton_ =
        addBarButton("collapseButton", "< >", "Нажмите клавишу 9", plan.collapseX, plan.choicesX);
    previewButton_ = addBarButton("previewButton", "Предосмотр", "Нажмите клавишу - Enter, Пробел",
                                  plan.previewX, plan.backX);
    backButton_ = addBarButton("backButton", "Назад", "Стрелка влево", plan.backX, plan.stopX);
    stopButton_ = addBarButton("stopButton", "Стоп", "Стрелка вниз", plan.stopX, plan.forwardX);
    forwardButton_ =
        addBarButton("forwardButton", "Вперёд", "Стрелка вправо", plan.forwardX, plan.forwardEndX);
    openButton_ = addBarButton("openButton", "Открыть", "", plan.openX, plan.openEndX);
    // No list is open yet. The key bindings test the same flags, so the arrows, Enter and Space
    // are held back as well.
    for (PanelButton* button : {previewButton_, backButton_, stopButton_, forwardButton_})
        button->setEnabled(false);
    connectCommand(collapseButton_, &PanelButton::clicked, this,
                   &ViewerWindow::toggleIntervalChoices);
    // The pointer names a virtual method, so a click reaches the derived window's openPreview.
    connectCommand(previewButton_, &PanelButton::clicked, this, &ViewerWindow::openPreview);
    connectCommand(backButton_, &PanelButton::clicked, this, &ViewerWindow::goBack);
    connectCommand(stopButton_, &PanelButton::clicked, this, &ViewerWindow::stopSlideshow);
    connectCommand(forwardButton_, &PanelButton::clicked, this, &ViewerWindow::goForward);
    connectCommand(openButton_, &PanelButton::clicked, this, &ViewerWindow::openPhoto);

    intervalChoices_ = new QFrame(buttonBar_);
    intervalChoices_->setObjectName("intervalChoices");
    fillBackground(*intervalChoices_, ButtonNormalColor);
    // Starts collapsed. The radio buttons are children of this frame and are clipped to it, so its
    // width alone decides which of them can be seen.
    intervalChoices_->setGeometry(plan.choicesX, 2, ChoicesCollapsedWidth, ButtonHeight);
    buildChoices();
    // Expanded, the choices lie over the buttons next to them.
    intervalChoices_->raise();
}

void ViewerWindow::buildChoices()
{
    struct Choice {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The order is a contract: the same index is used for choices_, for the planned widths and for
    // the digit keys given to addChoiceKeys.
    static constexpr Choice ChoicePlan[] = {
        {"manualChoice", "Руч.", "Нажмите клавишу 8"},
        {"interval1sChoice", "1", "Нажмите клавишу 1"},
        {"interval2sChoice", "2", "Нажмите клавишу 2"},
        {"interval3sChoice", "3", "Нажмите клавишу 3"},
        {"interval5sChoice", "5", "Нажмите клавишу 5"},
        {"interval10sChoice", "10", "Нажмите клавишу 6"},
        {"interval20sChoice", "20", "Нажмите клавишу 7"},
    };
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        auto* choice = new QRadioButton(QString::fromUtf8(ChoicePlan[i].caption), intervalChoices_);
        choice->setObjectName(ChoicePlan[i].name);
        choice->setToolTip(QString::fromUtf8(ChoicePlan[i].hint));
        // clicked comes only from the user, while setChecked in code does not emit it. Checking
        // the first choice below therefore runs no command.
        connect(choice, &QRadioButton::clicked, this, [this, choice] {
            runCommand(this, [this, choice] { applyIntervalChoice(choice); });
        });
        choices_[i] = choice;
    }
    placeChoices();
    choices_[0]->setChecked(true);
}

// The choices keep their planned places (manual 44 wide, the others 34) where the captions fit
// in them on this system's font; otherwise each gets the room its caption needs and the spare
// room of the expanded panel is shared out between them. Collapsed, the panel shows manual only.
void ViewerWindow::placeChoices()
{
    // Traced: manual runs from 2 to 46 and the next choice starts at 48, exactly the collapsed
    // width, so it is hidden then. The others follow every 35 pixels, and the last runs from 223
    // to 257, the expanded width.
    constexpr std::array<int, 7> Planned{44, 34, 34, 34, 34, 34, 34};
    std::array<int, 7> needed{};
    int neededSum = 0;
    bool plannedFits = true;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        needed[i] = choices_[i]->sizeHint().width();
        plannedFits = plannedFits && needed[i] <= Planned[i];
        neededSum += needed[i];
    }
    if (plannedFits) {
        int x = 2;
        for (std::size_t i = 0; i < choices_.size(); ++i) {
            choices_[i]->setGeometry(x, 1, Planned[i], ButtonHeight - 2);
            x += Planned[i] + (i == 0 ? 2 : 1);
        }
        return;
    }
    const int gaps = int(choices_.size()) - 1;
    const int spare = std::max(0, ChoicesExpandedWidth - neededSum);
    // The sum cannot be zero here, since at least one caption needs more than its planned width.
    // With a sum of 300 the factor is about 0.857, and a caption needing 40 gets 34.
    const double shrink = std::min(1.0, double(ChoicesExpandedWidth) / neededSum);
    int x = 0;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        const int width = int(needed[i] * shrink);
        choices_[i]->setGeometry(x, 1, width, ButtonHeight - 2);
        // The remainder goes to the first gaps, one pixel each: 17 spare pixels over 6 gaps give
        // five gaps of 3 and one of 2.
        const int gap = spare / gaps + (int(i) < spare % gaps ? 1 : 0);
        // After manual the gap is widened if necessary so that the second choice starts no earlier
        // than the collapsed edge: a width of 40 gets a gap of at least 8.
        x += width + (i == 0 ? std::max(gap, ChoicesCollapsedWidth - width) : gap);
    }
}

PanelButton* ViewerWindow::addBarButton(const QString& name, const QString& caption,
                                        const QString& hint, int x, int nextX)
{
    auto* button = new PanelButton(name, caption, buttonBar_);
    button->setHint(hint);
    // The window's key map takes Space and Return whatever has the focus, and every command
    // of the bar has its key or menu item: a focus mark on a panel would promise what Space
    // does not do here.
    button->setFocusPolicy(Qt::NoFocus);
    placeInBar(button, x, nextX);
    return button;
}

void ViewerWindow::placeInBar(QWidget* control, int x, int nextX)
{
    // Two pixels stay free before the neighbour: from 100 to 160 the control is 58 wide.
    control->setGeometry(x, 2, nextX - x - 2, ButtonHeight);
    // Null while buildBar adds its own buttons. Controls added later would otherwise stack above
    // the choices and cover them when expanded.
    if (intervalChoices_) intervalChoices_->raise();
}

QSize ViewerWindow::viewSize() const
{
    return viewingArea_->size();
}

QSize ViewerWindow::photoDecodeBound() const
{
    return inDevicePixels(screenSize_, devicePixelRatioF());
}

QSize ViewerWindow::newViewerPhotoDecodeBound()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return inDevicePixels(primaryScreenSize(), screen ? screen->devicePixelRatio() : 1.0);
}

void ViewerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
    // A new size of the photo area drops the pictures ahead, drawn for the old one.
    if (loader_ && aheadArea_ != viewSize()) {
        loader_->planAhead({});
        aheadTimer_->start();
    }
}

void ViewerWindow::readPhotosWith(fileops::ScreenPhotoLoader::Read read)
{
    loader_ = std::make_unique<fileops::ScreenPhotoLoader>(
        this, std::move(read),
        [this](const std::function<void()>& landing) { runCommand(this, landing); });
}

void ViewerWindow::requestCurrentPhoto(fileops::ScreenPhotoLoader::Landed landed)
{
    try {
        loader_->show(list_.currentPath(), photoDecodeBound(),
                      [this, landed = std::move(landed)](fileops::ScreenPhoto photo) {
                          landed(std::move(photo));
                          paintChangesNow();
                      });
    } catch (...) {
        planPhotosAhead();  // also when the photo, decoded ahead, fails to show at once
        throw;
    }
    planPhotosAhead();
}

// A picture decoded ahead lands inside the key's handler, and the reads ahead it makes room
// for start on every core the moment it returns: painted later, the frame would wait for a
// core behind them. So what the landing changed is painted and flushed before they start.
void ViewerWindow::paintChangesNow()
{
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

void ViewerWindow::endPhotoReads()
{
    loader_.reset();
}

void ViewerWindow::shownWithoutRead()
{
    loader_->forgetShown();
    planPhotosAhead();
}

void ViewerWindow::dropPhotosOnTheirWay()
{
    aheadTimer_->stop();
    if (loader_) loader_->dropAll();
}

void ViewerWindow::planPhotosAhead()
{
    if (!loader_) return;
    aheadArea_ = viewSize();
    fileops::PhotosAheadPlan plan;
    for (const int position : browse::positionsAhead(list_, direction_))
        if (std::string path = list_.pathAt(position); decodesAhead(path))
            plan.paths.push_back(std::move(path));
    // Never larger than the shown photo's own bound.
    plan.box = (QSizeF(viewSize()) * devicePixelRatioF()).toSize().boundedTo(photoDecodeBound());
    plan.drawnSize = [area = viewSize(), ratio = devicePixelRatioF(),
                      centring = kind_ == browse::ViewerKind::Main
                                     ? browse::Centring::MainWindow
                                     : browse::Centring::PlainViewer](QSize fullSize) {
        const browse::Fit fit = browse::fitPhoto(area.width(), area.height(), fullSize.width(),
                                                 fullSize.height(), centring);
        return (QSizeF(fit.width, fit.height) * ratio).toSize();
    };
    loader_->planAhead(std::move(plan));
}

bool ViewerWindow::pictureTooSmall(QSize picture, QSize fullSize) const
{
    const QSize needed = (QSizeF(viewSize()) * devicePixelRatioF()).toSize().boundedTo(fullSize);
    return picture.width() < needed.width() && picture.height() < needed.height();
}

void ViewerWindow::layOut()
{
    const int w = width();
    const int h = height();
    // In full screen the viewing area takes the whole height; otherwise a client height of 515
    // with 45 reserved leaves 470.
    viewingArea_->setGeometry(0, 0, w, fullScreen_ ? h : h - roomUnderView_);
    buttonBar_->move(buttonBar_->x(), h - roomUnderView_ + 2);
    centreBar();
    // Moved before showPosition, because fitStatus measures the room from this label's x.
    pathLabel_->move(4, h - LabelHeight - 1);
    showPosition();
}

void ViewerWindow::centreBar()
{
    // A bar wider than the window (the plain viewer's, below 550) is centred as well: its
    // two ends lose the same few pixels and every button stays in the window.
    buttonBar_->move((viewingArea_->width() - buttonBar_->width()) / 2, buttonBar_->y());
}

void ViewerWindow::setStatus(const QString& text)
{
    // Kept whole, since each later fit must shorten the original text and not an already shortened
    // one.
    statusText_ = text;
    pathLabel_->setToolTip(text);
    fitStatus();
}

// A path longer than the room left of the position is shortened in its middle, so the
// position stays readable and both ends of the path show.
void ViewerWindow::fitStatus()
{
    // Leaves 8 pixels between the labels. In a narrow window this can turn negative, which is why
    // it is raised to 0 below.
    const int room = positionLabel_->x() - pathLabel_->x() - 8;
    pathLabel_->setText(
        pathLabel_->fontMetrics().elidedText(statusText_, Qt::ElideMiddle, std::max(room, 0)));
    pathLabel_->resize(pathLabel_->sizeHint().width(), LabelHeight);
}

void ViewerWindow::showListPosition()
{
    // A new number may be wider or narrower, so the label has to be placed again and the path
    // refitted.
    positionLabel_->setText(QString::number(list_.position()));
    showPosition();
}

void ViewerWindow::showPosition()
{
    // Sized before it is moved, as the right alignment uses the new width: 20 wide in a window of
    // 758 starts at 734.
    positionLabel_->resize(positionLabel_->sizeHint().width(), LabelHeight);
    positionLabel_->move(width() - positionLabel_->width() - 4, height() - LabelHeight - 1);
    fitStatus();
}

std::runtime_error ViewerWindow::photoNotShown(const QString& path, const QString& reason)
{
    // The name and the position under the view are those of the photo the commands act on.
    photoView_->clearPicture();
    setStatus(path);
    showListPosition();
    // The error is returned, not thrown, so the caller has to throw it. Passing both texts to one
    // arg call keeps a "%2" inside the path from being replaced by the reason.
    return std::runtime_error(
        QString("Фото не удалось показать: %1\n%2").arg(path, reason).toStdString());
}

void ViewerWindow::fitImage(double aspect, browse::Centring centring)
{
    const QSize view = viewSize();
    const browse::Fit fit = browse::fitByAspect(view.width(), view.height(), aspect, centring);
    photoView_->setGeometry(fit.left, fit.top, fit.width, fit.height);
    if (videoShow_->showing()) videoShow_->placeBar(photoView_->geometry());
}

bool ViewerWindow::videoPlaying() const
{
    return videoShow_->playing();
}

void ViewerWindow::toggleIntervalChoices()
{
    // The frame's width is the only record of the state; no separate flag has to be kept in step.
    const bool collapse = intervalChoices_->width() > ChoicesCollapsedWidth;
    if (!collapse) placeChoices();  // the captions' room on the font in use now
    intervalChoices_->resize(collapse ? ChoicesCollapsedWidth : ChoicesExpandedWidth,
                             intervalChoices_->height());
}

bool ViewerWindow::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // A key whose action fails was still taken.
    bool taken = true;
    // taken is overwritten only if dispatchKey returns, so an exception from the action leaves it
    // true.
    runCommand(this, [&] { taken = dispatchKey(keys_, key, modifiers); });
    return taken;
}

KeyMap ViewerWindow::sharedKeys()
{
    const auto enabled = [](QWidget* control) {
        return [control] { return control->isEnabled(); };
    };
    KeyMap keys{
        {Qt::Key_Right, enabled(forwardButton_), [this] { goForward(); }},
        {Qt::Key_Left, enabled(backButton_), [this] { goBack(); }},
        {Qt::Key_Down, enabled(stopButton_), [this] { stopSlideshow(); }},
        {Qt::Key_M, {}, [this] { toggleFullScreen(); }},
        // P, free in both windows, plays and pauses a video.
        {Qt::Key_P, [this] { return videoShow_->showing(); },
         [this] { videoShow_->togglePlaying(); }},
    };
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        keys.push_back({key, enabled(previewButton_), [this] { openPreview(); }});
    return keys;
}

void ViewerWindow::addChoiceKeys(KeyMap& keys, const std::array<int, 7>& digitKeys)
{
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        QRadioButton* choice = choices_[i];
        keys.push_back({digitKeys[i],
                        [this, choice] { return !fullScreen_ && choice->isEnabled(); },
                        [this, choice] {
                            // Checking the button this way emits no clicked signal, so the
                            // interval has to be applied explicitly in the next step.
                            choice->setChecked(true);
                            applyIntervalChoice(choice);
                            choice->setFocus();
                        }});
    }
}

// The three actions are remembered for enableNavigationItems, so a second call would leave only
// the newer menu's items to be enabled.
void ViewerWindow::addNavigationItems(QMenu& menu)
{
    backAction_ = addMenuItem(menu, "backAction", "Назад", false);
    stopAction_ = addMenuItem(menu, "stopAction", "Стоп", false);
    forwardAction_ = addMenuItem(menu, "forwardAction", "Вперёд", false);
    const auto actWhileEnabled = [this](QAction* item, PanelButton* button,
                                        void (ViewerWindow::*command)()) {
        connect(item, &QAction::triggered, this, [this, button, command] {
            // The item itself stays enabled once a list was opened, so the button is asked at each
            // trigger.
            if (button->isEnabled()) runCommand(this, [this, command] { (this->*command)(); });
        });
    };
    actWhileEnabled(backAction_, backButton_, &ViewerWindow::goBack);
    actWhileEnabled(stopAction_, stopButton_, &ViewerWindow::stopSlideshow);
    actWhileEnabled(forwardAction_, forwardButton_, &ViewerWindow::goForward);
}

void ViewerWindow::copyCurrentPhoto()
{
    fileCommands_.copy();
}

void ViewerWindow::movePhoto()
{
    fileCommands_.move();
}

void ViewerWindow::deletePhoto()
{
    fileCommands_.remove();
}

PreviewWindow* ViewerWindow::preview() const
{
    return preview_.data();
}

// An existing window, even a hidden one, is reused and brought to the front; create runs only when
// there is none and must not return null, as the result is used at once.
void ViewerWindow::showPreview(const std::function<PreviewWindow*()>& create)
{
    PreviewWindow* window = preview();
    if (!window) {
        window = create();
        preview_ = window;
        // A window on its way out is not shown again.
        connect(window, &PreviewWindow::gone, this, [this, window] {
            // Comparing first keeps a late signal from an old window from clearing the pointer to
            // a newer one.
            if (preview_ == window) preview_.clear();
        });
    }
    window->show();
    window->raise();
    window->activateWindow();
}

// The pointers are null in a window that never called addNavigationItems, hence the test.
void ViewerWindow::enableNavigationItems()
{
    // Once enabled, the items stay so; they act only through their buttons.
    for (QAction* item : {backAction_, stopAction_, forwardAction_})
        if (item) item->setEnabled(true);
}

}  // namespace umbravue::ui
