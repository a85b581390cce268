/*
 * Drives a shown main window through its buttons, menu actions, keys, drops and direct calls, and
 * reads the outcome from child widgets found by their object names. Photos are written into a
 * temporary folder with the program's current keys, dialog answers are queued before the command
 * that asks for them, and labels, colours and timers are compared afterwards. The key tables, the
 * ring of sealed keys and the derivation budget belong to the whole program, not to a window.
 * Photos sealed with a new salt show after a background job, so those tests wait for it before
 * they check.
 */
#include "ui/support/ViewerTestSupport.h"

#include "cipher/DerivationBudget.h"

#include "ui/dialogs/CodeWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/services/IdleLockTimer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/WindowRuns.h"
#include "ui/widgets/Colors.h"
#include "ui/widgets/PanelButton.h"
#include "ui/widgets/PhotoView.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// The two colours a navigation button takes: the first at rest, the second when it marks the
// current state.
const QColor Normal(0, 240, 240);
const QColor Active(24, 167, 153);

// The code and the prompts are set up before the window is built and outlive it, as members are
// destroyed in reverse order. A test that needs another code, or none, puts a ProgramCode of its
// own over this one.
struct MainWindowFixture : ::testing::Test {
    ProgramCode code{u"проверочный код"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow window;

    void SetUp() override
    {
        window.show();
        // Waits until the window is really on the screen, so that sizes, focus and mouse clicks
        // work as they do for a user.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QString photo(const QString& name) const { return folder.filePath(name); }
    // The helpers look widgets up by object name, so renaming a widget in the window breaks the
    // tests that ask for it.
    PanelButton* button(const char* name) { return window.findChild<PanelButton*>(name); }
    QAction* item(const char* name) { return window.findChild<QAction*>(name); }
    QRadioButton* choice(const char* name) { return window.findChild<QRadioButton*>(name); }
    QString label(const char* name) { return window.findChild<QLabel*>(name)->text(); }
    QWidget* image() { return window.findChild<QWidget*>("photoView"); }

    // Writes photos of the older format, 40 x 30, which is why the path label carries
    // OlderFormatMark after their names.
    void makeEncrypted(const QStringList& names)
    {
        for (const QString& name : names)
            writeEncrypted(photo(name), 40, 30, umbravue::cipher::programKeyTables());
    }
    // Queues the answer first, because openPhoto() asks for the file before it returns.
    void openByDialog(const QString& name)
    {
        script.answerOpen(photo(name));
        window.openPhoto();
    }
    // "Назад", "Стоп", "Вперёд"
    std::array<QColor, 3> colours()
    {
        return {button("backButton")->color(), button("stopButton")->color(),
                button("forwardButton")->color()};
    }
};

TEST_F(MainWindowFixture, StartsWithItsLayoutCaptionsAndDisabledNavigation)
{
    EXPECT_EQ(window.windowTitle(), "Umbravue");
    EXPECT_EQ(window.size(), QSize(758, 515));
    // The area takes what the strip at the bottom leaves: 515 - 473 = 42, the same 42 that the
    // resizing tests use.
    EXPECT_EQ(window.findChild<QWidget*>("viewingArea")->size(), QSize(758, 473));

    expectBar(window,
              {
                  {"collapseButton", "< >", "Нажмите клавишу 9", 4, true},
                  {"previewButton", "Предосмотр", "Нажмите клавишу - Enter, Пробел", 85, false},
                  {"backButton", "Назад", "Стрелка влево", 176, false},
                  {"stopButton", "Стоп", "Стрелка вниз", 237, false},
                  {"forwardButton", "Вперёд", "Стрелка вправо", 293, false},
                  {"openButton", "Открыть", "", 354, true},
                  {"encryptButton", "Шифровать", "", 420, true},
                  {"plainViewerButton", "Просмотр", "", 554, true},
              });
    // Before a photo is open "Стоп" is at rest too, although manual mode is already chosen.
    for (const char* name : {"collapseButton", "previewButton", "backButton", "stopButton",
                             "forwardButton", "openButton", "encryptButton", "plainViewerButton"})
        EXPECT_EQ(button(name)->color(), Normal) << name;
    auto* all = window.findChild<QCheckBox*>("wholeFolderCheckBox");
    EXPECT_EQ(all->text(), "Всё");
    EXPECT_EQ(all->x(), 507);
    EXPECT_FALSE(all->isChecked());
    auto* choices = window.findChild<QWidget*>("intervalChoices");
    EXPECT_EQ(choices->x(), 36);
    EXPECT_EQ(choices->width(), 48);
    EXPECT_TRUE(choice("manualChoice")->isChecked());

    auto* bar2 = window.findChild<QWidget*>("buttonBar");
    EXPECT_EQ(bar2->size(), QSize(626, 25));
    // (758 - 626) / 2 = 66.
    EXPECT_EQ(bar2->x(), (758 - 626) / 2);

    struct Item {
        const char* name;
        const char* caption;
        bool enabled;
    };
    // The rows stand in the order of the menu, since they are compared by index. Whatever needs a
    // photo starts disabled.
    const Item menu[] = {
        {"backAction", "Назад", false},
        {"stopAction", "Стоп", false},
        {"forwardAction", "Вперёд", false},
        {"exportPhotoAction", "Копировать файл - стр. вверх", false},
        {"moveAction", "Переместить файл", false},
        {"deleteAction", "Удалить файл", false},
        {"exportAllAction", "Дешифровать всё", false},
        {"codeAction", "Код", true},
        {"helpAction", "Справка", true},
        {"exitAction", "Выход", true},
    };
    const QList<QAction*> actions = window.findChild<QMenu*>("contextMenu")->actions();
    // Stops the test on a different number of items, which keeps the index below within `menu`.
    ASSERT_EQ(actions.size(), std::ssize(menu));
    for (int i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i]->objectName(), menu[i].name);
        EXPECT_EQ(actions[i]->text(), QString::fromUtf8(menu[i].caption));
        EXPECT_EQ(actions[i]->isEnabled(), menu[i].enabled) << menu[i].name;
    }

    auto* activity = window.findChild<QTimer*>("activityTimer");
    EXPECT_TRUE(activity->isActive());
    EXPECT_EQ(activity->interval(), 50000);
    auto* slideshow = window.findChild<QTimer*>("slideshowTimer");
    EXPECT_FALSE(slideshow->isActive());
    // The timer holds its 3 seconds while manual mode is chosen; the interval by itself starts
    // nothing.
    EXPECT_EQ(slideshow->interval(), 3000);
    EXPECT_TRUE(window.findChild<QWidget*>("progressStrip")->isHidden());
    EXPECT_EQ(image()->width(), 0);
    EXPECT_TRUE(label("pathLabel").isEmpty());
}

TEST_F(MainWindowFixture, TheBarStaysCentredAndTheChoicesCollapse)
{
    window.resize(1000, 600);
    auto* bar = window.findChild<QWidget*>("buttonBar");
    EXPECT_EQ(bar->x(), (1000 - 626) / 2);
    // The top of the bottom strip is at 600 - 42 = 558, and the bar lies 2 lower, at 560.
    EXPECT_EQ(bar->y(), 600 - 42 + 2);
    EXPECT_EQ(window.findChild<QWidget*>("viewingArea")->size(), QSize(1000, 558));

    auto* choices = window.findChild<QWidget*>("intervalChoices");
    // The button and the key 9 switch the same state: the click widens the panel from 48 to 257,
    // and the key brings it back.
    QTest::mouseClick(button("collapseButton"), Qt::LeftButton);
    EXPECT_EQ(choices->width(), 257);
    EXPECT_TRUE(window.handleKey(Qt::Key_9, Qt::NoModifier));
    EXPECT_EQ(choices->width(), 48);
}

// Expanded, every caption of the seven choices stands clear: each choice is as wide as its
// caption needs, none overlaps the next, and the last ends inside the panel.
TEST_F(MainWindowFixture, EachIntervalChoiceHasRoomForItsCaption)
{
    QTest::mouseClick(button("collapseButton"), Qt::LeftButton);
    // The first free column after the choices checked so far.
    int end = 0;
    for (const char* name :
         {"manualChoice", "interval1sChoice", "interval2sChoice", "interval3sChoice",
          "interval5sChoice", "interval10sChoice", "interval20sChoice"}) {
        SCOPED_TRACE(name);
        auto* choice = window.findChild<QRadioButton*>(name);
        ASSERT_NE(choice, nullptr);
        // The size hint is what the style and font in use need for the caption, so the check fits
        // whatever font the machine has.
        EXPECT_GE(choice->width(), choice->sizeHint().width());
        EXPECT_GE(choice->x(), end);
        // right() of a QRect is its last column, hence the 1: a choice at 0 of width 48 has
        // right() 47, and the next may start at 48.
        end = choice->geometry().right() + 1;
    }
    EXPECT_LE(end, 257);
    // Collapsed to 48, the panel shows manual alone.
    EXPECT_GE(window.findChild<QRadioButton*>("interval1sChoice")->x(), 48);
}

TEST_F(MainWindowFixture, OpenAndEncryptBeforeACodeOpenTheCodeWindow)
{
    ProgramCode none{u""};
    for (PanelButton* command : {button("openButton"), button("encryptButton")}) {
        SCOPED_TRACE(command->objectName().toStdString());
        bool shown = false;
        // Set up before the click, which does not return while the code window is open. The flag
        // records that the window was a code window, and closing it gives no code.
        whenModalShows([&](QWidget* modal) {
            shown = qobject_cast<CodeWindow*>(modal) != nullptr;
            modal->close();
        });
        QTest::mouseClick(command, Qt::LeftButton);
        EXPECT_TRUE(shown);
    }
    // Without a code neither command gets as far as its file dialogs.
    EXPECT_TRUE(script.openRequests().empty());
    EXPECT_TRUE(script.saveRequests().empty());
}

// Follows a dropped photo through two steps: the drop opens the code window, and the next open
// command takes the photo.
TEST_F(MainWindowFixture, ADropBeforeTheCodeWaitsAndOpensWithoutTheDialog)
{
    umbravue::cipher::KeyTables later;
    // Photos written for a code the program does not have yet; it is typed into the code window
    // below.
    ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"позже", later));
    writeEncrypted(photo("a.zelt"), 40, 30, later);
    writeEncrypted(photo("b.zelt"), 40, 30, later);
    ProgramCode none{u""};

    whenCodeWindowShowsEnter("позже");
    window.dropFile(photo("b.zelt"));
    // Still waiting although the code has just been given: the code window does not open the photo
    // itself.
    EXPECT_TRUE(window.dropPending());
    EXPECT_TRUE(umbravue::cipher::programKeyTables().codeEntered);

    // No answer is queued here, since the waiting photo stands in for the dialog.
    window.openPhoto();
    EXPECT_TRUE(script.openRequests().empty());
    EXPECT_FALSE(window.dropPending());
    EXPECT_EQ(label("pathLabel"), photo("b.zelt") + OlderFormatMark);
    EXPECT_EQ(label("positionLabel"), "1");
}

TEST_F(MainWindowFixture, OpensAFolderAndBrowsesWithWrapAround)
{
    // Numbers in names are ordered by value: IMG_1, IMG_2, IMG_10 at positions 0, 1, 2. Ordered
    // letter by letter, IMG_10 would come before IMG_2 and the positions below would be wrong.
    makeEncrypted({"IMG_10.zelt", "IMG_2.zelt", "IMG_1.zelt"});
    // An ordinary photo in the same folder, which must not enter the list of encrypted ones.
    writeJpeg(photo("plain.jpg"), 8, 8);
    openByDialog("IMG_2.zelt");

    ASSERT_EQ(script.openRequests().size(), 1u);
    EXPECT_EQ(script.openRequests()[0].filter, "Зашифрованное фото (*.zelt)|*.zelt");
    EXPECT_EQ(window.photoList().count(), 3);
    EXPECT_EQ(label("pathLabel"), photo("IMG_2.zelt") + OlderFormatMark);
    EXPECT_EQ(label("positionLabel"), "1");
    // 40 x 30 in 758 x 473: H = 473, W = nearest(630.67) = 631, left = (758 - 631) div 2.
    EXPECT_EQ(image()->geometry(), QRect(63, 0, 631, 473));
    for (const char* name : {"forwardButton", "stopButton", "backButton", "previewButton"})
        EXPECT_TRUE(button(name)->isEnabled()) << name;
    for (const char* name : {"backAction", "stopAction", "forwardAction", "exportPhotoAction",
                             "moveAction", "deleteAction", "exportAllAction"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    // With a photo open and no slideshow running, "Стоп" is marked as the current state.
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));

    struct Step {
        std::function<void()> act;
        const char* shown;
        const char* position;
    };
    // Starting from position 1 the steps give 2, 0, 2, 1, 2, so the list wraps at both ends, and
    // method, menu and key move through the same list.
    const Step steps[] = {
        {[&] { window.goForward(); }, "IMG_10.zelt", "2"},
        {[&] { window.goForward(); }, "IMG_1.zelt", "0"},
        {[&] { window.goBack(); }, "IMG_10.zelt", "2"},
        {[&] { item("backAction")->trigger(); }, "IMG_2.zelt", "1"},
        {[&] { window.handleKey(Qt::Key_Right, Qt::NoModifier); }, "IMG_10.zelt", "2"},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(label("pathLabel"), photo(step.shown) + OlderFormatMark);
        EXPECT_EQ(label("positionLabel"), step.position);
    }
}

// Goes through four entries that cannot be shown. Each puts its status in the path label and
// advances the position, while the picture of "a.zelt" stays.
TEST_F(MainWindowFixture, StatusTextsLeaveThePreviousPhotoOnScreen)
{
    makeEncrypted({"a.zelt", "gone.zelt"});
    umbravue::cipher::KeyTables other;
    ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"другой", other));
    writeEncrypted(photo("b other.zelt"), 40, 30, other);
    writeFile(photo("c damaged.zelt"), "short");
    // Named like a photo, so it is listed and counted, yet it shows the status of an absent file.
    ASSERT_TRUE(QDir(folder.path()).mkdir("d folder.zelt"));
    openByDialog("a.zelt");
    ASSERT_EQ(window.photoList().count(), 5);
    // Removed after the folder was read, so its entry stays in the list.
    ASSERT_TRUE(QFile::remove(photo("gone.zelt")));
    // Taken before stepping on, so that each later picture can be compared with the one first
    // shown.
    const QImage shown = static_cast<PhotoView*>(image())->picture();

    const QString spaces(21, ' ');
    // In list order, which is by name: other code, damaged, folder, removed file, at positions 1
    // to 4.
    const QString expected[] = {
        spaces + "ФОТО ЗАШИФРОВАННО ДРУГИМ КОДОМ",
        spaces + "ФАЙЛ ПОВРЕЖДЁН",
        spaces + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН",
        spaces + "НЕТ ФАЙЛА. ФАЙЛ ПРОПУЩЕН",
    };
    for (int i = 0; i < 4; ++i) {
        window.goForward();
        EXPECT_EQ(label("pathLabel"), expected[i]);
        EXPECT_EQ(label("positionLabel"), QString::number(i + 1));
        EXPECT_EQ(static_cast<PhotoView*>(image())->picture(), shown);
    }
}

// A sealed photo shows like one of the older format; one with a changed byte is never
// shown, and its status is that of a damaged file.
TEST_F(MainWindowFixture, ShowsASealedPhotoButNeverAChangedOne)
{
    // Shows at once without waiting for a job, unlike the photos made by writeSealedWithNewSalt()
    // in the test below.
    writeSealed(photo("a sealed.zelt"), 40, 30);
    ASSERT_TRUE(QFile::copy(photo("a sealed.zelt"), photo("b changed.zelt")));
    QFile changed(photo("b changed.zelt"));
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    // Goes to the last byte. The peek that follows leaves the position there, so the changed byte
    // replaces the one read.
    ASSERT_TRUE(changed.seek(changed.size() - 1));
    const char last = changed.peek(1).at(0);
    // Flipping one bit is sure to alter the byte, whatever its value.
    changed.write(QByteArray(1, char(last ^ 0x40)));
    // Closing writes the change out before the window reads the file.
    changed.close();

    openByDialog("a sealed.zelt");
    EXPECT_TRUE(window.photoShown());
    // Under the name sealed inside it.
    EXPECT_EQ(label("pathLabel"), photo("a sealed.jpg"));
    const QImage shown = static_cast<PhotoView*>(image())->picture();
    // The picture keeps its own 40 x 30; it is the view around it that is fitted to the window.
    EXPECT_EQ(shown.size(), QSize(40, 30));
    EXPECT_EQ(image()->geometry(), QRect(63, 0, 631, 473));

    window.goForward();
    EXPECT_EQ(label("pathLabel"), QString(21, ' ') + "ФАЙЛ ПОВРЕЖДЁН");
    EXPECT_EQ(static_cast<PhotoView*>(image())->picture(), shown);
}

// The first test guards the second: overrideCursor() is null when no override is set.
bool busyCursorShown()
{
    return QGuiApplication::overrideCursor() &&
           QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

// The first photo of a salt waits for its key, derived off the window's thread under the busy
// cursor; it shows once the key is there, and another code is then told from the key check.
// A photo asked for meanwhile wins: the one left behind does not come back.
TEST_F(MainWindowFixture, ASealedPhotoOfANewSaltShowsOnceItsKeyIsDerivedOffTheThread)
{
    // The letters in front fix the order of the list: the older photo at 0, the sealed ones at 1,
    // 2 and 3.
    makeEncrypted({"a older.zelt"});
    writeSealedWithNewSalt(photo("b sealed.zelt"), u"проверочный код");
    writeSealedWithNewSalt(photo("c other code.zelt"), u"другой код");
    writeSealedWithNewSalt(photo("d sealed.zelt"), u"проверочный код");

    openByDialog("b sealed.zelt");
    // openPhoto() has returned, but the key is still being derived, so there is nothing to show
    // yet.
    EXPECT_FALSE(window.photoShown());
    EXPECT_TRUE(busyCursorShown());
    EXPECT_EQ(WindowJob::running(), 1);
    // Waits for the job and for what it leaves to the window; the photo appears within this wait.
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    EXPECT_TRUE(window.photoShown());
    // The label takes the name sealed inside the photo, so ".zelt" gives way to ".jpg".
    EXPECT_EQ(label("pathLabel"), photo("b sealed.jpg"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    window.goForward();
    EXPECT_TRUE(busyCursorShown());
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    EXPECT_EQ(label("pathLabel"), QString(21, ' ') + "ФОТО ЗАШИФРОВАННО ДРУГИМ КОДОМ");

    window.goForward();  // "d sealed", waiting for its key
    EXPECT_EQ(WindowJob::running(), 1);
    // From the last position, 3, this wraps round to 0. The photo there needs no derived key and
    // shows while the job for "d sealed" is still counted as running.
    window.goForward();  // "a older", shown at once
    EXPECT_EQ(label("pathLabel"), photo("a older.zelt") + OlderFormatMark);
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    // The same path as before the wait: the late key of "d sealed" did not replace the photo asked
    // for after it.
    EXPECT_EQ(label("pathLabel"), photo("a older.zelt") + OlderFormatMark);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    window.goBack();  // its key is there now
    // The key derived for the photo left behind was kept, so coming back starts no new job.
    EXPECT_EQ(WindowJob::running(), 0);
    EXPECT_EQ(label("pathLabel"), photo("d sealed.jpg"));
    EXPECT_TRUE(script.messages().isEmpty());
}

// A decrypted copy asked for while the photo's key is still being derived waits for the key
// off the window's thread too, then goes on as usual; a lock meanwhile drops it.
TEST_F(MainWindowFixture, AnExportWaitsForTheKeyOffTheThread)
{
    makeEncrypted({"a older.zelt"});
    writeSealedWithNewSalt(photo("b sealed.zelt"), u"проверочный код");
    writeSealedWithNewSalt(photo("c sealed.zelt"), u"проверочный код");
    openByDialog("a older.zelt");
    // The whole budget of derivations held: a key asked for meanwhile waits for it on its job's
    // thread, however fast the machine would derive it.
    umbravue::cipher::DerivationBudget& budget = umbravue::cipher::programDerivationBudget();
    {
        // Lasts to the end of this block. Until then no derivation can begin, so the checks inside
        // it do not race with the job.
        const auto held = budget.take(budget.bytes());
        window.goForward();  // "b sealed", waiting for its key

        // Queued now although the dialog comes later, when the key has arrived.
        script.answerSave(photo("copy"));
        window.exportPhoto();
        // The export has returned without asking anything: it waits for the key, under the busy
        // cursor.
        EXPECT_TRUE(script.saveRequests().empty());
        EXPECT_TRUE(busyCursorShown());
    }
    // Has to stand after the block, because the job cannot finish while the budget is held.
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    ASSERT_EQ(script.saveRequests().size(), 1u);
    // The typed "copy" gains the extension recorded in the photo and lands in the subfolder for
    // decrypted copies.
    EXPECT_TRUE(QFile::exists(folder.filePath("Дешифрованное фото/copy.jpg")));
    EXPECT_TRUE(window.photoShown());

    // A lock meanwhile drops the waiting command.
    {
        const auto held = budget.take(budget.bytes());
        window.goForward();  // "c sealed", a salt of its own
        window.exportPhoto();
        window.lockProgram();
    }
    ASSERT_TRUE(umbravue::ui::testing::finishWindowRuns());
    // Still the one request of the first export: the command that waited during the lock never
    // asked for a folder, and it left no message either.
    EXPECT_EQ(script.saveRequests().size(), 1u);
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(MainWindowFixture, UndecodableBytesEndTheCommandWithAnError)
{
    const QString garbage = photo("garbage.txt");
    writeFile(garbage, "not a photo at all");
    // The content is plain text but the encryption is valid, so the keys fit and the failure comes
    // when the bytes are decoded as a picture.
    umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                       umbravue::toFsPath(garbage),
                                       umbravue::toFsPath(photo("bad.zelt")), ".jpg");
    script.answerOpen(photo("bad.zelt"));
    // Called directly, the command lets the error out to its caller; the same command through the
    // button, below, ends in a message.
    EXPECT_THROW(window.openPhoto(), std::runtime_error);
    EXPECT_FALSE(window.photoShown());

    // Through its button the command ends in the error box, and the window goes on.
    script.answerOpen(photo("bad.zelt"));
    QTest::mouseClick(button("openButton"), Qt::LeftButton);
    ASSERT_EQ(script.messages().size(), 1);
    // Compares the beginning alone, as the text of the error itself may follow the path.
    EXPECT_TRUE(script.messages()[0].startsWith("Фото не удалось показать: " + photo("bad.zelt")))
        << script.messages()[0].toStdString();
    EXPECT_FALSE(window.photoShown());
}

// Opens a name that does not exist, then a folder with a single photo, and checks what can be used
// after each.
TEST_F(MainWindowFixture, AMissingChoiceOrOnePhotoChangesWhatIsEnabled)
{
    openByDialog("nothing.zelt");
    EXPECT_EQ(script.messages(), QStringList{"Файла с этим именем в этой папке нет."});
    EXPECT_FALSE(item("exportPhotoAction")->isEnabled());

    makeEncrypted({"only.zelt"});
    // A timed mode is chosen on purpose: with a list of one photo the slideshow must still not
    // start.
    choice("interval2sChoice")->click();
    openByDialog("only.zelt");
    EXPECT_EQ(label("pathLabel"), photo("only.zelt") + OlderFormatMark);
    // With one photo there is nowhere to go, so the navigation buttons and the preview stay
    // disabled, while the commands on the file itself are enabled.
    for (const char* name : {"forwardButton", "stopButton", "backButton", "previewButton"})
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_TRUE(item("exportPhotoAction")->isEnabled());
    EXPECT_FALSE(item("backAction")->isEnabled());
    EXPECT_FALSE(window.findChild<QTimer*>("slideshowTimer")->isActive());
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));
}

// Follows the three colour schemes, back, stopped and forward, through timed and manual mode.
// Timer ticks are made by calling advanceSlideshow(), so the test does not wait for real time.
TEST_F(MainWindowFixture, SlideshowSchemesAndIntervals)
{
    makeEncrypted({"a.zelt", "b.zelt", "c.zelt"});
    openByDialog("a.zelt");
    auto* timer = window.findChild<QTimer*>("slideshowTimer");

    // An interval chosen while stopped moves nothing and keeps the colours.
    EXPECT_TRUE(window.handleKey(Qt::Key_2, Qt::NoModifier));
    EXPECT_TRUE(choice("interval2sChoice")->isChecked());
    EXPECT_EQ(timer->interval(), 2000);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));

    // In timed mode this starts the show backwards without moving: the position stays at 0 until
    // the first tick.
    window.goBack();
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(colours(), (std::array{Active, Normal, Normal}));
    EXPECT_EQ(label("positionLabel"), "0");
    // One tick backwards from 0 wraps to 2.
    window.advanceSlideshow();
    EXPECT_EQ(label("positionLabel"), "2");

    window.stopSlideshow();
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));

    // Starting forwards keeps the position as well, so the label still reads 2.
    window.goForward();
    EXPECT_EQ(colours(), (std::array{Normal, Normal, Active}));
    EXPECT_EQ(label("positionLabel"), "2");

    // "Руч." stops the show; "Вперёд" steps by hand from then on.
    window.handleKey(Qt::Key_8, Qt::NoModifier);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));
    // In manual mode the same command moves at once, from 2 round to 0, and starts no timer.
    window.goForward();
    EXPECT_EQ(label("positionLabel"), "0");

    // In timed mode an Open action starts the show forward at once.
    window.handleKey(Qt::Key_7, Qt::NoModifier);
    openByDialog("b.zelt");
    EXPECT_TRUE(timer->isActive());
    // The key 7 stands for 20 seconds, and opening a photo keeps the chosen interval.
    EXPECT_EQ(timer->interval(), 20000);
    EXPECT_EQ(colours(), (std::array{Normal, Normal, Active}));
}

// Before the first photo, in manual mode, the commands that stop the slideshow leave the
// buttons at rest: "Стоп" does nothing there and is not shown as the current state. Once a
// photo is open the stopped colours show, whatever the command.
TEST_F(MainWindowFixture, CommandsBeforeTheFirstPhotoLeaveTheButtonsAtRestInManualMode)
{
    const std::array rest{Normal, Normal, Normal};
    QTest::mouseClick(button("plainViewerButton"), Qt::LeftButton);  // "Просмотр"
    EXPECT_EQ(colours(), rest);
    PlainViewer* viewer = window.plainViewer();
    ASSERT_NE(viewer, nullptr);
    // The viewer asks through the same installed script as the main window.
    script.cancelOpen();
    viewer->openPhoto();
    for (const char* name : {"backButton", "stopButton", "forwardButton"})
        EXPECT_EQ(viewer->findChild<PanelButton*>(name)->color(), Normal) << name;
    viewer->close();
    // Closing the viewer leaves its deletion queued; this carries it out before the test goes on
    // with the main window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    for (const char* command : {"openButton", "encryptButton"}) {
        script.cancelOpen();
        QTest::mouseClick(button(command), Qt::LeftButton);
        EXPECT_EQ(colours(), rest) << command;
    }
    // Both the viewer and the two buttons really asked for a file. Without this check a command
    // that did nothing would pass as well.
    EXPECT_TRUE(script.allAnswersUsed());

    makeEncrypted({"a.zelt", "b.zelt"});
    openByDialog("a.zelt");
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));
    script.cancelOpen();
    window.openPhoto();
    // A cancelled dialog now leaves "Стоп" marked, because a photo is open.
    EXPECT_EQ(colours(), (std::array{Normal, Active, Normal}));
}

TEST_F(MainWindowFixture, KeyboardMapOfTheDigits)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        const char* checked;
        int interval;
    };
    // The rows build on each other: a key that is not taken must leave the choice and interval of
    // the row before it, here those of the key 7. Ctrl does not hinder a digit, while the number
    // pad is not accepted. The key 8 goes back to manual but keeps the last interval of 20000.
    const Case cases[] = {
        {Qt::Key_1, Qt::NoModifier, true, "interval1sChoice", 1000},
        {Qt::Key_2, Qt::NoModifier, true, "interval2sChoice", 2000},
        {Qt::Key_3, Qt::NoModifier, true, "interval3sChoice", 3000},
        {Qt::Key_5, Qt::NoModifier, true, "interval5sChoice", 5000},
        {Qt::Key_6, Qt::ControlModifier, true, "interval10sChoice", 10000},
        {Qt::Key_7, Qt::NoModifier, true, "interval20sChoice", 20000},
        {Qt::Key_4, Qt::NoModifier, false, "interval20sChoice", 20000},
        {Qt::Key_0, Qt::NoModifier, false, "interval20sChoice", 20000},
        {Qt::Key_1, Qt::KeypadModifier, false, "interval20sChoice", 20000},
        {Qt::Key_8, Qt::NoModifier, true, "manualChoice", 20000},
    };
    auto* timer = window.findChild<QTimer*>("slideshowTimer");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The result tells whether the window took the key.
        EXPECT_EQ(window.handleKey(c.key, c.modifiers), c.taken);
        EXPECT_TRUE(choice(c.checked)->isChecked());
        EXPECT_EQ(timer->interval(), c.interval);
    }
    // The choices stay collapsed when a key checks one of them.
    EXPECT_EQ(window.findChild<QWidget*>("intervalChoices")->width(), 48);
}

TEST_F(MainWindowFixture, KeyboardMapOfTheOtherKeys)
{
    // Written before any open command, so the folder has photos while the window still has no
    // list.
    makeEncrypted({"a.zelt", "b.zelt", "c.zelt"});
    // Before an Open action the navigation keys are taken but do nothing.
    for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return,
                    Qt::Key_Space, Qt::Key_M})
        EXPECT_TRUE(window.handleKey(key, Qt::NoModifier)) << key;
    EXPECT_FALSE(window.inFullScreen());
    // Keys without a meaning here are reported as not taken, unlike the navigation keys above.
    EXPECT_FALSE(window.handleKey(Qt::Key_A, Qt::NoModifier));
    EXPECT_FALSE(window.handleKey(Qt::Key_G, Qt::NoModifier));

    openByDialog("a.zelt");
    struct Case {
        int key;
        const char* position;
    };
    // From position 0: right 1, right 2, left 1, and down stops without moving.
    const Case cases[] = {
        {Qt::Key_Right, "1"}, {Qt::Key_Right, "2"}, {Qt::Key_Left, "1"}, {Qt::Key_Down, "1"}};
    for (const Case& c : cases) {
        EXPECT_TRUE(window.handleKey(c.key, Qt::NoModifier));
        EXPECT_EQ(label("positionLabel"), c.position);
    }

    // The capture sees keys whichever control has the focus.
    auto* box = window.findChild<QCheckBox*>("wholeFolderCheckBox");
    box->setFocus();
    // The check box has the focus, yet the arrow moves to the next photo, from 1 to 2.
    QTest::keyClick(box, Qt::Key_Right);
    EXPECT_EQ(label("positionLabel"), "2");
    QTest::keyClick(box, Qt::Key_Space);
    // A focused check box is normally toggled by Space, so a box still clear shows that the window
    // took the key before it.
    EXPECT_FALSE(box->isChecked());

    // E closes the window, with Ctrl too.
    bool closed = false;
    QObject::connect(&window, &MainWindow::closed, [&] { closed = true; });
    EXPECT_TRUE(window.handleKey(Qt::Key_E, Qt::ControlModifier));
    EXPECT_TRUE(closed);
}

TEST_F(MainWindowFixture, FullScreenTwiceRestoresTheGeometry)
{
    window.setGeometry(120, 90, 800, 560);
    // Read back from the window, so the comparison at the end is with the geometry it really took.
    const QRect before = window.geometry();

    window.toggleFullScreen();  // nothing shown yet: nothing happens
    EXPECT_FALSE(window.inFullScreen());

    makeEncrypted({"a.zelt", "b.zelt"});
    openByDialog("a.zelt");
    window.handleKey(Qt::Key_M, Qt::NoModifier);
    ASSERT_TRUE(window.inFullScreen());
    EXPECT_EQ(window.size(), QGuiApplication::primaryScreen()->geometry().size());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.findChild<QWidget*>("buttonBar")->isHidden());
    EXPECT_TRUE(window.findChild<QLabel*>("pathLabel")->isHidden());
    // With the bar hidden the viewing area fills the whole window.
    EXPECT_EQ(window.findChild<QWidget*>("viewingArea")->size(), window.size());
    // Digits are ignored in full screen.
    EXPECT_TRUE(window.handleKey(Qt::Key_5, Qt::NoModifier));
    // The digit was reported as taken but chose nothing.
    EXPECT_TRUE(choice("manualChoice")->isChecked());

    window.toggleFullScreen();
    EXPECT_FALSE(window.inFullScreen());
    EXPECT_EQ(window.geometry(), before);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(window.findChild<QWidget*>("buttonBar")->isHidden());
    // The strip at the bottom is back: 560 - 42 = 518.
    EXPECT_EQ(window.findChild<QWidget*>("viewingArea")->size(), QSize(800, 518));
}

// The photo is opened once and the window then resized twice, first to a view wider than the photo
// and then to a square one. Height limits the size in the first case, width in the second.
TEST_F(MainWindowFixture, RefitOnResizeUsesTheStoredAspect)
{
    makeEncrypted({"a.zelt"});
    openByDialog("a.zelt");
    window.resize(1000, 442 + 42);  // view 1000 x 442
    // 4 : 3 in 1000 x 442: H = 442, W = nearest(589.33) = 589, left = (1000 - 589) div 2.
    EXPECT_EQ(image()->geometry(), QRect(205, 0, 589, 442));
    window.resize(700, 700 + 42);  // view 700 x 700: W = 700, H = 525, top = 87
    EXPECT_EQ(image()->geometry(), QRect(0, 87, 700, 525));
}

TEST_F(MainWindowFixture, OnlyTheFirstDroppedZeltFileIsTaken)
{
    makeEncrypted({"a.zelt", "b.zelt"});
    writeJpeg(photo("plain.jpg"), 8, 8);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.zelt"));

    // In the first row a good photo follows an ordinary one and is still ignored: a list is judged
    // by its first file. The other rows have the right extension but name a folder and a file that
    // is not there.
    const QStringList ignored[] = {
        {photo("plain.jpg"), photo("a.zelt")},
        {photo("folder.zelt")},
        {photo("missing.zelt")},
    };
    const auto drop = [&](const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // As a drag does it: the window is entered, then the files are dropped.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
    };
    // One window serves all the rows, so the label has to stay empty through each of them.
    for (const QStringList& paths : ignored) {
        drop(paths);
        EXPECT_TRUE(label("pathLabel").isEmpty()) << paths.join(' ').toStdString();
    }
    // Three files at once: the first is opened, and the others do not replace it.
    drop({photo("b.zelt"), photo("a.zelt"), photo("plain.jpg")});
    EXPECT_EQ(label("pathLabel"), photo("b.zelt") + OlderFormatMark);
    EXPECT_TRUE(script.openRequests().empty());
}

}  // namespace

namespace {

// Locked, the program holds no code and no decrypted picture; the next photo shown asks for
// the code first, and shows once it is given.
TEST_F(MainWindowFixture, ALockForgetsTheCodeAndThePictureUntilTheCodeIsGivenAgain)
{
    makeEncrypted({"a.zelt", "b.zelt"});
    openByDialog("a.zelt");
    // Both checks make sure there is a picture to forget; without one the checks after the lock
    // would prove nothing.
    ASSERT_TRUE(window.photoShown());
    ASSERT_FALSE(window.findChild<PhotoView*>("photoView")->picture().isNull());

    window.lockProgram();
    EXPECT_FALSE(window.photoShown());
    EXPECT_TRUE(window.findChild<PhotoView*>("photoView")->picture().isNull());
    // The code is held in two places, the tables for the older format and the ring for sealed
    // photos, and a lock has to clear both.
    EXPECT_FALSE(umbravue::cipher::programKeyTables().codeEntered);
    EXPECT_FALSE(umbravue::cipher::programSealedKeyRing().hasCode());

    // The code window closed without a code: nothing is shown.
    whenModalShows([](QWidget* modal) {
        // A modal window of another kind is reported here, but it is closed all the same, so the
        // command under test can return.
        EXPECT_NE(qobject_cast<CodeWindow*>(modal), nullptr);
        modal->close();
    });
    window.goForward();
    EXPECT_FALSE(window.photoShown());
    // So does the decrypted copy: no save dialog without the code.
    whenModalShows([](QWidget* modal) {
        EXPECT_NE(qobject_cast<CodeWindow*>(modal), nullptr);
        modal->close();
    });
    window.exportPhoto();
    EXPECT_TRUE(script.saveRequests().empty());
    EXPECT_TRUE(script.messages().empty());

    whenCodeWindowShowsEnter("проверочный код");
    window.goForward();
    EXPECT_TRUE(window.photoShown());
    EXPECT_EQ(label("pathLabel"), photo("a.zelt") + OlderFormatMark);
}

// Idle: no lock while a slideshow runs, and a lock once it has stopped and no input came.
TEST_F(MainWindowFixture, TheIdleLockWaitsForTheSlideshowToStop)
{
    makeEncrypted({"a.zelt", "b.zelt"});
    openByDialog("a.zelt");
    // 30 milliseconds, so that the wait of 300 below is ten times the idle time.
    window.idleLock().setInterval(30);
    // Chooses 2 seconds, longer than the wait below, so the show runs on without reaching its next
    // photo.
    EXPECT_TRUE(window.handleKey(Qt::Key_2, Qt::NoModifier));
    window.goForward();  // the slideshow runs, a photo every 2 seconds
    ASSERT_TRUE(window.slideshow().running());
    QTest::qWait(300);
    // The code is still there after ten idle intervals, so it is the running show that holds the
    // lock back.
    EXPECT_TRUE(umbravue::cipher::programKeyTables().codeEntered);

    window.stopSlideshow();
    // Returns as soon as the code is gone; the 10 seconds are an upper limit for a slow machine,
    // not the time expected.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !umbravue::cipher::programKeyTables().codeEntered; }, 10000));
    EXPECT_FALSE(window.photoShown());
    window.idleLock().setInterval(0);
}

}  // namespace
