/*
 * Opens each of the plain viewer's tool windows from its menu action and checks it while it is up.
 * The fixture writes one 120 x 80 JPEG and opens it, and the test then triggers the three actions
 * in turn.
 */
#include "ui/support/PlainViewerFixture.h"
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/tools/CompressWindow.h"
#include "ui/tools/ConvertWindow.h"
#include "ui/tools/ScaleWindow.h"

#include <QAction>
#include <QLabel>
#include <QTemporaryDir>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

struct PlainViewerToolsTest : PlainViewerFixture {
    void SetUp() override
    {
        PlainViewerFixture::SetUp();
        writeJpeg(photo("a.jpg"), 120, 80);
        open("a.jpg");
        ASSERT_TRUE(viewer->holdsPhoto());
    }
};

TEST_F(PlainViewerToolsTest, EachMenuItemOpensItsToolModallyWithThePhotoLetGo)
{
    const struct {
        const char* item;
        const char* window;
        const char* title;
    } cases[] = {
        {"compressAction", "compressWindow", "Сжать фото"},
        {"convertAction", "convertWindow", "Преобразовать фото  "},
        {"scaleAction", "scaleWindow", "Масштабирование Фото"},
    };
    for (const auto& c : cases) {
        // The viewer must hold the photo before each trigger, or finding it let go inside the
        // callback would prove nothing.
        viewer->showCurrentPhoto();
        ASSERT_TRUE(viewer->holdsPhoto());
        auto* item = viewer->findChild<QAction*>(c.item);
        ASSERT_TRUE(item->isEnabled()) << c.item;
        // Without a modal window the checks in the callback would not run at all; this flag turns
        // that into a failure.
        bool seen = false;
        // Set before the trigger, because the checks run while the window is up and seen is read
        // as soon as trigger() returns.
        whenModalShows([&](QWidget* modal) {
            seen = true;
            EXPECT_EQ(modal->objectName(), c.window);
            EXPECT_EQ(modal->windowTitle(), c.title);
            EXPECT_EQ(modal->parentWidget(), viewer);
            EXPECT_FALSE(viewer->holdsPhoto());
            if (QString(c.window) == "scaleWindow") {
                EXPECT_EQ(modal->findChild<QLabel*>("photoSizeLabel")->text(), "120 / 80");
            }
            modal->close();
        });
        item->trigger();
        EXPECT_TRUE(seen) << c.item;
    }
}

}  // namespace
