/*
 * Builds and lays out what the viewer windows share: the viewing area, the button bar with its
 * interval choices, the two labels and the key table. The constructor creates the children and
 * runs the first layout; after that each resize goes through layOut, which places everything from
 * the window's size and the full-screen flag. Mouse clicks and keys meet in the same handlers, and
 * the enabled state of a button also governs its key. Derived windows add their own buttons and
 * keys and supply the preview action.
 */
#include "ui/ViewerWindow.h"

#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/FormLook.h"
#include "ui/KeyCapture.h"
#include "ui/PanelButton.h"
#include "ui/PhotoView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

namespace umbravue::ui {

namespace {

constexpr int BarHeight = 25;
constexpr int ButtonHeight = 21;
constexpr int LabelHeight = 14;

// The colour is set through the label's own palette, so other children of the parent keep their
// text colour.
QLabel* whiteLabel(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colors);
    return label;
}

}  // namespace

ViewerWindow::ViewerWindow(QWidget* parent, browse::PhotoList& list, browse::ViewerKind kind,
                           const BarPlan& plan, const QString& viewAreaName,
                           const QColor& viewColor)
    : QWidget(parent, Qt::Window), list_(list), kind_(kind), roomUnderView_(plan.roomUnderView)
{
    setFont(fontInPoints("Tahoma", 8));
    // The strip under the photo has the colour of the viewing area, so the white labels
    // stand out on it.
    fillBackground(*this, viewColor);
    setAcceptDrops(true);

    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the window's own start size stands in, so that full screen still has a
    // usable size.
    screenSize_ = screen ? screen->geometry().size() : QSize(758, 515);

    viewArea_ = new ViewingArea(viewAreaName, viewColor, this);
    Image1 = new PhotoView(viewArea_);
    Image1->setGeometry(0, 0, 0, 0);
    Label1 = whiteLabel("Label1", this);
    Label2 = whiteLabel("Label2", this);
    // The bar and both labels must exist before layOut runs below, as it moves them without
    // checking for null.
    buildBar(plan);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(browse::StartIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &ViewerWindow::Timer1Timer);
    connect(viewArea_, &ViewingArea::doubleClicked, this, &ViewerWindow::Image1DblClick);
    connect(Image1, &PhotoView::doubleClicked, this, &ViewerWindow::Image1DblClick);

    // The result of FormShortCut tells the capture whether the key found a handler in the table.
    keyCapture_ = new KeyCapture(
        this, [this](QKeyEvent& key) { return FormShortCut(key.key(), key.modifiers()); });

    resize(758, 515);
    // A hidden window gets its resize event only when shown; the start layout is needed now.
    layOut();
    // Centred in the area left free by taskbars and the like, and therefore done after the resize,
    // when rect() has its final size.
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

ViewerWindow::~ViewerWindow() = default;

// Builds the buttons first and the choices panel last, since that panel has to lie on top of them.
void ViewerWindow::buildBar(const BarPlan& plan)
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    fillBackground(*Panel2, ButtonNormalColor);
    Panel2->resize(plan.barWidth, BarHeight);

    Panel11 = addBarButton("Panel11", "< >", "Нажмите клавишу 9", plan.collapseX, plan.choicesX);
    Panel8 = addBarButton("Panel8", "Предосмотр", "Нажмите клавишу - Enter, Пробел", plan.previewX,
                          plan.backX);
    Panel5 = addBarButton("Panel5", "Назад", "Стрелка влево", plan.backX, plan.stopX);
    Panel4 = addBarButton("Panel4", "Стоп", "Стрелка вниз", plan.stopX, plan.forwardX);
    Panel3 = addBarButton("Panel3", "Вперёд", "Стрелка вправо", plan.forwardX, plan.forwardEndX);
    Panel6 = addBarButton("Panel6", "Открыть", "", plan.openX, plan.openEndX);
    // Disabled at the start; the shared keys test the same state, so the arrows, Enter and Space
    // do nothing either until the buttons are enabled.
    for (PanelButton* button : {Panel8, Panel5, Panel4, Panel3}) button->setEnabled(false);
    connect(Panel11, &PanelButton::clicked, this, &ViewerWindow::Panel11Click);
    connect(Panel8, &PanelButton::clicked, this, [this] { previewAction(); });
    connect(Panel5, &PanelButton::clicked, this, &ViewerWindow::Panel5Click);
    connect(Panel4, &PanelButton::clicked, this, &ViewerWindow::Panel4Click);
    connect(Panel3, &PanelButton::clicked, this, &ViewerWindow::Panel3Click);
    connect(Panel6, &PanelButton::clicked, this, &ViewerWindow::Panel6Click);

    Panel12 = new QFrame(Panel2);
    Panel12->setObjectName("Panel12");
    fillBackground(*Panel12, ButtonNormalColor);
    // Starts collapsed. The panel clips its children, so the choices beyond this width stay hidden
    // until Panel11Click widens it.
    Panel12->setGeometry(plan.choicesX, 2, ChoicesCollapsedWidth, ButtonHeight);
    buildChoices();
    // Expanded, the choices lie over the buttons next to them.
    Panel12->raise();
}

void ViewerWindow::buildChoices()
{
    struct Choice {
        const char* name;
        const char* caption;
        const char* hint;
    };
    // The rows are matched to choices_ by index, and addChoiceKeys relies on the same order. A new
    // choice has to be added in all these places.
    static constexpr Choice plan[] = {
        {"RadioButton9", "Руч.", "Нажмите клавишу 8"}, {"RadioButton1", "1", "Нажмите клавишу 1"},
        {"RadioButton2", "2", "Нажмите клавишу 2"},    {"RadioButton3", "3", "Нажмите клавишу 3"},
        {"RadioButton4", "5", "Нажмите клавишу 5"},    {"RadioButton5", "10", "Нажмите клавишу 6"},
        {"RadioButton6", "20", "Нажмите клавишу 7"},
    };
    // The first choice is wider, for its word caption. The left edges come out at 2, 48, 83, 118,
    // 153, 188 and 223, and the last choice ends at 257.
    int x = 2;
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        auto* choice = new QRadioButton(QString::fromUtf8(plan[i].caption), Panel12);
        choice->setObjectName(plan[i].name);
        choice->setToolTip(QString::fromUtf8(plan[i].hint));
        const int width = i == 0 ? 44 : 34;
        choice->setGeometry(x, 1, width, ButtonHeight - 2);
        x += width + (i == 0 ? 2 : 1);
        // Qt emits clicked for the user's clicks but not for setChecked. The initial selection
        // below therefore does not run choiceChecked, and the key handlers have to call it
        // themselves.
        connect(choice, &QRadioButton::clicked, this, [this, choice] { choiceChecked(choice); });
        choices_[i] = choice;
    }
    choices_[0]->setChecked(true);
}

PanelButton* ViewerWindow::addBarButton(const QString& name, const QString& caption,
                                        const QString& hint, int x, int nextX)
{
    auto* button = new PanelButton(name, caption, Panel2);
    button->setHint(hint);
    placeInBar(button, x, nextX);
    return button;
}

// nextX is the left edge of the following control; 2 pixels before it stay free, so x 174 and
// nextX 235 give a width of 59.
void ViewerWindow::placeInBar(QWidget* control, int x, int nextX)
{
    control->setGeometry(x, 2, nextX - x - 2, ButtonHeight);
    // Null while the first buttons are being built. Buttons that a derived window adds later would
    // otherwise cover the expanded choices.
    if (Panel12) Panel12->raise();
}

QSize ViewerWindow::viewSize() const
{
    return viewArea_->size();
}

void ViewerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Full screen gives the photo the whole height; otherwise a strip stays free below it. With a
// height of 515 and a strip of 44 the view is 471 high, the bar starts at 473 and the labels at
// 500.
void ViewerWindow::layOut()
{
    const int w = width();
    const int h = height();
    viewArea_->setGeometry(0, 0, w, fullScreen_ ? h : h - roomUnderView_);
    Panel2->move(Panel2->x(), h - roomUnderView_ + 2);
    centreBar();
    Label1->setGeometry(4, h - LabelHeight - 1, Label1->sizeHint().width(), LabelHeight);
    showPosition();
}

// Moves the bar sideways only and relies on the view's width being set already. A 550 pixel bar in
// a 758 pixel view goes to x 104; a bar as wide as the view or wider stays where it is.
void ViewerWindow::centreBar()
{
    if (Panel2->width() < viewArea_->width())
        Panel2->move((viewArea_->width() - Panel2->width()) / 2, Panel2->y());
}

// The label is not in a layout, so it has to be resized to its new text by hand or a longer path
// would be cut off.
void ViewerWindow::setStatus(const QString& text)
{
    Label1->setText(text);
    Label1->resize(Label1->sizeHint().width(), LabelHeight);
}

// Keeps the label's right edge 4 pixels from the window's, so longer text grows to the left. Call
// it after each change of the text: the width is taken from the current size hint.
void ViewerWindow::showPosition()
{
    Label2->resize(Label2->sizeHint().width(), LabelHeight);
    Label2->move(width() - Label2->width() - 4, height() - LabelHeight - 1);
}

// The aspect alone decides the shape; the picture's pixel size plays no part.
void ViewerWindow::fitImage(double aspect, browse::Centring centring)
{
    const QSize view = viewSize();
    const browse::Fit fit = browse::fitByAspect(view.width(), view.height(), aspect, centring);
    Image1->setGeometry(fit.left, fit.top, fit.width, fit.height);
}

void ViewerWindow::Panel11Click()
{
    // The panel's width is itself the state, so there is no separate flag to keep in step.
    const bool collapse = Panel12->width() > ChoicesCollapsedWidth;
    Panel12->resize(collapse ? ChoicesCollapsedWidth : ChoicesExpandedWidth, Panel12->height());
}

bool ViewerWindow::FormShortCut(int key, Qt::KeyboardModifiers modifiers)
{
    return dispatchKey(keys_, key, modifiers);
}

// Returns a fresh table for a derived window to extend and pass to setKeyMap. The bar must be
// built first, as the conditions capture the button pointers; they are evaluated at the key press.
KeyMap ViewerWindow::sharedKeys()
{
    const auto enabled = [](QWidget* control) {
        return [control] { return control->isEnabled(); };
    };
    KeyMap keys{
        {Qt::Key_Right, enabled(Panel3), [this] { Panel3Click(); }},
        {Qt::Key_Left, enabled(Panel5), [this] { Panel5Click(); }},
        {Qt::Key_Down, enabled(Panel4), [this] { Panel4Click(); }},
        {Qt::Key_M, {}, [this] { Image1DblClick(); }},
    };
    // Qt reports the main Enter key and the keypad's as two different keys, so both are listed.
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
        keys.push_back({key, enabled(Panel8), [this] { previewAction(); }});
    return keys;
}

// digitKeys[i] belongs to choices_[i], whatever digit the caption shows. The keys are off in full
// screen, where the bar with the choices is hidden.
void ViewerWindow::addChoiceKeys(KeyMap& keys, const std::array<int, 7>& digitKeys)
{
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        QRadioButton* choice = choices_[i];
        keys.push_back({digitKeys[i],
                        [this, choice] { return !fullScreen_ && choice->isEnabled(); },
                        [this, choice] {
                            // Checked before choiceChecked runs, so the handler already finds the
                            // new selection in place, as it does after a mouse click.
                            choice->setChecked(true);
                            choiceChecked(choice);
                            choice->setFocus();
                        }});
    }
}

}  // namespace umbravue::ui
