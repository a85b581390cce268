/*
 * Drives the plain viewer's window through its public methods, its key handler and its named child
 * widgets, and checks what a user would see. The fixture supplies the main window, the viewer, a
 * temporary folder and scripted dialogs; a test usually writes photos, opens one and reads back
 * labels, geometry and enabled states. Two things run through the tests: the list position, which
 * wraps at both ends, and the held photo, whose reads from disk are counted by decodeCount().
 * Timer ticks are made by calling refitAfterResize() directly, so nothing waits for real time.
 * Where a closed window must really be gone, its deferred deletion is delivered by hand.
 */
#include "ui/support/PlainViewerFixture.h"
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// The helpers find widgets by object name, so these names are part of what the tests rely on. A
// name that is not found gives null, and label() uses the result at once.
struct PlainViewerTest : PlainViewerFixture {
    PanelButton* button(const char* name) { return viewer->findChild<PanelButton*>(name); }
    QAction* item(const char* name) { return viewer->findChild<QAction*>(name); }
    QString label(const char* name) { return viewer->findChild<QLabel*>(name)->text(); }
    QWidget* image() { return viewer->findChild<QWidget*>("photoView"); }
};

TEST_F(PlainViewerTest, StartsWithItsLayoutAndEverythingDisabled)
{
    EXPECT_EQ(viewer->windowTitle(), "Umbravue  Просмотр");
    EXPECT_EQ(viewer->size(), QSize(758, 515));
    // The strip below the viewing area takes 44 pixels: 515 - 44 = 471. The same 44 returns in the
    // tests that resize the window.
    EXPECT_EQ(viewer->findChild<QWidget*>("viewingArea")->size(), QSize(758, 471));
    EXPECT_EQ(viewer->findChild<QWidget*>("buttonBar")->size(), QSize(550, 25));
    // Centred in the window: (758 - 550) / 2 = 104.
    EXPECT_EQ(viewer->findChild<QWidget*>("buttonBar")->x(), (758 - 550) / 2);
    EXPECT_FALSE(viewer->findChild<QTimer*>("refitTimer")->isActive());
    EXPECT_EQ(viewer->findChild<QTimer*>("refitTimer")->interval(), 100);

    // Before a photo is opened, just the collapse and Open buttons can be used.
    expectBar(*viewer,
              {
                  {"collapseButton", "< >", "Нажмите клавишу 9", 2, true},
                  {"previewButton", "Предосмотр", "Нажмите клавишу - Enter, Пробел", 83, false},
                  {"backButton", "Назад", "Стрелка влево", 174, false},
                  {"stopButton", "Стоп", "Стрелка вниз", 235, false},
                  {"forwardButton", "Вперёд", "Стрелка вправо", 290, false},
                  {"copyButton", "Копировать", "Стрелка вверх", 349, false},
                  {"openButton", "Открыть", "", 432, true},
                  {"wallpaperButton", "Обои", "Установить обои на рабочий стол - F2", 499, false},
              });
    EXPECT_EQ(viewer->findChild<QWidget*>("intervalChoices")->x(), 34);

    const QStringList captions{"Назад",
                               "Стоп",
                               "Вперёд",
                               "Копировать файл",
                               "Переместить файл",
                               "Удалить файл",
                               "Сжать фото",
                               "Преобразовать, коп. перем. файлы",
                               "Масштабировать фото",
                               "Повернуть вправо - G",
                               "Повернуть влево - F",
                               "Установить обои на рабочий стол"};
    // Paired with the captions by index, so an entry added or moved in one list needs the same
    // change in the other.
    const QStringList names{"backAction",        "stopAction",       "forwardAction",
                            "copyAction",        "moveAction",       "deleteAction",
                            "compressAction",    "convertAction",    "scaleAction",
                            "rotateRightAction", "rotateLeftAction", "wallpaperAction"};
    const QList<QAction*> actions = viewer->findChild<QMenu*>("contextMenu")->actions();
    // Stops here on a different count, since the loop below uses the action index in both lists.
    ASSERT_EQ(actions.size(), captions.size());
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->objectName(), names[i]);
        EXPECT_EQ(actions[i]->text(), captions[i]);
        EXPECT_FALSE(actions[i]->isEnabled()) << names[i].toStdString();
    }
    EXPECT_EQ(item("wallpaperAction")->shortcut(), QKeySequence(Qt::Key_F2));
}

TEST_F(PlainViewerTest, AtMostOneAndTheMainWindowsButtonsComeBackOnClose)
{
    auto* encrypt = main.findChild<PanelButton*>("encryptButton");
    auto* view = main.findChild<PanelButton*>("plainViewerButton");
    // While the viewer is open, the main window's encrypt button and the button that opens the
    // viewer are disabled.
    EXPECT_FALSE(encrypt->isEnabled());
    EXPECT_FALSE(view->isEnabled());

    // Attached before the closing key, because the signal comes when the object is deleted.
    QSignalSpy destroyed(viewer, &QObject::destroyed);
    EXPECT_TRUE(viewer->handleKey(Qt::Key_E, Qt::NoModifier));
    // The buttons return on closing, before the object itself has been deleted by the deferred
    // event below.
    EXPECT_TRUE(encrypt->isEnabled());
    EXPECT_TRUE(view->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed.count(), 1);
    // The main window's pointer must be empty by now, or opening the viewer again would meet a
    // deleted object.
    EXPECT_EQ(main.plainViewer(), nullptr);
}

// A path longer than the window is shortened in its middle; the position beside it stays
// readable and the whole path is the label's tooltip.
TEST_F(PlainViewerTest, ALongPathIsShortenedBeforeThePosition)
{
    // The phrase has 39 characters, so one folder name has 78. That is 144 bytes in UTF-8, within
    // the usual limit of 255 for one name, while three nested levels make a path far wider than
    // the window.
    const QString deep = QString("очень длинное имя папки с фотографиями ").repeated(2);
    ASSERT_TRUE(QDir(folder.path()).mkpath(deep + "/" + deep + "/" + deep));
    const QString name = deep + "/" + deep + "/" + deep + "/последний снимок.jpg";
    writeJpeg(photo(name), 30, 20);
    viewer->resize(700, 500);
    open(name);

    auto* path = viewer->findChild<QLabel*>("pathLabel");
    auto* position = viewer->findChild<QLabel*>("positionLabel");
    EXPECT_EQ(position->text(), "0");
    // The shortened path has to end before the position label begins, so the two do not overlap.
    EXPECT_LT(path->geometry().right(), position->x());
    EXPECT_TRUE(path->text().startsWith(folder.path().left(4)));
    EXPECT_TRUE(path->text().endsWith("снимок.jpg"));
    // The ellipsis character. With the start and the end of the path both kept, the cut must lie
    // between them.
    EXPECT_TRUE(path->text().contains(QChar(0x2026)));
    EXPECT_EQ(path->toolTip(), photo(name));

    viewer->resize(3000, 500);  // room for all of it again
    // The label goes back to the full path, so shortening must work from the stored path and not
    // from the text already cut.
    EXPECT_EQ(path->text(), photo(name));
}

TEST_F(PlainViewerTest, ListsOrdinaryPhotosAndEnablesItsTools)
{
    for (const char* name : {"b.JPG", "a.png", "c.tiff"}) writeJpeg(photo(name), 30, 20);
    // Two entries that must stay out of the list: a file whose extension is not accepted, and
    // below it a folder whose name looks like a photo.
    writeFile(photo("d.svg"), "x");
    ASSERT_TRUE(QDir(folder.path()).mkdir("e.jpg"));
    open("b.JPG");

    // The part before the bar is the text shown, the part after it the patterns that select files.
    // They differ on purpose of the check: ".tiff" is missing from the text but present in the
    // patterns, and c.tiff is listed.
    EXPECT_EQ(
        script.openRequests().at(0).filter,
        "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
        "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*."
        "rle;*.heic;*.heif;*.avif;*.webp;*.jxl;*.dng;*.cr2;*.cr3;*.nef;*.arw;*.orf;*.rw2;*.raf;*."
        "mp4;"
        "*.mov;*.m4v;*.3gp;*.mkv;*.webm;*.avi");
    // The list holds a.png, b.JPG and c.tiff in name order, which puts the opened photo at
    // position 1.
    EXPECT_EQ(viewer->photoList().count(), 3);
    EXPECT_EQ(label("pathLabel"), photo("b.JPG"));
    EXPECT_EQ(label("positionLabel"), "1");
    EXPECT_EQ(viewer->photoSize(), QSize(30, 20));
    // 3 : 2 in 758 x 471: H = 471, W = nearest(706.5) = 706, left = nearest(51.5) div 2 = 26.
    EXPECT_EQ(image()->geometry(), QRect(26, 0, 706, 471));
    for (const char* name :
         {"backAction", "stopAction", "forwardAction", "copyAction", "moveAction", "deleteAction",
          "compressAction", "convertAction", "scaleAction", "rotateRightAction", "rotateLeftAction",
          "wallpaperAction"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    for (const char* name : {"forwardButton", "stopButton", "backButton", "copyButton",
                             "previewButton", "wallpaperButton"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;

    // From position 1 the first step reaches c.tiff at 2, and the next wraps round to a.png at 0.
    viewer->goForward();
    EXPECT_EQ(label("pathLabel"), photo("c.tiff"));
    viewer->goForward();
    EXPECT_EQ(label("pathLabel"), photo("a.png"));
    EXPECT_EQ(label("positionLabel"), "0");
}

TEST_F(PlainViewerTest, OnePhotoEnablesRotateButNotNavigation)
{
    writeJpeg(photo("only.jpg"), 30, 20);
    open("only.jpg");
    for (const char* name :
         {"rotateRightAction", "rotateLeftAction", "wallpaperAction", "compressAction"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    // Stepping needs a second photo to go to, so these stay disabled with a list of one, as does
    // the preview button below.
    for (const char* name : {"backAction", "stopAction", "forwardAction"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    for (const char* name : {"forwardButton", "stopButton", "backButton", "previewButton"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
}

// Narrower than its bar (550), down to the least width (520), the window keeps the bar
// centred: no button leaves the window, and the ends lose no more than 15 pixels each.
TEST_F(PlainViewerTest, TheButtonBarStaysCentredInAWindowNarrowerThanIt)
{
    QWidget* bar = viewer->findChild<QWidget*>("buttonBar");
    // The bar's left edge comes to -15, -5, 104 and -15. The narrowest size is repeated at the end
    // to check shrinking from a wide window too.
    for (const QSize size : {QSize(520, 400), QSize(540, 450), QSize(758, 515), QSize(520, 400)}) {
        SCOPED_TRACE(size.width());
        viewer->resize(size);
        EXPECT_EQ(bar->x(), (size.width() - 550) / 2);
        // The bar sits 2 pixels below the top of the 44-pixel strip.
        EXPECT_EQ(bar->y(), size.height() - 44 + 2);
        for (PanelButton* shown : bar->findChildren<PanelButton*>()) {
            // The button's rectangle is taken into window coordinates and cut to the window; what
            // is lost is the part hanging over a side. At a width of 520 the bar hangs over by 15
            // on either side.
            const QRect place(shown->mapTo(viewer, QPoint(0, 0)), shown->size());
            const QRect seen = place.intersected(viewer->rect());
            EXPECT_GE(seen.width(), place.width() - 15) << shown->objectName().toStdString();
            EXPECT_EQ(seen.height(), place.height()) << shown->objectName().toStdString();
        }
    }
    // The window is still 520 wide here. These two buttons lie away from the ends of the bar, so
    // they must be visible whole.
    for (const char* name : {"copyButton", "openButton"}) {
        const QRect place(button(name)->mapTo(viewer, QPoint(0, 0)), button(name)->size());
        EXPECT_TRUE(viewer->rect().contains(place)) << name;
    }
}

TEST_F(PlainViewerTest, TheHeldPhotoIsDecodedOncePerPosition)
{
    for (const char* name : {"a.jpg", "b.jpg"}) writeJpeg(photo(name), 30, 20);
    open("a.jpg");
    EXPECT_EQ(viewer->decodeCount(), 1);
    EXPECT_TRUE(viewer->holdsPhoto());

    // A resize redraws through refitTimer_ without reading the file again.
    viewer->resize(900, 600);
    auto* refit = viewer->findChild<QTimer*>("refitTimer");
    EXPECT_TRUE(refit->isActive());
    // Does the timer's work at once instead of waiting out its 100 ms, and stops the timer.
    viewer->refitAfterResize();
    EXPECT_FALSE(refit->isActive());
    EXPECT_EQ(viewer->decodeCount(), 1);
    // A 3 : 2 photo in 900 x 556 is limited by the height: 556 high it needs a width of 834, which
    // fits.
    EXPECT_EQ(image()->height(), 600 - 44);

    // A step reads the new photo; a missing one leaves the picture and the position.
    viewer->goForward();
    EXPECT_EQ(viewer->decodeCount(), 2);
    // The viewer is on b.jpg at position 1, so the next step wraps to the missing a.jpg. The
    // position label stays at "1" and nothing is decoded.
    ASSERT_TRUE(QFile::remove(photo("a.jpg")));
    viewer->goForward();
    EXPECT_EQ(label("pathLabel"), QString(21, ' ') + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН");
    EXPECT_EQ(label("positionLabel"), "1");
    EXPECT_EQ(viewer->decodeCount(), 2);
    // A redraw afterwards still reports the missing file instead of the old photo's name.
    viewer->showCurrentPhoto();
    EXPECT_EQ(label("pathLabel"), QString(21, ' ') + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН");

    // The preview releases the photo: the next redraw reads the file again.
    viewer->goForward();
    viewer->openPreview();
    EXPECT_FALSE(viewer->holdsPhoto());
    // Read after the preview has been opened, so that just the redraw below is counted.
    const int before = viewer->decodeCount();
    viewer->showCurrentPhoto();
    EXPECT_EQ(viewer->decodeCount(), before + 1);
}

TEST_F(PlainViewerTest, FullScreenSkipsOneRefitTickAndRestores)
{
    writeJpeg(photo("a.jpg"), 30, 20);
    viewer->show();
    // Geometry set before the window is exposed could still be changed by the window system, and
    // the later comparison with the old place would fail.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    viewer->setGeometry(100, 80, 700, 500);
    const QRect before = viewer->geometry();
    open("a.jpg");

    viewer->handleKey(Qt::Key_M, Qt::NoModifier);
    ASSERT_TRUE(viewer->inFullScreen());
    // In full screen the viewing area covers the whole window, with no strip left for the buttons.
    EXPECT_EQ(viewer->findChild<QWidget*>("viewingArea")->size(), viewer->size());
    // A 3 : 2 photo is as wide as the screen, whatever the screen's shape may be.
    const QSize screen = viewer->size();
    if (double(screen.width()) / screen.height() >= 1.5)
        EXPECT_EQ(image()->height(), screen.height());
    else
        EXPECT_EQ(image()->width(), screen.width());
    auto* refit = viewer->findChild<QTimer*>("refitTimer");
    // Entering full screen makes the viewer pass over one refit: the first call leaves the timer
    // running, and the second does the refit and stops it.
    viewer->refitAfterResize();  // the skipped tick
    EXPECT_TRUE(refit->isActive());
    viewer->refitAfterResize();
    EXPECT_FALSE(refit->isActive());

    viewer->toggleFullScreen();
    EXPECT_EQ(viewer->geometry(), before);
    // The strip is back, leaving 456 of the 500 pixels for the photo.
    EXPECT_EQ(viewer->findChild<QWidget*>("viewingArea")->height(), 500 - 44);
    // Going to full screen and back only fits the held photo anew; the file was read once, on
    // opening.
    EXPECT_EQ(viewer->decodeCount(), 1);
}

TEST_F(PlainViewerTest, KeyboardMap)
{
    struct Case {
        int key;
        bool taken;
        const char* checked;
    };
    // The digit is not the number of seconds: 4 selects 5 s, 5 selects 10 s and 6 selects 20 s.
    // The order of rows matters. The refused keys 8, 9 and 0 follow 6, so the 20 s choice must
    // stay checked, and 7 comes last to return to manual stepping for the rest of the test.
    const Case digits[] = {
        {Qt::Key_1, true, "interval1sChoice"},   {Qt::Key_2, true, "interval2sChoice"},
        {Qt::Key_3, true, "interval3sChoice"},   {Qt::Key_4, true, "interval5sChoice"},
        {Qt::Key_5, true, "interval10sChoice"},  {Qt::Key_6, true, "interval20sChoice"},
        {Qt::Key_8, false, "interval20sChoice"}, {Qt::Key_9, false, "interval20sChoice"},
        {Qt::Key_0, false, "interval20sChoice"}, {Qt::Key_7, true, "manualChoice"},
    };
    for (const Case& c : digits) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(viewer->handleKey(c.key, Qt::NoModifier), c.taken);
        EXPECT_TRUE(viewer->findChild<QRadioButton*>(c.checked)->isChecked());
    }
    EXPECT_EQ(viewer->findChild<QWidget*>("intervalChoices")->width(), 48);

    // G and F are taken but do nothing before an Open action.
    for (int key : {Qt::Key_G, Qt::Key_F, Qt::Key_Up, Qt::Key_Right, Qt::Key_Return})
        EXPECT_TRUE(viewer->handleKey(key, Qt::NoModifier)) << key;
    // F2 is left to the shortcut of the wallpaper action, so the key handler must report it as not
    // taken.
    EXPECT_FALSE(viewer->handleKey(Qt::Key_F2, Qt::NoModifier));

    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) writeJpeg(photo(name), 30, 20);
    open("a.jpg");
    struct Step {
        int key;
        const char* position;
    };
    // Among three photos: right goes from 0 to 1, left back to 0, left again wraps to 2, and down,
    // which stops, stays at 2.
    for (const Step& step : {Step{Qt::Key_Right, "1"}, Step{Qt::Key_Left, "0"},
                             Step{Qt::Key_Left, "2"}, Step{Qt::Key_Down, "2"}}) {
        viewer->handleKey(step.key, Qt::NoModifier);
        EXPECT_EQ(label("positionLabel"), step.position);
    }
}

TEST_F(PlainViewerTest, DropsTakeOrdinaryPhotosOnly)
{
    for (const char* name : {"a.jpg", "b.GIF"}) writeJpeg(photo(name), 30, 20);
    writeFile(photo("c.zelt"), "x");
    // A dropped file of another kind is ignored, leaving the window as empty as before.
    viewer->dropFile(photo("c.zelt"));
    EXPECT_TRUE(label("pathLabel").isEmpty());
    viewer->dropFile(photo("b.GIF"));
    // The extension is accepted in capitals as well.
    EXPECT_EQ(label("pathLabel"), photo("b.GIF"));
    EXPECT_TRUE(script.openRequests().empty());
}

TEST_F(PlainViewerTest, ItsListOutlivesTheWindow)
{
    for (const char* name : {"a.jpg", "b.jpg"}) writeJpeg(photo(name), 30, 20);
    // Opens the second of two photos, so the position kept is 1 and cannot be mistaken for a fresh
    // list's 0.
    open("b.jpg");
    viewer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.openPlainViewer();
    PlainViewer* next = main.plainViewer();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->photoList().count(), 2);
    EXPECT_EQ(next->photoList().position(), 1);
    // The list survives, but the new window has no photo opened yet, so its buttons stay disabled
    // and nothing is held.
    EXPECT_FALSE(next->findChild<PanelButton*>("forwardButton")->isEnabled());
    EXPECT_FALSE(next->holdsPhoto());
    next->close();
}

}  // namespace
