// Every window with panels used as buttons or clickable labels, used without a mouse: Tab
// goes round every control that can be clicked, and Space or Return on a panel or a label
// does what a click does.
#include "ui/dialogs/DeleteConfirmation.h"
#include "ui/tools/CompressWindow.h"
#include "ui/tools/ConvertWindow.h"
#include "ui/tools/ScaleWindow.h"
#include "ui/tools/ToolTestSupport.h"
#include "ui/widgets/ClickableLabel.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

using namespace umbravue::ui;
using namespace tool_test;

namespace {

bool isClickable(QWidget* control)
{
    return qobject_cast<PanelButton*>(control) || dynamic_cast<ClickableLabel*>(control) ||
           qobject_cast<QAbstractButton*>(control);
}

// The controls a user can click: shown, enabled and not covered by a sibling panel.
QList<QWidget*> clickableControls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (!isClickable(control) || !control->isVisible() || !control->isEnabled()) continue;
        const QPoint middle = control->mapTo(&window, control->rect().center());
        if (window.childAt(middle) != control && !control->isAncestorOf(window.childAt(middle)))
            continue;
        controls << control;
    }
    return controls;
}

// The controls Tab reaches from the focused one until it comes back round.
QList<QWidget*> tabCycle(QWidget& window)
{
    QList<QWidget*> reached;
    QWidget* start = QApplication::focusWidget();
    if (!start || !window.isAncestorOf(start)) return reached;
    reached << start;
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == start) break;
        reached << now;
    }
    return reached;
}

QStringList names(const QList<QWidget*>& controls)
{
    QStringList found;
    for (const QWidget* control : controls)
        found << (control->objectName().isEmpty() ? control->metaObject()->className()
                                                  : control->objectName());
    return found;
}

struct KeyboardWindow {
    const char* title;
    std::function<QWidget*(ToolFixture&)> make;
    std::vector<const char*> closingPanels;  // pressed, they close the window
};

struct KeyboardUse : ToolFixture, ::testing::WithParamInterface<KeyboardWindow> {
    QPointer<QWidget> showWindow()
    {
        QPointer<QWidget> window = GetParam().make(*this);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
};

std::ostream& operator<<(std::ostream& out, const KeyboardWindow& window)
{
    return out << window.title;
}

constexpr std::array PressKeys{Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};

TEST_P(KeyboardUse, TabReachesEveryClickableControl)
{
    QPointer<QWidget> window = showWindow();
    // "ГОТОВО" is shown after a run and hidden by a click.
    if (auto* done = window->findChild<QLabel*>("doneLabel")) done->show();
    if (!QApplication::focusWidget() || !window->isAncestorOf(QApplication::focusWidget()))
        QTest::keyClick(window, Qt::Key_Tab);

    const QList<QWidget*> cycle = tabCycle(*window);
    // Tab stops once in a set of radio buttons, on the checked one; the arrows go through
    // the set.
    const auto reached = [&cycle](QWidget* control) {
        if (cycle.contains(control)) return true;
        auto* choice = qobject_cast<QRadioButton*>(control);
        if (!choice) return false;
        QList<QAbstractButton*> set;
        if (choice->group())
            set = choice->group()->buttons();
        else if (choice->autoExclusive())
            for (QRadioButton* other :
                 choice->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                set << other;
        return std::ranges::any_of(
            set, [&cycle](QAbstractButton* other) { return cycle.contains(other); });
    };
    QStringList unreached;
    for (QWidget* control : clickableControls(*window))
        if (!reached(control)) unreached << names({control});
    EXPECT_TRUE(unreached.isEmpty()) << "Tab never reaches " << unreached.join(", ").toStdString()
                                     << "; it goes " << names(cycle).join(", ").toStdString();
    delete window.data();
}

TEST_P(KeyboardUse, SpaceOrReturnPressesEveryPanelAndLabel)
{
    QPointer<QWidget> window = showWindow();
    const auto closing = [](const QWidget* control) {
        return std::ranges::count(GetParam().closingPanels, control->objectName().toStdString());
    };
    int pressed = 0;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        auto* panel = qobject_cast<PanelButton*>(control);
        auto* label = dynamic_cast<ClickableLabel*>(control);
        if ((!panel && !label) || closing(control)) continue;
        for (Qt::Key key : PressKeys) {
            SCOPED_TRACE((names({control}).join("") + " " + QString::number(key)).toStdString());
            int clicks = 0;
            std::unique_ptr<QSignalSpy> spy;
            std::function<void()> click;
            if (panel) {
                spy = std::make_unique<QSignalSpy>(panel, &PanelButton::clicked);
            } else {
                label->show();
                click = label->onClick;
                label->onClick = [&clicks, click] {
                    ++clicks;
                    click();
                };
            }
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            QTest::keyClick(control, key);
            ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
            EXPECT_EQ(panel ? int(spy->count()) : clicks, 1);
            if (label) label->onClick = click;
        }
        ++pressed;
    }
    EXPECT_GT(pressed + GetParam().closingPanels.size(), 0U);
    delete window.data();

    for (const char* name : GetParam().closingPanels)
        for (Qt::Key key : PressKeys) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(key));
            window = showWindow();
            auto* panel = window->findChild<PanelButton*>(name);
            ASSERT_NE(panel, nullptr);
            panel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(panel, key);
            EXPECT_FALSE(window->isVisible());
            delete window.data();
        }
}

// A tool window opens with the focus on its first control, at the top left, and Tab goes
// on as the controls are read; "Выполнить" and "Закрыть" come last.
TEST_F(ToolFixture, ToolWindowsOpenOnTheirFirstControlAndTabGoesAsTheyAreRead)
{
    auto window = std::make_unique<ConvertWindow>(nullptr, list);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(names(tabCycle(*window)).join(", ").toStdString(),
              "convertModeLabel, copyModeLabel, moveModeLabel, allFilesCheckBox, "
              "oneExtensionCheckBox, runButton, closeButton");
}

// The convert window's mode labels, chosen from the keyboard, show their choices as a
// click does; "ГОТОВО" goes with a Space as with a click.
TEST_F(ToolFixture, ModeLabelsAndTheDoneLabelAnswerTheKeyboard)
{
    auto window = std::make_unique<ConvertWindow>(nullptr, list);
    window->show();
    for (const auto& [label, mode] : {std::pair{"copyModeLabel", ConvertWindow::Mode::Copy},
                                      std::pair{"convertModeLabel", ConvertWindow::Mode::Convert},
                                      std::pair{"moveModeLabel", ConvertWindow::Mode::Move}}) {
        auto* control = window->findChild<QLabel*>(label);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Return);
        EXPECT_EQ(window->mode(), mode) << label;
    }
    auto* done = window->findChild<QLabel*>("doneLabel");
    done->show();
    done->setFocus(Qt::TabFocusReason);
    QTest::keyClick(done, Qt::Key_Space);
    EXPECT_FALSE(done->isVisible());
}

// The delete question opens with no answer in the focus: Return or Space answers nothing
// until Tab has reached "Да" or "Нет".
TEST_F(ToolFixture, TheDeleteQuestionOpensWithNoAnswerInTheFocus)
{
    addPhoto("photo.jpg");
    DeleteConfirmation form(nullptr, path("photo.jpg"));
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    for (Qt::Key key : PressKeys)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, key);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(QFile::exists(path("photo.jpg")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.findChild<PanelButton*>("yesButton"));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, KeyboardUse,
    ::testing::Values(
        KeyboardWindow{"compress",
                       [](ToolFixture& f) { return new CompressWindow(nullptr, f.list); },
                       {"closeButton"}},
        KeyboardWindow{"convert",
                       [](ToolFixture& f) {
                           auto* window = new ConvertWindow(nullptr, f.list);
                           window->chooseCopyMode();
                           return window;
                       },
                       {"closeButton"}},
        KeyboardWindow{
            "scale",
            [](ToolFixture& f) { return new ScaleWindow(nullptr, f.list, QSize(64, 48)); },
            {"closeButton"}},
        KeyboardWindow{
            "delete",
            [](ToolFixture& f) { return new DeleteConfirmation(nullptr, f.path("photo.jpg")); },
            {"yesButton", "noButton"}}),
    [](const ::testing::TestParamInfo<KeyboardWindow>& info) {
        return std::string(info.param.title);
    });

}  // namespace
