/*
 * Turns photos and sets them as wallpaper through an open plain viewer, then compares the files on
 * disk, the size the viewer reports and the messages given. Every test photo starts as a 40 x 30
 * grey image with a red corner, so both the swapped size and the corner's new place show which way
 * a turn went. Wallpaper calls end in a recording desktop that the fixture hands to the viewer, so
 * the real desktop is not touched. Messages pile up in the shared script during a test, which is
 * why the loops compare counts before and after.
 */
#include "ImagingTestSupport.h"
#include "ui/support/PlainViewerFixture.h"
#include "ui/support/RecordingDesktop.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/widgets/PanelButton.h"

#include <QAction>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

const QColor Marker(250, 0, 0);

// A 40 x 30 photo, grey, with a red 4 x 4 block in its top-left corner.
void writeMarkedPhoto(const QString& path)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, Marker);
    // The format follows the file extension, and the callers pass .png, which keeps the pixels
    // exact. A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(image.save(path));
}

// The limits leave room for small colour shifts: the marker (250, 0, 0) passes, while the grey
// (128, 128, 128) fails on each channel.
bool isMarker(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

struct PlainTurnsFixture : PlainViewerFixture {
    RecordingDesktop desktop;

    void SetUp() override
    {
        // The base set-up creates the viewer, so it has to run before the desktop calls can be
        // replaced.
        PlainViewerFixture::SetUp();
        viewer->setDesktopCalls(desktop);
    }
};

TEST_F(PlainTurnsFixture, GAndFTurnTheFileInPlaceAndShowItAnew)
{
    writeMarkedPhoto(photo("a.png"));
    writeMarkedPhoto(photo("b.png"));
    open("a.png");
    ASSERT_EQ(viewer->photoSize(), QSize(40, 30));
    // A running slideshow stops before the turn.
    viewer->handleKey(Qt::Key_1, Qt::NoModifier);
    // Stepping forward starts the slideshow at the chosen interval, and stepping back makes a.png
    // current again, so the turn acts on the photo opened above.
    viewer->goForward();
    viewer->goBack();
    ASSERT_TRUE(viewer->findChild<QTimer*>("slideshowTimer")->isActive());

    EXPECT_TRUE(viewer->handleKey(Qt::Key_G, Qt::NoModifier));
    EXPECT_FALSE(viewer->findChild<QTimer*>("slideshowTimer")->isActive());
    const QString current = umbravue::fromFsPath(viewer->photoList().currentPath());
    QImage turned(current);
    ASSERT_EQ(turned.size(), QSize(30, 40));
    // A right turn takes (x, y) to (29 - y, x) in the 30 x 40 result, so the corner (0, 0) lands
    // at (29, 0).
    EXPECT_TRUE(isMarker(turned, 29, 0));  // the old top-left is now top-right
    EXPECT_EQ(viewer->photoSize(), QSize(30, 40));
    EXPECT_TRUE(viewer->holdsPhoto());

    EXPECT_TRUE(viewer->handleKey(Qt::Key_F, Qt::NoModifier));
    viewer->findChild<QAction*>("rotateLeftAction")->trigger();
    // The image object still has the pixels of the first turn, so it is loaded again from disk.
    turned.load(current);
    ASSERT_EQ(turned.size(), QSize(30, 40));
    // A left turn takes (x, y) to (y, 39 - x), so the original corner (0, 0) ends at (0, 39).
    EXPECT_TRUE(isMarker(turned, 0, 39));  // right, then left twice: one left turn in all
    EXPECT_EQ(viewer->photoSize(), QSize(30, 40));
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(PlainTurnsFixture, PhotosThatCannotBeTurnedStayAsTheyWere)
{
    writeMarkedPhoto(photo("a.png"));
    // The copy has PNG bytes under a .tiff name. The viewer can still display it, while the
    // refusal to turn depends on the name.
    ASSERT_TRUE(QFile::copy(photo("a.png"), photo("b.tiff")));
    ASSERT_TRUE(QFile::copy(photo("a.png"), photo("c.png")));
    ASSERT_TRUE(QFile::setPermissions(photo("c.png"), QFile::ReadOwner | QFile::ReadGroup));
    // The lambda's QFile closes on return, so no handle is open on c.png while the viewer works on
    // it.
    const QByteArray before = [&] {
        QFile file(photo("c.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // An extension outside the rotation table: nothing happens, the photo stays held.
    open("b.tiff");
    const int decodes = viewer->decodeCount();
    viewer->rotateRight();
    // An unchanged decode count shows that the photo was not even read again for a redisplay.
    EXPECT_EQ(viewer->decodeCount(), decodes);
    EXPECT_EQ(QImageReader(photo("b.tiff")).size(), QSize(40, 30));

    // A read-only photo is shown unchanged.
    open("c.png");
    viewer->rotateLeft();
    EXPECT_EQ(viewer->photoSize(), QSize(40, 30));
    QFile file(photo("c.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    // A photo gone since the list was made is reported by the redisplay.
    open("a.png");
    // Removed only after opening, so the list still has an entry for it.
    ASSERT_TRUE(QFile::remove(photo("a.png")));
    viewer->rotateRight();
    EXPECT_EQ(viewer->findChild<QLabel*>("pathLabel")->text(),
              QString(21, ' ') + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН");
    // The failed turn must not leave a new file under the old name.
    EXPECT_FALSE(QFile::exists(photo("a.png")));
    EXPECT_TRUE(script.messages().isEmpty());
}

// Today's formats lose quality or camera data when written again: the turn is refused with a
// message, and the photo stays as it was.
TEST_F(PlainTurnsFixture, TodaysFormatsAreNotTurnedAndTheUserIsTold)
{
    writeMarkedPhoto(photo("a.png"));
    QFile source(photo("a.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // The upper-case JXL shows that the extension is matched without regard to case.
    for (const char* name : {"b.webp", "c.JXL", "d.heic", "e.dng"}) {
        SCOPED_TRACE(name);
        // The viewer goes by content; the name alone decides whether a turn is made.
        ASSERT_TRUE(QFile::copy(photo("a.png"), photo(name)));
        open(name);
        const int before = int(script.messages().size());
        viewer->rotateRight();
        ASSERT_EQ(script.messages().size(), before + 1);
        EXPECT_EQ(script.messages().last(),
                  QStringLiteral("Фото этого формата не поворачивается без потери качества."));
        QFile file(photo(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        EXPECT_EQ(viewer->photoSize(), QSize(40, 30));
    }
}

// A lossless WebP is turned without loss: its content, not its name, lets the turn through.
TEST_F(PlainTurnsFixture, ALosslessWebpIsTurned)
{
    writeMarkedPhoto(photo("a.png"));
    QFile source(photo("a.png"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Real lossless WebP data is needed here: the PNG bytes under a .webp name in the test above
    // are refused.
    writeFile(photo("b.webp"), umbravue::imaging::testing::encodeWithCwebp(
                                   QImage::fromData(source.readAll()), {"-lossless"}));
    open("b.webp");
    viewer->rotateRight();
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_EQ(viewer->photoSize(), QSize(30, 40));
    // Reads the size from the file itself, so the turn is proved on disk and not only in the
    // viewer.
    EXPECT_EQ(QImageReader(photo("b.webp")).size(), QSize(30, 40));
}

TEST_F(PlainTurnsFixture, WallpaperHandsThePhotoToTheDesktopWhileItsButtonIsEnabled)
{
    writeMarkedPhoto(photo("sea view.png"));
    auto* button = viewer->findChild<PanelButton*>("wallpaperButton");
    auto* item = viewer->findChild<QAction*>("wallpaperAction");
    desktop.desktops = {"gnome"};

    // Before a list is opened the menu item does nothing.
    viewer->setAsWallpaper();
    EXPECT_TRUE(desktop.calls.isEmpty());

    open("sea view.png");
    ASSERT_TRUE(button->isEnabled());
    item->trigger();
    // The address is fully encoded, so the space in "sea view.png" becomes %20.
    const QString uri = QUrl::fromLocalFile(photo("sea view.png")).toString(QUrl::FullyEncoded);
    // One command makes two calls in this order, one for the light and one for the dark style,
    // both with the same address.
    EXPECT_EQ(desktop.calls, QStringList({"org.gnome.desktop.background picture-uri " + uri,
                                          "org.gnome.desktop.background picture-uri-dark " + uri}));
    EXPECT_TRUE(script.messages().isEmpty());

    struct Case {
        QStringList desktops;
        bool refuse;
        bool removeFile;
        const char* message;
    };
    // The three failures in turn: no known desktop, a desktop that refuses, and a missing file.
    // The last must stay last, because its photo is not written again.
    const Case cases[] = {
        {{}, false, false, "Обои не установлены: этот рабочий стол не позволяет их сменить."},
        {{"kde"}, true, false, "Обои не установлены: рабочий стол отказал."},
        {{"gnome"}, false, true, "Нет файла."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        desktop.desktops = c.desktops;
        desktop.refuse = c.refuse;
        if (c.removeFile) QFile::remove(photo("sea view.png"));
        const int before = int(script.messages().size());
        // Emitting the signal runs the connected command directly, without depending on the window
        // being visible or the mouse position.
        emit button->clicked();
        ASSERT_EQ(script.messages().size(), before + 1);
        EXPECT_EQ(script.messages().last(), QString::fromUtf8(c.message));
    }
}

}  // namespace
