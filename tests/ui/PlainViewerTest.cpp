/*
 * Drives the plain photo viewer that the main window creates, calling its click, key and timer
 * handlers directly and reading the results from named child widgets. A file chosen through
 * Panel6Click comes from a scripted answer queued beforehand, so no dialog has to be operated.
 * From there the tests follow the photo list, its position, the decode counter and the fitted
 * image rectangle. The viewer belongs to a single opening: after it closes and its deferred
 * deletion runs, a fresh one has to be fetched from the main window.
 */
#include "ViewerTestSupport.h"

#include "ui/PanelButton.h"
#include "ui/PhotoView.h"
#include "ui/ScriptedPrompts.h"
#include "ui/Unit7.h"
#include "ui/Unit7g.h"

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

// Member order matters because destruction runs backwards: the main window goes first, then the
// installed prompts, then the script they refer to, and the folder with the photos last.
struct PlainViewerFixture : ::testing::Test {
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    TForm7 main;
    // Not owned here. It dangles once the viewer has closed and its deferred deletion has run, so
    // a test that goes that far must ask main.plainViewer() again.
    TForm7g* viewer = nullptr;

    void SetUp() override
    {
        // The viewer is made by the click, so plainViewer() is read only afterwards; the assertion
        // stops a test before the helpers below dereference a null pointer.
        main.Panel14Click();
        viewer = main.plainViewer();
        ASSERT_NE(viewer, nullptr);
    }
    QString photo(const QString& name) const { return folder.filePath(name); }
    PanelButton* button(const char* name) { return viewer->findChild<PanelButton*>(name); }
    QAction* item(const char* name) { return viewer->findChild<QAction*>(name); }
    // The lookup result is used without a null check, so a misspelt label name crashes the test
    // instead of failing an expectation.
    QString label(const char* name) { return viewer->findChild<QLabel*>(name)->text(); }
    QWidget* image() { return viewer->findChild<QWidget*>("Image1"); }
    // The answer must be queued before the click, because Panel6Click asks for the file while it
    // runs.
    void open(const QString& name)
    {
        script.answerOpen(photo(name));
        viewer->Panel6Click();
    }
};

TEST_F(PlainViewerFixture, StartsWithItsLayoutAndEverythingDisabled)
{
    EXPECT_EQ(viewer->windowTitle(), "Umbravue  Просмотр");
    EXPECT_EQ(viewer->size(), QSize(758, 515));
    // The viewing area is 44 pixels lower than the window: 515 - 44 = 471. Later height checks
    // subtract the same 44.
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel13")->size(), QSize(758, 471));
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel2")->size(), QSize(550, 25));
    // The 550 pixel bar is centred in the 758 pixel window, which puts it at x = 104.
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel2")->x(), (758 - 550) / 2);
    EXPECT_FALSE(viewer->findChild<QTimer*>("Timer2")->isActive());
    EXPECT_EQ(viewer->findChild<QTimer*>("Timer2")->interval(), 100);

    expectBar(*viewer, {
                           {"Panel11", "< >", "Нажмите клавишу 9", 2, true},
                           {"Panel8", "Предосмотр", "Нажмите клавишу - Enter, Пробел", 83, false},
                           {"Panel5", "Назад", "Стрелка влево", 174, false},
                           {"Panel4", "Стоп", "Стрелка вниз", 235, false},
                           {"Panel3", "Вперёд", "Стрелка вправо", 290, false},
                           {"Panel7", "Копировать", "Стрелка вверх", 349, false},
                           {"Panel6", "Открыть", "", 432, true},
                           {"Panel1", "Обои", "Установить обои на рабочий стол - F2", 499, false},
                       });
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel12")->x(), 34);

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
    // Paired with captions by index, so both lists must keep the menu's order and have the same
    // length. There is no mn9.
    const QStringList names{"mn1", "mn2", "mn3",  "mn4", "mn5", "mn6",
                            "mn7", "mn8", "mn10", "pG1", "F1",  "mn11"};
    const QList<QAction*> actions = viewer->findChild<QMenu*>("PopupMenu1")->actions();
    // The loop indexes both lists by the number of actions, so a different count has to end the
    // test here. A separator would count too, since actions() includes separators.
    ASSERT_EQ(actions.size(), captions.size());
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->objectName(), names[i]);
        EXPECT_EQ(actions[i]->text(), captions[i]);
        EXPECT_FALSE(actions[i]->isEnabled()) << names[i].toStdString();
    }
    EXPECT_EQ(item("mn11")->shortcut(), QKeySequence(Qt::Key_F2));
}

// The two main window buttons are off while a viewer exists and return as soon as it closes,
// before the viewer object itself is deleted.
TEST_F(PlainViewerFixture, AtMostOneAndTheMainWindowsButtonsComeBackOnClose)
{
    auto* encrypt = main.findChild<PanelButton*>("Panel9");
    auto* view = main.findChild<PanelButton*>("Panel14");
    EXPECT_FALSE(encrypt->isEnabled());
    EXPECT_FALSE(view->isEnabled());

    QSignalSpy destroyed(viewer, &QObject::destroyed);
    EXPECT_TRUE(viewer->FormShortCut(Qt::Key_E, Qt::NoModifier));
    EXPECT_TRUE(encrypt->isEnabled());
    EXPECT_TRUE(view->isEnabled());
    // No event loop runs here, so the pending deletion is delivered by hand. From this line on the
    // viewer pointer is dangling.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(destroyed.count(), 1);
    EXPECT_EQ(main.plainViewer(), nullptr);
}

TEST_F(PlainViewerFixture, ListsOrdinaryPhotosAndEnablesItsTools)
{
    // The mixed case and the .tiff name check that extensions match regardless of case and that
    // .tiff counts as a photo.
    for (const char* name : {"b.JPG", "a.png", "c.tiff"}) writeJpeg(photo(name), 30, 20);
    // Neither this file, whose extension is not listed, nor the directory named like a photo below
    // may enter the list, which leaves 3 entries.
    writeFile(photo("d.webp"), "x");
    ASSERT_TRUE(QDir(folder.path()).mkdir("e.jpg"));
    open("b.JPG");

    EXPECT_EQ(
        script.openRequests().at(0).filter,
        "Файлы (*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.rle;)"
        "|*.jpg;*.jpeg;*.bmp;*.ico;*.png;*.gif;*.tif;*.wmf;*.emf;*.jpe;*.jpa;*.dib;*.tiff;*.jfif;*."
        "rle");
    EXPECT_EQ(viewer->photoList().count(), 3);
    EXPECT_EQ(label("Label1"), photo("b.JPG"));
    // Positions count from zero in name order: a.png is 0, b.JPG is 1 and c.tiff is 2.
    EXPECT_EQ(label("Label2"), "1");
    EXPECT_EQ(viewer->photoSize(), QSize(30, 20));
    // 3 : 2 in 758 x 471: H = 471, W = nearest(706.5) = 706, left = nearest(51.5) div 2 = 26.
    EXPECT_EQ(image()->geometry(), QRect(26, 0, 706, 471));
    for (const char* name :
         {"mn1", "mn2", "mn3", "mn4", "mn5", "mn6", "mn7", "mn8", "mn10", "pG1", "F1", "mn11"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    for (const char* name : {"Panel3", "Panel4", "Panel5", "Panel7", "Panel8", "Panel1"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;

    viewer->Panel3Click();
    EXPECT_EQ(label("Label1"), photo("c.tiff"));
    // Stepping forward from the last position, 2, wraps round to 0.
    viewer->Panel3Click();
    EXPECT_EQ(label("Label1"), photo("a.png"));
    EXPECT_EQ(label("Label2"), "0");
}

// With a single photo there is nowhere to step, so the navigation items and the preview button
// stay off, while tools that act on the current photo come on.
TEST_F(PlainViewerFixture, OnePhotoEnablesRotateButNotNavigation)
{
    writeJpeg(photo("only.jpg"), 30, 20);
    open("only.jpg");
    for (const char* name : {"pG1", "F1", "mn11", "mn7"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    for (const char* name : {"mn1", "mn2", "mn3"}) EXPECT_FALSE(item(name)->isEnabled()) << name;
    for (const char* name : {"Panel3", "Panel4", "Panel5", "Panel8"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
}

TEST_F(PlainViewerFixture, TheHeldPhotoIsDecodedOncePerPosition)
{
    for (const char* name : {"a.jpg", "b.jpg"}) writeJpeg(photo(name), 30, 20);
    open("a.jpg");
    EXPECT_EQ(viewer->decodeCount(), 1);
    EXPECT_TRUE(viewer->holdsPhoto());

    // A resize redraws through Timer2 without reading the file again.
    viewer->resize(900, 600);
    auto* refit = viewer->findChild<QTimer*>("Timer2");
    EXPECT_TRUE(refit->isActive());
    // Called directly so the test need not wait for the 100 ms interval. The tick refits the held
    // photo and stops the timer.
    viewer->Timer2Timer();
    EXPECT_FALSE(refit->isActive());
    EXPECT_EQ(viewer->decodeCount(), 1);
    // The area is 900 x 556. A 3 : 2 photo of height 556 is 834 wide, which fits, so the height is
    // the limit.
    EXPECT_EQ(image()->height(), 600 - 44);

    // A step reads the new photo; a missing one leaves the picture and the position.
    viewer->Panel3Click();
    EXPECT_EQ(viewer->decodeCount(), 2);
    // The viewer is at position 1, so the next step wraps to a.jpg, which is now gone. The counter
    // stays at 2 because nothing was decoded.
    ASSERT_TRUE(QFile::remove(photo("a.jpg")));
    viewer->Panel3Click();
    EXPECT_EQ(label("Label1"), QString(21, ' ') + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН");
    EXPECT_EQ(label("Label2"), "1");
    EXPECT_EQ(viewer->decodeCount(), 2);
    // A redraw afterwards still reports the missing file instead of the old photo's name.
    viewer->ipl();
    EXPECT_EQ(label("Label1"), QString(21, ' ') + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН");

    // The preview releases the photo: the next redraw reads the file again.
    viewer->Panel3Click();
    viewer->Panel8Click();
    EXPECT_FALSE(viewer->holdsPhoto());
    // Taken after the preview click, so decoding done by the preview itself cannot affect the
    // comparison.
    const int before = viewer->decodeCount();
    viewer->ipl();
    EXPECT_EQ(viewer->decodeCount(), before + 1);
}

TEST_F(PlainViewerFixture, FullScreenSkipsOneRefitTickAndRestores)
{
    writeJpeg(photo("a.jpg"), 30, 20);
    viewer->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
    // Set after the window is exposed and before full screen, so that the geometry saved below is
    // the one that must come back.
    viewer->setGeometry(100, 80, 700, 500);
    const QRect before = viewer->geometry();
    open("a.jpg");

    viewer->FormShortCut(Qt::Key_M, Qt::NoModifier);
    ASSERT_TRUE(viewer->inFullScreen());
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel13")->size(), viewer->size());
    // A 3 : 2 photo is as wide as the screen, whatever the screen's shape may be.
    const QSize screen = viewer->size();
    // The photo's ratio is 1.5. A 1920 x 1080 screen has about 1.78, so height limits the photo;
    // 1280 x 1024 has 1.25, so width does.
    if (double(screen.width()) / screen.height() >= 1.5)
        EXPECT_EQ(image()->height(), screen.height());
    else
        EXPECT_EQ(image()->width(), screen.width());
    auto* refit = viewer->findChild<QTimer*>("Timer2");
    // Entering full screen starts the refit timer. Its first tick must leave the timer running and
    // the second one stops it.
    viewer->Timer2Timer();  // the skipped tick
    EXPECT_TRUE(refit->isActive());
    viewer->Timer2Timer();
    EXPECT_FALSE(refit->isActive());

    viewer->Image1DblClick();
    EXPECT_EQ(viewer->geometry(), before);
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel13")->height(), 500 - 44);
    // Opening, entering full screen and leaving it cost one decode in total, so both redraws used
    // the held photo.
    EXPECT_EQ(viewer->decodeCount(), 1);
}

TEST_F(PlainViewerFixture, KeyboardMap)
{
    struct Case {
        int key;
        bool taken;
        const char* checked;
    };
    // The rows depend on their order. Keys 8, 9 and 0 are not taken and must leave RadioButton6
    // checked from the row for 6; key 7 comes last because it moves the selection to RadioButton9.
    const Case digits[] = {
        {Qt::Key_1, true, "RadioButton1"},  {Qt::Key_2, true, "RadioButton2"},
        {Qt::Key_3, true, "RadioButton3"},  {Qt::Key_4, true, "RadioButton4"},
        {Qt::Key_5, true, "RadioButton5"},  {Qt::Key_6, true, "RadioButton6"},
        {Qt::Key_8, false, "RadioButton6"}, {Qt::Key_9, false, "RadioButton6"},
        {Qt::Key_0, false, "RadioButton6"}, {Qt::Key_7, true, "RadioButton9"},
    };
    for (const Case& c : digits) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(viewer->FormShortCut(c.key, Qt::NoModifier), c.taken);
        EXPECT_TRUE(viewer->findChild<QRadioButton*>(c.checked)->isChecked());
    }
    EXPECT_EQ(viewer->findChild<QWidget*>("Panel12")->width(), 48);

    // G and F are taken but do nothing before an Open action.
    for (int key : {Qt::Key_G, Qt::Key_F, Qt::Key_Up, Qt::Key_Right, Qt::Key_Return})
        EXPECT_TRUE(viewer->FormShortCut(key, Qt::NoModifier)) << key;
    // Unlike the keys above, F2 is not taken while no photo is open.
    EXPECT_FALSE(viewer->FormShortCut(Qt::Key_F2, Qt::NoModifier));

    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) writeJpeg(photo(name), 30, 20);
    open("a.jpg");
    struct Step {
        int key;
        const char* position;
    };
    // Starting at 0 of three photos, Right gives 1, Left returns to 0, Left again wraps to 2, and
    // Down leaves the position at 2.
    for (const Step& step : {Step{Qt::Key_Right, "1"}, Step{Qt::Key_Left, "0"},
                             Step{Qt::Key_Left, "2"}, Step{Qt::Key_Down, "2"}}) {
        viewer->FormShortCut(step.key, Qt::NoModifier);
        EXPECT_EQ(label("Label2"), step.position);
    }
}

TEST_F(PlainViewerFixture, DropsTakeOrdinaryPhotosOnly)
{
    for (const char* name : {"a.jpg", "b.GIF"}) writeJpeg(photo(name), 30, 20);
    writeFile(photo("c.zelt"), "x");
    // A refused drop leaves the label empty, so the accepted drop that follows starts from an
    // untouched viewer.
    viewer->dropFile(photo("c.zelt"));
    EXPECT_TRUE(label("Label1").isEmpty());
    viewer->dropFile(photo("b.GIF"));
    EXPECT_EQ(label("Label1"), photo("b.GIF"));
    // A drop already names its file, so no open request may reach the prompts.
    EXPECT_TRUE(script.openRequests().empty());
}

TEST_F(PlainViewerFixture, ItsListOutlivesTheWindow)
{
    for (const char* name : {"a.jpg", "b.jpg"}) writeJpeg(photo(name), 30, 20);
    open("b.jpg");
    viewer->close();
    // Completes the deletion of the first viewer, so the next click has to build a new one that
    // can know the list only from outside the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.Panel14Click();
    TForm7g* next = main.plainViewer();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->photoList().count(), 2);
    EXPECT_EQ(next->photoList().position(), 1);
    // The list and position survive, but no photo is held yet, so the navigation button stays off
    // even with two entries.
    EXPECT_FALSE(next->findChild<PanelButton*>("Panel3")->isEnabled());
    EXPECT_FALSE(next->holdsPhoto());
    next->close();
}

}  // namespace
