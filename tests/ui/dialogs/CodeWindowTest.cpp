/*
 * Drives the code window as a user would and checks the key material it leaves behind. Most tests
 * share a fixture whose window writes into the fixture's own key tables, key ring and session
 * writing, while scripted prompts answer the file dialogs and record the messages. A test types
 * text, clicks a button, and compares the tables with ones built directly from the expected text.
 * Tests that open a modal window queue a zero timer first, because the opening call does not
 * return until that timer's code has closed the window. Tests that change the program-wide reading
 * mode or writing format put them back, since all tests in the process share them.
 */
#include "ui/dialogs/CodeWindow.h"

#include "base/Wipe.h"
#include "cipher/CodeTextFile.h"
#include "cipher/KeyTables.h"
#include "cipher/ReadingRule.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SessionWriting.h"
#include "ui/dialogs/HelpWindow.h"
#include "ui/services/QtPrompts.h"
#include "ui/support/ScriptedPrompts.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace umbravue::ui;
using umbravue::cipher::buildKeyTables;
using umbravue::cipher::KeyTables;
using umbravue::cipher::SessionWriting;
using umbravue::cipher::WritingFormat;

namespace {

// Compared as a whole with the recorded message, so the two spaces before "уже" are part of the
// expected text.
const QString FileExistsText =
    QStringLiteral("Файл с таким именем  уже существует. Замените имя файла");

// Builds the expected key straight from a code, bypassing the window. A failed build is reported
// with EXPECT because ASSERT cannot be used in a function that returns a value.
KeyTables tablesFor(std::u16string_view code)
{
    KeyTables tables;
    EXPECT_TRUE(buildKeyTables(code, tables));
    return tables;
}

// Two tables that hold no code also compare as the same key when their digits and check block
// agree, so tests that need a code check codeEntered or the messages as well.
bool sameKey(const KeyTables& a, const KeyTables& b)
{
    return a.codeEntered == b.codeEntered && a.keyDigits == b.keyDigits &&
           a.checkBlock == b.checkBlock;
}

// The marker for a failed open keeps a missing file from passing as an empty one.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The order of the members matters: the window is created last because it works on the tables,
// ring and writing declared above it. The destructor deletes it in its body, before those members
// are destroyed.
struct CodeWindowFixture : ::testing::Test {
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    KeyTables tables;
    umbravue::cipher::SealedKeyRing ring;
    SessionWriting writing;
    // A closed window may be destroyed while the test still runs. The QPointer then turns null,
    // which makes the delete in the destructor harmless.
    QPointer<CodeWindow> form = new CodeWindow(nullptr, tables, ring, writing);

    CodeWindowFixture() { form->show(); }
    ~CodeWindowFixture() override { delete form.data(); }

    void type(const QString& text)
    {
        form->findChild<QPlainTextEdit*>("codeEdit")->setPlainText(text);
    }
    QString boxText() const { return form->findChild<QPlainTextEdit*>("codeEdit")->toPlainText(); }
    // Closing hides the window at once and destroys it only with a later deferred delete, so both
    // states count as closed.
    bool closed() const { return !form || !form->isVisible(); }
};

TEST_F(CodeWindowFixture, StartsEmptyWithItsButtonsInOneRow)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Код  Umbravue"));
    EXPECT_EQ(form->size(), QSize(603, 449));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(0, 102, 204));
    auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("codeEdit"));
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_EQ(memo->size(), QSize(599, 351));

    const std::pair<const char*, const char*> buttons[] = {{"helpButton", "Справка"},
                                                           {"websiteButton", "Сайт программы"},
                                                           {"loadButton", "Открыть"},
                                                           {"saveButton", "Сохранить"},
                                                           {"acceptButton", "Просмотр"}};
    // Starts at -1 so that a first button at x = 0 still passes. QRect::right() is x + width - 1,
    // so a button at 0 with width 100 ends at 99 and its neighbour may start at 100 but not
    // overlap it.
    int previousRight = -1;
    for (const auto& [name, caption] : buttons) {
        auto* button = form->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_GT(button->y(), memo->geometry().bottom());
        EXPECT_GT(button->x(), previousRight);
        previousRight = button->geometry().right();
    }
    EXPECT_EQ(CodeWindow::current(), form.data());
}

// Returns null if the window has no such button, so the first test to use it checks the pointers
// before clicking.
QRadioButton* formatChoice(const QWidget& window, WritingFormat format)
{
    return window.findChild<QRadioButton*>(format == WritingFormat::Sealed
                                               ? QStringLiteral("sealedFormatChoice")
                                               : QStringLiteral("compatibleFormatChoice"));
}

// The hint line's text, which must fit its line.
QString formatHint(const QWidget& window)
{
    const auto* hint = window.findChild<QLabel*>(QStringLiteral("formatHint"));
    // Measured in the label's own font on each call, so each format's hint is checked when a test
    // reads it. The check only reports; the text is returned even if it is too wide.
    EXPECT_LE(QFontMetrics(hint->font()).horizontalAdvance(hint->text()), hint->width());
    return hint->text();
}

// Looked for with contains(), not equality, because the same label also serves the warning about
// unlocked memory.
const QString ShortCodeWarning =
    QStringLiteral("Короткий код: меньше 12 знаков без пробелов, его легко подобрать.");
const QString UnlockedKeyWarning =
    QStringLiteral("Система не дала закрепить ключ в памяти: он может попасть в файл подкачки.");

// A short code is warned of while it is typed, in the hint's line, and accepted all the same.
TEST_F(CodeWindowFixture, WarnsOfAShortCodeWithoutRefusingIt)
{
    const auto* warning = form->findChild<QLabel*>(QStringLiteral("codeWarning"));
    const auto* hint = form->findChild<QLabel*>(QStringLiteral("formatHint"));
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->geometry(), hint->geometry());
    // Whether the system lets memory be locked depends on the machine running the test. Where it
    // refuses, the warning line is visible even for a long code, and the expectations below allow
    // for that.
    const bool unlocked = umbravue::base::secretMemoryLockRefused();
    // The limit is 12 characters, without spaces and line breaks. "abc def ghi jk" has 11 and is
    // short, and one more letter makes it long enough. The eleven lock signs take 22 UTF-16 units
    // but count as 11 characters, so units must not be counted. "ключ ключ ключ" has exactly 12
    // letters. An empty box gives no warning.
    const struct {
        QString code;
        bool isShort;
    } cases[] = {
        {QString(), false},
        {QStringLiteral("a"), true},
        {QStringLiteral("abc def ghi jk"), true},
        {QStringLiteral("abcdef\nghijk\n\n"), true},
        {QStringLiteral("abc def ghi jkl"), false},
        {QString::fromUtf8("\U0001F512\U0001F512\U0001F512\U0001F512\U0001F512\U0001F512"
                           "\U0001F512\U0001F512\U0001F512\U0001F512\U0001F512"),
         true},
        {QStringLiteral("ключ ключ ключ"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        type(c.code);
        EXPECT_EQ(warning->text().contains(ShortCodeWarning), c.isShort);
        EXPECT_EQ(warning->isVisible(), c.isShort || unlocked);
        // Both labels occupy the same rectangle, so exactly one of them may be visible at a time.
        EXPECT_EQ(hint->isVisible(), !warning->isVisible());
        EXPECT_LE(QFontMetrics(warning->font()).horizontalAdvance(warning->text()),
                  warning->width());
    }
    type(QStringLiteral("ab"));
    QTest::mouseClick(form->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    EXPECT_TRUE(closed());
    EXPECT_TRUE(tables.codeEntered);
    EXPECT_TRUE(script.messages().isEmpty());
}

// The system's refusal to lock key memory, brought about in a child process (without the
// right to lock and with no locked memory allowed), is shown when the window opens.
TEST(CodeWindow, WarnsWhenKeyMemoryCannotBeLocked)
{
    // The lowered limit and the dropped capability stay in the child, so the other tests keep
    // theirs. The child reports only through its exit status: 0 for the right warning, 1 for a
    // wrong one, 3 when locking is not attempted. It leaves with _exit, so it never returns into
    // the test runner it was copied from.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the capability interface passes its 64 bits as two 32-bit halves, and the
        // kernel fills both, so a single struct would be overrun.
        std::array<__user_cap_data_struct, 2> caps{};
        if (::syscall(SYS_capget, &header, caps.data()) == 0) {
            // A process with this capability may lock memory regardless of the limit set below, so
            // under root the limit alone would refuse nothing. CAP_IPC_LOCK is 14, which gives
            // element 14 / 32 = 0 and bit 14 % 32 = 14.
            caps[CAP_IPC_LOCK / 32].effective &= ~(1u << (CAP_IPC_LOCK % 32));
            ::syscall(SYS_capset, &header, caps.data());
        }
        rlimit limit{};
        ::getrlimit(RLIMIT_MEMLOCK, &limit);
        // Only the soft limit drops to zero; the hard limit read above is handed back unchanged.
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_MEMLOCK, &limit);
        // Asking for secret memory is what makes the refusal happen, so this must come after the
        // limit is lowered and before the window is built and reads the result.
        const umbravue::base::SecretBytes probe(4096);
        if (!umbravue::base::secretMemoryLockRefused()) ::_exit(3);  // mlock is a no-op here
        KeyTables tables;
        umbravue::cipher::SealedKeyRing ring;
        SessionWriting writing;
        CodeWindow window(nullptr, tables, ring, writing);
        window.show();
        const auto* warning = window.findChild<QLabel*>(QStringLiteral("codeWarning"));
        const auto* hint = window.findChild<QLabel*>(QStringLiteral("formatHint"));
        ::_exit(warning->isVisible() && !hint->isVisible() && warning->text() == UnlockedKeyWarning
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so it fails here instead of being misread below.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "this build does not lock memory";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The choice of format sits under the buttons, starts compatible, takes effect with the
// click (the code box starts empty, so a choice that waited for "Просмотр" would make the
// user type the code again), and the next code window shows it.
TEST_F(CodeWindowFixture, TheFormatChoiceStartsCompatibleAndHoldsForTheSession)
{
    QRadioButton* compatible = formatChoice(*form, WritingFormat::Compatible);
    QRadioButton* sealed = formatChoice(*form, WritingFormat::Sealed);
    ASSERT_NE(compatible, nullptr);
    ASSERT_NE(sealed, nullptr);
    EXPECT_EQ(compatible->text(), QStringLiteral("совместимый"));
    EXPECT_EQ(sealed->text(), QStringLiteral("надёжный"));
    const int buttonsBottom = form->findChild<QPushButton*>("acceptButton")->geometry().bottom();
    for (const QWidget* below : {static_cast<QWidget*>(compatible), static_cast<QWidget*>(sealed),
                                 form->findChild<QWidget*>("formatHint")}) {
        EXPECT_GT(below->y(), buttonsBottom);
        EXPECT_LE(below->geometry().bottom(), form->height());
    }
    EXPECT_TRUE(compatible->isChecked());
    EXPECT_FALSE(sealed->isChecked());
    EXPECT_EQ(writing.format, WritingFormat::Compatible);
    // Kept to show that the hint changes with the sealed choice and returns to the same text with
    // the compatible one.
    const QString compatibleHint = formatHint(*form);

    QTest::mouseClick(sealed, Qt::LeftButton);
    EXPECT_EQ(writing.format, WritingFormat::Sealed);
    EXPECT_NE(formatHint(*form), compatibleHint);
    const KeyTables before = tables;
    form->close();  // the close box: the code stays, the choice too
    EXPECT_TRUE(sameKey(tables, before));
    EXPECT_EQ(writing.format, WritingFormat::Sealed);

    // Shares only the session writing, ring and tables with the first window, so the sealed choice
    // it shows must have come from there.
    CodeWindow second(nullptr, tables, ring, writing);
    second.show();
    EXPECT_TRUE(formatChoice(second, WritingFormat::Sealed)->isChecked());
    EXPECT_FALSE(formatChoice(second, WritingFormat::Compatible)->isChecked());
    QTest::mouseClick(formatChoice(second, WritingFormat::Compatible), Qt::LeftButton);
    EXPECT_EQ(writing.format, WritingFormat::Compatible);
    EXPECT_EQ(formatHint(second), compatibleHint);
    EXPECT_TRUE(script.messages().isEmpty());
}

// Beside the format choice, "только надёжные" sets which photos every window reads: off at
// the start, effective with the click, and shown again by the next code window.
TEST_F(CodeWindowFixture, TheSealedOnlyChoiceSitsBesideTheFormatAndHoldsForTheSession)
{
    using umbravue::cipher::ReadingMode;
    auto* choice = form->findChild<QCheckBox*>("sealedOnlyChoice");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->text(), QStringLiteral("только надёжные"));
    const QRect sealed = formatChoice(*form, WritingFormat::Sealed)->geometry();
    EXPECT_EQ(choice->y(), sealed.y());
    EXPECT_GT(choice->x(), sealed.right());
    EXPECT_LE(choice->geometry().right(), form->width());
    // A check box narrower than its size hint would cut its caption.
    EXPECT_LE(choice->sizeHint().width(), choice->width());  // the caption is not cut
    EXPECT_FALSE(choice->isChecked());
    // Holds only while tests that change the mode restore it, because it belongs to the program
    // and not to the fixture.
    EXPECT_EQ(umbravue::cipher::programReadingMode(), ReadingMode::BothFormats);

    QTest::mouseClick(choice, Qt::LeftButton);
    EXPECT_EQ(umbravue::cipher::programReadingMode(), ReadingMode::SealedOnly);
    form->close();
    CodeWindow second(nullptr, tables, ring, writing);
    second.show();
    auto* again = second.findChild<QCheckBox*>("sealedOnlyChoice");
    EXPECT_TRUE(again->isChecked());
    // Also puts the program-wide mode back; left on, it would make later tests in this process
    // refuse compatible photos.
    QTest::mouseClick(again, Qt::LeftButton);
    EXPECT_EQ(umbravue::cipher::programReadingMode(), ReadingMode::BothFormats);
    EXPECT_EQ(writing.format, WritingFormat::Compatible);  // the two choices are apart
}

// Every file below a folder with its size and time of change.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden takes in names that start with a dot, and System takes in entries such as sockets and
    // pipes, so traces of those kinds show up too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file = it.nextFileInfo();
        // The time in milliseconds lets a file rewritten with the same size still differ from its
        // earlier entry.
        files << file.filePath() + u' ' + QString::number(file.size()) + u' ' +
                     file.lastModified().toString(Qt::ISODateWithMs);
    }
    return files;
}

// The program's own choice, through the program's code window, as the main window opens it.
TEST(CodeWindow, TheFormatChoiceIsKeptInMemoryOnly)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // These are pointed at an empty folder, where one new file is enough to show a trace. The
    // configuration folder stays where it is, so it is compared with a listing taken before.
    const char* const homeVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                         "XDG_STATE_HOME"};
    std::vector<QByteArray> saved;
    for (const char* name : homeVariables) {
        saved.push_back(qgetenv(name));
        qputenv(name, home.path().toLocal8Bit());
    }
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QStringList configBefore = filesUnder(configHome);

    KeyTables tables;
    for (int round = 0; round < 2; ++round) {
        // Queued before askForCode, which blocks in its modal loop; the timer fires inside that
        // loop. In round 0 the window shows the compatible format, and in round 1 the sealed one
        // clicked in round 0.
        QTimer::singleShot(0, [round] {
            auto* window = qobject_cast<CodeWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(formatChoice(*window, WritingFormat::Sealed)->isChecked(), round == 1);
            QTest::mouseClick(formatChoice(*window, WritingFormat::Sealed), Qt::LeftButton);
            window->findChild<QPlainTextEdit*>("codeEdit")->setPlainText(QStringLiteral("код"));
            QTest::mouseClick(window->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
        });
        EXPECT_TRUE(askForCode(nullptr, tables));
        // Destroys any closed window still waiting for its deferred delete, so that neither the
        // next round nor the file check runs with an old window alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(umbravue::cipher::programSessionWriting().format, WritingFormat::Sealed);
    // The format and the code went into program-wide objects, so they are reset here for the tests
    // that follow.
    umbravue::cipher::programSessionWriting() = SessionWriting{};
    umbravue::cipher::programSealedKeyRing().clear();

    EXPECT_EQ(filesUnder(home.path()), QStringList());
    EXPECT_EQ(filesUnder(configHome), configBefore);
    for (std::size_t i = 0; i < std::size(homeVariables); ++i) {
        // A null value marks a variable that was not set before. It is removed again, since
        // setting it to an empty string would be a different state.
        if (saved[i].isNull())
            qunsetenv(homeVariables[i]);
        else
            qputenv(homeVariables[i], saved[i]);
    }
}

TEST_F(CodeWindowFixture, NoCodeKeepsTheWindowAndTheEarlierKey)
{
    // An earlier key is in place so that a refused code which cleared or rebuilt the tables would
    // be noticed.
    tables = tablesFor(u"earlier code");
    const KeyTables before = tables;
    // Spaces and line breaks are not counted, so this text holds no code at all although the box
    // is not empty.
    type(QStringLiteral("  \n \n"));
    QTest::mouseClick(form->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    EXPECT_EQ(script.messages(), QStringList{QStringLiteral("Нет кода")});
    EXPECT_FALSE(closed());
    EXPECT_EQ(boxText(), QStringLiteral("  \n \n"));
    EXPECT_TRUE(sameKey(tables, before));
}

TEST_F(CodeWindowFixture, AcceptByButtonOrF1BuildsTheKeyOfTheWholeText)
{
    // Pairs a label for failure messages with one way of accepting. F1 is sent both to the text
    // box and to a button, because it must accept wherever the focus is.
    struct Case {
        const char* how;
        std::function<void(CodeWindow&)> accept;
    };
    const Case ways[] = {
        {"Просмотр",
         [](CodeWindow& f) {
             QTest::mouseClick(f.findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
         }},
        {"F1 in the text box",
         [](CodeWindow& f) {
             QTest::keyClick(f.findChild<QPlainTextEdit*>("codeEdit"), Qt::Key_F1);
         }},
        {"F1 on a button",
         [](CodeWindow& f) {
             QTest::keyClick(f.findChild<QPushButton*>("loadButton"), Qt::Key_F1);
         }},
    };
    for (const auto& way : ways) {
        KeyTables built;
        // Allocated on the heap because closing makes the window destroy itself. The raw pointer
        // may be used until the deferred delete is sent below; the check of the QPointer guards
        // that.
        auto* window = new CodeWindow(nullptr, built);
        QPointer<CodeWindow> alive = window;
        window->show();
        window->activateWindow();
        window->findChild<QPlainTextEdit*>("codeEdit")->setFocus();
        window->findChild<QPlainTextEdit*>("codeEdit")
            ->setPlainText(QStringLiteral("первая строка\nвторая"));
        way.accept(*window);
        EXPECT_TRUE(script.messages().isEmpty()) << way.how;
        // Accepted and closed, but not yet destroyed: that waits for the deferred delete.
        ASSERT_FALSE(alive.isNull()) << way.how;
        EXPECT_FALSE(alive->isVisible()) << way.how;
        EXPECT_EQ(window->findChild<HelpWindow*>(), nullptr)
            << way.how << ": F1 must not open the help";
        // Must be read before the deferred delete, as the answer is kept in the window itself.
        EXPECT_TRUE(alive->codeAccepted()) << way.how;
        // The box holds "\n" between the lines, but the expected key is that of "\r\n", the form a
        // code file uses. Without that conversion a typed code and the same code loaded from a
        // file would give different keys.
        EXPECT_TRUE(sameKey(built, tablesFor(u"первая строка\r\nвторая"))) << way.how;
        // No event loop runs here, so the deferred delete has to be sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull()) << way.how << ": closing destroys the window";
    }
}

// The sealed format's keys come from the same code: a photo sealed under the code as a code
// file holds it (with "\r\n") opens under the code as typed (with "\n").
TEST_F(CodeWindowFixture, TheSealedKeyRingTakesTheSameCode)
{
    // A separate ring plays the part of whoever wrote the photo, with the code in its file form.
    umbravue::cipher::SealedKeyRing writer;
    ASSERT_TRUE(writer.setCode(u"первая строка\r\nвторая"));
    const auto written = writer.writingKeys(umbravue::cipher::SealedParams{1, 8});

    type(QStringLiteral("  \n"));
    QTest::mouseClick(form->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    // Text without any counted character must leave the ring empty, just as it leaves the key
    // tables alone.
    EXPECT_FALSE(ring.hasCode());

    type(QStringLiteral("первая строка\nвторая"));
    QTest::mouseClick(form->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    ASSERT_TRUE(ring.hasCode());
    // The window's ring derives keys with the writer's salt and parameters. The checks agree only
    // if both rings were given the same text, line breaks included.
    EXPECT_EQ(ring.keysFor(written->salt, written->params)->keyCheck, written->keyCheck);
}

TEST_F(CodeWindowFixture, TheKeyIsBuiltFromTheTextExactlyAsTyped)
{
    // A no-break space is a counted unit like any other; a plain space is not.
    type(QStringLiteral("a\u00A0b"));
    QTest::mouseClick(form->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    EXPECT_TRUE(sameKey(tables, tablesFor(u"a\u00A0b")));
    // Qt's toPlainText turns a no-break space into a plain one. A key taken from that would see "a
    // b", whose space is not counted, and so equal the key of "ab"; this line catches it.
    EXPECT_FALSE(sameKey(tables, tablesFor(u"ab")));
}

TEST(CodeWindow, OpensModallyEmptyEachTimeAndTheCloseBoxKeepsTheKey)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    KeyTables tables = tablesFor(u"first");
    const KeyTables first = tables;
    QWidget owner;
    // The second round shows that the text left in the first window does not come back in the
    // next.
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [&] {
            auto* window = qobject_cast<CodeWindow*>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->parentWidget(), &owner);
            EXPECT_TRUE(window->findChild<QPlainTextEdit*>("codeEdit")->toPlainText().isEmpty());
            window->findChild<QPlainTextEdit*>("codeEdit")->setPlainText(QStringLiteral("second"));
            window->close();
        });
        EXPECT_FALSE(askForCode(&owner, tables));
        EXPECT_TRUE(sameKey(tables, first));
    }
    // Looked up without sending deferred deletes first, so both windows must be gone once
    // askForCode has returned.
    EXPECT_EQ(owner.findChild<CodeWindow*>(), nullptr);
}

TEST(CodeWindow, AskForCodeTellsWhetherACodeWasAccepted)
{
    ScriptedPrompts script;
    ScopedPrompts installed(script);
    KeyTables tables;
    QTimer::singleShot(0, [] {
        auto* window = qobject_cast<CodeWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->findChild<QPlainTextEdit*>("codeEdit")->setPlainText(QStringLiteral("code"));
        QTest::mouseClick(window->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(askForCode(nullptr, tables));
    EXPECT_TRUE(sameKey(tables, tablesFor(u"code")));
}

TEST_F(CodeWindowFixture, SavedCodeLoadsBackToTheSameKey)
{
    // Mixes a "\r\n", leading spaces, a tab, and an empty line, each of which a careless save or
    // load could trim or alter and so change the key.
    const QString code = QStringLiteral("строка один\r\n  two\t\n\nтри");
    type(code);
    const QString typed = folder.filePath(QStringLiteral("мой код"));  // no extension typed
    script.answerSave(typed);
    QTest::mouseClick(form->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    ASSERT_EQ(script.saveRequests().size(), 1u);
    EXPECT_EQ(script.saveRequests()[0].filter, QStringLiteral("Текстовые файлы|*.txt"));
    EXPECT_EQ(script.saveRequests()[0].defaultExtension, QStringLiteral("txt"));
    EXPECT_TRUE(script.saveRequests()[0].proposedName.isEmpty());
    ASSERT_TRUE(QFile::exists(typed + QStringLiteral(".txt")));
    // The extension is added to the typed name, not written as a second file beside it.
    EXPECT_FALSE(QFile::exists(typed));
    QTest::mouseClick(form->findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    const KeyTables saved = tables;

    KeyTables loaded;
    CodeWindow second(nullptr, loaded);
    second.show();
    script.answerOpen(typed + QStringLiteral(".txt"));
    QTest::mouseClick(second.findChild<QPushButton*>("loadButton"), Qt::LeftButton);
    ASSERT_EQ(script.openRequests().size(), 1u);
    EXPECT_EQ(script.openRequests()[0].filter,
              QStringLiteral("Текстовые файлы|*.txt|Текстовые файлы|*.TXT"));
    // The box shows each line break as "\n", whichever form the file holds; everything else comes
    // back unchanged.
    EXPECT_EQ(second.findChild<QPlainTextEdit*>("codeEdit")->toPlainText(),
              QStringLiteral("строка один\n  two\t\n\nтри"));
    QTest::mouseClick(second.findChild<QPushButton*>("acceptButton"), Qt::LeftButton);
    // The first window built its key from the typed text and the second from the file, so equal
    // keys prove the whole round trip.
    EXPECT_TRUE(sameKey(loaded, saved));
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_TRUE(script.problems().isEmpty());
}

TEST_F(CodeWindowFixture, SavingOverAnExistingFileIsRefused)
{
    const QString existing = folder.filePath(QStringLiteral("код.txt"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old code");
    }
    type(QStringLiteral("new code"));
    script.answerSave(existing);
    QTest::mouseClick(form->findChild<QPushButton*>("saveButton"), Qt::LeftButton);
    // The refusal comes as a message, without a question about replacing; the old bytes stay and
    // the window remains open for another try.
    EXPECT_EQ(script.messages(), QStringList{FileExistsText});
    EXPECT_EQ(contentsOf(existing), QByteArray("old code"));
    EXPECT_FALSE(closed());
}

TEST_F(CodeWindowFixture, LoadChangesNothingWithoutAFile)
{
    type(QStringLiteral("kept"));
    // Cancelling the dialog and naming a file that does not exist are treated alike: the box keeps
    // its text and no message appears.
    script.cancelOpen();
    QTest::mouseClick(form->findChild<QPushButton*>("loadButton"), Qt::LeftButton);
    script.answerOpen(folder.filePath(QStringLiteral("missing.txt")));
    QTest::mouseClick(form->findChild<QPushButton*>("loadButton"), Qt::LeftButton);
    EXPECT_EQ(boxText(), QStringLiteral("kept"));
    EXPECT_TRUE(script.messages().isEmpty());
    EXPECT_TRUE(script.problems().isEmpty());
}

TEST_F(CodeWindowFixture, AnUnreadableCodeFileGoesToTheErrorBox)
{
    const QString huge = folder.filePath(QStringLiteral("huge.txt"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte above the limit is the smallest size that must be refused.
        ASSERT_TRUE(file.resize(qint64(umbravue::cipher::MaxCodeFileBytes) + 1));  // sparse
    }
    type(QStringLiteral("kept"));
    script.answerOpen(huge);
    QTest::mouseClick(form->findChild<QPushButton*>("loadButton"), Qt::LeftButton);
    EXPECT_EQ(script.messages().size(), 1);
    EXPECT_EQ(boxText(), QStringLiteral("kept"));
    EXPECT_FALSE(closed());
    // An override cursor set during the load must be removed on the failing path too, or it would
    // stay over the whole program.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CodeWindowFixture, HelpOpensOverTheCodeWindow)
{
    QPointer<HelpWindow> help;
    // Must be queued before the click, which stays in the help window's modal loop until this
    // closes it.
    QTimer::singleShot(0, [&] {
        help = qobject_cast<HelpWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(help, nullptr);
        EXPECT_EQ(help->parentWidget(), form.data());
        help->close();
    });
    QTest::mouseClick(form->findChild<QPushButton*>("helpButton"), Qt::LeftButton);
    // The QPointer turns null only if the help window was destroyed, not merely hidden.
    EXPECT_TRUE(help.isNull());
    EXPECT_FALSE(closed());
}

TEST_F(CodeWindowFixture, SiteButtonOpensTheProgramsSiteOrShowsItsAddress)
{
    const QString site = QStringLiteral(UMBRAVUE_SITE_URL);
    auto* siteButton = form->findChild<QPushButton*>("websiteButton");
    QTest::mouseClick(siteButton, Qt::LeftButton);
    EXPECT_EQ(script.webPages(), QStringList{site});
    EXPECT_TRUE(script.messages().isEmpty());

    // With no browser to open the page, the address goes into a message so that the user can still
    // reach it.
    script.hasBrowser = false;
    QTest::mouseClick(siteButton, Qt::LeftButton);
    EXPECT_EQ(script.messages(),
              QStringList{QStringLiteral("Браузер не открылся. Адрес сайта программы:\n") + site});
}

// Qt's own file dialog, driven as a user would: type the name, press Enter.
TEST_F(CodeWindowFixture, LoadsThroughTheRealFileDialog)
{
    const QString path = folder.filePath(QStringLiteral("code.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Starts with a UTF-8 byte order mark and ends with a line break. The box must show
        // neither, and the inner "\r\n" must appear as "\n".
        file.write("\xEF\xBB\xBFкод из файла\r\nвторая строка\r\n");
    }
    QtPrompts real;
    // Takes over from the fixture's scripted prompts. As a local it is destroyed before them, so
    // the two installations end in reverse order.
    ScopedPrompts realDialogs(real);
    bool typed = false;
    // Runs inside the dialog's own event loop, as the click below does not return before the
    // dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        // As a user would: go to the folder, then type the name.
        dialog->setDirectory(folder.path());
        QTest::keyClicks(name, QStringLiteral("code.txt"));
        // The name completer's list would take the Enter key.
        if (name->completer() && name->completer()->popup()) name->completer()->popup()->hide();
        // The dialog learns about the folder's files in the background; "Open" waits for it.
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        // Keeps events running while it waits for up to three seconds, so the dialog can finish
        // reading the folder. Enter pressed earlier could meet a disabled button.
        EXPECT_TRUE(QTest::qWaitFor([open] { return open->isEnabled(); }, 3000));
        QTest::keyClick(name, Qt::Key_Return);
        typed = true;
    });
    // Should the dialog refuse the name, the test fails instead of waiting for ever.
    QTimer::singleShot(5000, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the file dialog did not take the typed name";
            dialog->reject();
        }
    });
    QTest::mouseClick(form->findChild<QPushButton*>("loadButton"), Qt::LeftButton);
    // A failed ASSERT inside the timer's lambda leaves only the lambda, so this flag shows that it
    // ran to its end.
    EXPECT_TRUE(typed);
    EXPECT_EQ(boxText(), QStringLiteral("код из файла\nвторая строка"));
}

}  // namespace
