// A file named on the command line (`umbravue FILE`, a file manager's "open with").
#include "ui/support/ViewerTestSupport.h"

#include "ui/dialogs/CodeWindow.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/support/ScriptedPrompts.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// Leaves the program's code to each test, since whether a code is entered is what they vary. The
// folder holds two encrypted photos of the older format and two ordinary ones, and each list is
// expected to count its own two.
struct GivenFileFixture : ::testing::Test {
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow window;
    // Separate from the program's tables, so the photos can be written while the program has no
    // code.
    umbravue::cipher::KeyTables photoKeys;

    void SetUp() override
    {
        // Done in SetUp() and not in a constructor because the ASSERT macros need a function that
        // returns void.
        ASSERT_TRUE(umbravue::cipher::buildKeyTables(u"код фото", photoKeys));
        writeEncrypted(photo("a.zelt"), 40, 30, photoKeys);
        writeEncrypted(photo("b.zelt"), 40, 30, photoKeys);
        writeJpeg(photo("c.jpg"), 30, 20);
        writeJpeg(photo("d.png.jpg"), 30, 20);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QString photo(const QString& name) const { return folder.filePath(name); }
    static QString label(const QWidget& owner, const char* name)
    {
        return owner.findChild<QLabel*>(name)->text();
    }

    // Opens `path` as the program does at start; `code` is typed into a code window that
    // shows meanwhile (empty: the window is closed without a code). True when one showed.
    bool openGiven(const QString& path, const QString& code = {})
    {
        bool codeWindowShown = false;
        // With a delay of 0 this waits for the next event loop. If a code window opens, that is
        // the window's own modal loop, inside openGivenFile(); if none opens, it is the
        // processEvents() call further down, where no modal window is found and the flag stays
        // false.
        QTimer::singleShot(0, [&] {
            auto* codeWindow = qobject_cast<CodeWindow*>(QApplication::activeModalWidget());
            if (!codeWindow) return;
            codeWindowShown = true;
            if (code.isEmpty()) {
                codeWindow->close();
                return;
            }
            codeWindow->findChild<QPlainTextEdit*>("codeEdit")->setPlainText(code);
            codeWindow->findChild<QPushButton*>("acceptButton")->click();
        });
        window.openGivenFile(path);
        // Lets the timer fire here when no code window ran it. It must not stay queued after the
        // return, as it refers to local variables and parameters.
        QCoreApplication::processEvents();
        return codeWindowShown;
    }
};

TEST_F(GivenFileFixture, AnEncryptedPhotoAsksForTheCodeFirstThenOpensWithItsFolder)
{
    // An empty code puts the program in the state before any code is entered.
    ProgramCode none{u""};
    EXPECT_TRUE(openGiven(photo("b.zelt"), "код фото"));

    EXPECT_TRUE(script.openRequests().empty());
    // The photo has been opened, so nothing is left waiting for the next open command.
    EXPECT_FALSE(window.dropPending());
    // The two ".zelt" files; the ordinary photos in the folder do not count here.
    EXPECT_EQ(window.photoList().count(), 2);
    EXPECT_EQ(label(window, "pathLabel"), photo("b.zelt") + OlderFormatMark);
    // Positions are counted from 0, so the second photo shows "1".
    EXPECT_EQ(label(window, "positionLabel"), "1");
    EXPECT_TRUE(window.photoShown());
    EXPECT_EQ(window.plainViewer(), nullptr);
}

TEST_F(GivenFileFixture, AnEncryptedPhotoOpensAtOnceOnceACodeIsEntered)
{
    ProgramCode entered{u"код фото"};
    // No code is handed over: a code window, had one appeared, would have been closed and reported
    // as true.
    EXPECT_FALSE(openGiven(photo("a.zelt")));
    EXPECT_EQ(label(window, "pathLabel"), photo("a.zelt") + OlderFormatMark);
    EXPECT_EQ(label(window, "positionLabel"), "0");
    EXPECT_TRUE(window.photoShown());
}

TEST_F(GivenFileFixture, ClosingTheCodeWindowLeavesThePhotoForTheNextOpen)
{
    ProgramCode none{u""};
    EXPECT_TRUE(openGiven(photo("b.zelt")));
    // The path is kept although the code window was closed, while the list is still empty.
    EXPECT_TRUE(window.dropPending());
    EXPECT_EQ(window.photoList().count(), 0);

    // Enters the code directly in the program's tables, without the code window, so that
    // openPhoto() alone has to pick up the waiting photo.
    ASSERT_TRUE(
        umbravue::cipher::buildKeyTables(u"код фото", umbravue::cipher::programKeyTables()));
    window.openPhoto();
    // No open dialog appeared: the waiting path took its place.
    EXPECT_TRUE(script.openRequests().empty());
    EXPECT_EQ(label(window, "pathLabel"), photo("b.zelt") + OlderFormatMark);
}

TEST_F(GivenFileFixture, AnOrdinaryPhotoOpensInThePlainViewerWithOrWithoutACode)
{
    for (const char16_t* code : {u"", u"код фото"}) {
        SCOPED_TRACE(QString::fromUtf16(code).toStdString());
        ProgramCode program{code};
        EXPECT_FALSE(openGiven(photo("c.jpg")));
        PlainViewer* viewer = window.plainViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isVisible());
        // "c.jpg" and "d.png.jpg": the last extension decides.
        EXPECT_EQ(viewer->photoList().count(), 2);
        EXPECT_EQ(label(*viewer, "pathLabel"), photo("c.jpg"));
        EXPECT_EQ(window.photoList().count(), 0);
        viewer->close();
        // Carries out the deletion that closing the viewer has left queued. Without it the old
        // viewer would still be there when the second round begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(window.plainViewer(), nullptr);
    }
    EXPECT_TRUE(script.messages().isEmpty());
}

TEST_F(GivenFileFixture, AMissingFileOrOneOfAnotherKindShowsTheOpeningMessage)
{
    writeFile(photo("notes.txt"), "text");
    // A folder with the right extension must be turned down like a file that does not exist.
    ASSERT_TRUE(QDir(folder.path()).mkdir("album.zelt"));
    for (const char16_t* code : {u"", u"код фото"}) {
        ProgramCode program{code};
        for (const char* name : {"gone.zelt", "gone.jpg", "notes.txt", "album.zelt"}) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(openGiven(photo(name)));
            // An empty list has no last element, so this has to hold before constLast() is called.
            ASSERT_FALSE(script.messages().isEmpty());
            EXPECT_EQ(script.messages().constLast(), "Файла с этим именем в этой папке нет.");
        }
    }
    // Four names under two codes, one message each: 4 x 2 = 8.
    EXPECT_EQ(script.messages().size(), 8);
    EXPECT_EQ(window.photoList().count(), 0);
    EXPECT_FALSE(window.dropPending());
    EXPECT_EQ(window.plainViewer(), nullptr);
}

}  // namespace
