// The idle lock's timer: input in any window starts the wait again, a slideshow or a run
// keeps the program awake, and 0 turns it off.
#include "ui/services/IdleLockTimer.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace umbravue::ui {
namespace {

TEST(IdleLockTimer, EndsWithoutInputUnlessKeptAwake)
{
    bool awake = true;
    IdleLockTimer timer([&awake] { return awake; });
    int idles = 0;
    QObject::connect(&timer, &IdleLockTimer::idle, [&idles] { ++idles; });
    timer.setInterval(20);
    QTest::qWait(200);
    EXPECT_EQ(idles, 0);  // kept awake: the wait starts again each time
    EXPECT_TRUE(timer.waiting());
    awake = false;
    EXPECT_TRUE(QTest::qWaitFor([&idles] { return idles == 1; }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(idles, 1);  // once, until the next input
    EXPECT_FALSE(timer.waiting());
}

TEST(IdleLockTimer, InputInAnyWindowStartsTheWaitAgain)
{
    IdleLockTimer timer({});
    QWidget window;
    window.show();
    timer.setInterval(1000);
    QTest::qWait(600);
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_TRUE(timer.waiting());
    EXPECT_GT(timer.remaining(), 700);

    QTest::qWait(600);
    QTest::mouseMove(&window, QPoint(5, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    EXPECT_GT(timer.remaining(), 700);

    timer.setInterval(0);
    EXPECT_FALSE(timer.waiting());
    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_FALSE(timer.waiting());  // off: input starts nothing
}

}  // namespace
}  // namespace umbravue::ui
