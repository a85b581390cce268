// What each display platform lets the program do, and full screen where the compositor
// places the windows.
#include "ui/support/ViewerTestSupport.h"

#include "ui/desktop/DisplayPlatform.h"
#include "ui/main/MainWindow.h"
#include "ui/support/ScriptedPrompts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;

namespace {

// The platform name alone decides both abilities, and the wayland-egl variant must be treated like
// plain wayland.
TEST(DisplayPlatform, WaylandLeavesPlacesAndThePointerToTheCompositor)
{
    const struct {
        const char* name;
        bool placesWindows;
        bool movesPointer;
    } cases[] = {
        {"xcb", true, true},
        {"wayland", false, false},
        {"wayland-egl", false, false},
        {"offscreen", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayPlatform platform = displayPlatformNamed(QString::fromLatin1(c.name));
        EXPECT_EQ(platform.placesWindows, c.placesWindows);
        EXPECT_EQ(platform.movesPointer, c.movesPointer);
    }
}

TEST(DisplayPlatform, FullScreenIsAskedOfTheCompositorAndGivesBackTheSize)
{
    // Gives the same two answers as the wayland rows above, whatever platform the test really runs
    // on. Declared before the window, it stays in force until the window is gone.
    const seams::DisplayPlatformOverride wayland({false, false});
    const viewer_test::ProgramCode code{u"код"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Differs from the full screen size so that the return to 800 x 560 at the end can be
    // recognised.
    window.resize(800, 560);
    const QString photo = folder.filePath("a.zelt");
    viewer_test::writeEncrypted(photo, 40, 30, umbravue::cipher::programKeyTables());
    window.openGivenFile(photo);
    ASSERT_TRUE(window.photoShown());

    window.toggleFullScreen();
    ASSERT_TRUE(window.inFullScreen());
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowFullScreen));
    // Where the compositor places windows, full screen is a window state, so the window must not
    // be raised with the stay-on-top flag.
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The compositor gives the window the screen when it gets to it.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // Resizing is asynchronous, so the size is polled for up to two seconds and not read at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == screen; }, 2000));
    EXPECT_TRUE(window.findChild<QWidget*>("buttonBar")->isHidden());
    // With the button bar hidden, the viewing area has to take over the whole window.
    EXPECT_EQ(window.findChild<QWidget*>("viewingArea")->size(), window.size());

    window.toggleFullScreen();
    EXPECT_FALSE(window.inFullScreen());
    EXPECT_FALSE(window.windowState().testFlag(Qt::WindowFullScreen));
    // The old size also arrives later, while the window state checked above changes at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.size() == QSize(800, 560); }, 2000));
    EXPECT_FALSE(window.findChild<QWidget*>("buttonBar")->isHidden());
}

}  // namespace
