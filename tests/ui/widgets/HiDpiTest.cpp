// The windows on a HiDPI screen (this program sets QT_SCALE_FACTOR=2): their fixed sizes
// are logical pixels, while photos are decoded and drawn at the screen's device resolution.
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/widgets/PhotoView.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;

namespace {

TEST(HiDpi, PhotosAreDecodedAndDrawnAtDeviceResolution)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    MainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // Wider than the screen even in device pixels, so the decode bound shows.
    const QString wide = folder.filePath("wide.jpg");
    viewer_test::writeJpeg(wide, 4000, 1000);
    main.openGivenFile(wide);
    PlainViewer* viewer = main.plainViewer();
    ASSERT_NE(viewer, nullptr);
    auto* view = viewer->findChild<PhotoView*>("photoView");
    ASSERT_NE(view, nullptr);

    const int logicalScreenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_EQ(view->picture().width(), 2 * logicalScreenWidth);
    view->grab();  // paints
    ASSERT_FALSE(view->size().isEmpty());
    EXPECT_EQ(view->drawnSize(), view->size() * 2);
}

}  // namespace
