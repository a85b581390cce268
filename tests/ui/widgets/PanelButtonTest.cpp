/*
 * Drives a PanelButton with simulated mouse input and counts the signals it emits. The fixture
 * puts one button into a shown window and attaches a spy before any input, so each test starts
 * with its own button and counter. The tests cover its look, which presses count as a click, the
 * disabled state and the double click.
 */
#include "ui/widgets/PanelButton.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using umbravue::ui::PanelButton;

namespace {

struct PanelFixture : ::testing::Test {
    QWidget window;
    // Owned by `window`, which is declared earlier and so outlives the spy on the button.
    PanelButton* panel =
        new PanelButton(QStringLiteral("forwardButton"), QStringLiteral("Вперёд"), &window);
    QSignalSpy clicks{panel, &PanelButton::clicked};

    PanelFixture()
    {
        panel->setGeometry(10, 10, 57, 25);
        window.resize(200, 100);
        window.show();
    }
};

TEST_F(PanelFixture, LooksLikeAButtonOfTheBar)
{
    EXPECT_EQ(window.findChild<PanelButton*>(QStringLiteral("forwardButton")), panel);
    EXPECT_EQ(panel->caption(), QStringLiteral("Вперёд"));
    EXPECT_EQ(panel->color(), QColor(0, 240, 240));
    EXPECT_EQ(panel->cursor().shape(), Qt::PointingHandCursor);
    panel->setHint(QStringLiteral("Стрелка вправо"));
    EXPECT_EQ(panel->toolTip(), QStringLiteral("Стрелка вправо"));
}

TEST_F(PanelFixture, LeftClickInsideClicksOnce)
{
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(panel, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(PanelFixture, ReleaseOutsideDoesNotClick)
{
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(5, 5));
    // The button is 57 wide, so x = 120 lies outside it, though still inside the 200 wide window.
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(120, 5));
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(PanelFixture, DisabledPanelDoesNotClick)
{
    panel->setEnabled(false);
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 0);
    panel->setEnabled(true);
    QTest::mouseClick(panel, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(PanelFixture, DoubleClickIsOneClickAndADoubleClick)
{
    QSignalSpy doubles(panel, &PanelButton::doubleClicked);
    // What the window system sends for a double click: press, release, double-click
    // press, release.
    QTest::mouseClick(panel, Qt::LeftButton);
    QTest::mouseDClick(panel, Qt::LeftButton);
    // Ends the second press. A click is expected from the first press and release only, so the
    // count stays 1 instead of reaching 2.
    QTest::mouseRelease(panel, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
}

}  // namespace
