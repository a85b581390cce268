// A photo that does not decode, in either viewer: its error is shown, the status line names
// it and its position, the view shows no picture, and the rest of its folder stays reachable.
#include "ui/support/ScriptedPrompts.h"
#include "ui/support/ViewerTestSupport.h"

#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/services/RunCommand.h"
#include "ui/widgets/PhotoView.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// Members are destroyed in reverse order, so `main` goes first, while the scripted prompts are
// still installed and the program code still stands. `installed` refers to `script` and has to
// follow it.
struct ViewerBadPhotoFixture : ::testing::Test {
    ProgramCode code{u"код просмотра"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    MainWindow main;

    QString photo(const QString& name) const { return folder.filePath(name); }
};

const QString NoMark;

// One of the two viewers, with how its good and its undecodable photos are written.
struct ViewerKind {
    const char* what;
    const char* extension;
    const QString& shownMark;  // after the name of a photo shown
    // Takes the fixture as an argument, so the one static table can serve every test and still
    // reach that test's own windows.
    std::function<ViewerWindow&(ViewerBadPhotoFixture&)> viewer;
    std::function<void(const QString& path, const QByteArray& plain)> write;
};

// The main window first: the plain viewer, once open, is one of its children.
const ViewerKind Kinds[] = {
    {"main window", ".zelt", OlderFormatMark,
     [](ViewerBadPhotoFixture& f) -> ViewerWindow& { return f.main; },
     [](const QString& path, const QByteArray& plain) {
         const QString source = path + ".source";
         writeFile(source, plain);
         umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                            umbravue::toFsPath(source), umbravue::toFsPath(path),
                                            ".png");
         QFile::remove(source);
     }},
    {"plain viewer", ".png", NoMark,
     [](ViewerBadPhotoFixture& f) -> ViewerWindow& {
         if (!f.main.plainViewer()) f.main.openPlainViewer();
         return *f.main.plainViewer();
     },
     [](const QString& path, const QByteArray& plain) { writeFile(path, plain); }},
};

// a and c are photos, b is bytes that do not decode.
void writeFolder(const ViewerBadPhotoFixture& f, const ViewerKind& kind)
{
    const QByteArray good = photoBytes(24, 16, Qt::darkGreen, "PNG");
    kind.write(f.photo(QString("a") + kind.extension), good);
    // Written the same way as a and c, encryption included for the main window, so only its
    // content sets it apart.
    kind.write(f.photo(QString("b") + kind.extension), "these bytes are no picture");
    kind.write(f.photo(QString("c") + kind.extension), good);
}

QString text(const QWidget& window, const char* label)
{
    // findChild searches the whole tree below the window and its result is used unchecked, so the
    // label must exist. Once the plain viewer is open, a search from the main window could reach
    // its labels too, hence the order of Kinds.
    return window.findChild<QLabel*>(label)->text();
}

bool showsPicture(const QWidget& window)
{
    return !window.findChild<PhotoView*>("photoView")->picture().isNull();
}

void clickForward(QWidget& window)
{
    QTest::mouseClick(window.findChild<PanelButton*>("forwardButton"), Qt::LeftButton);
}

TEST_F(ViewerBadPhotoFixture, StartedAtAPhotoThatDoesNotDecodeTheFolderStaysReachable)
{
    for (const ViewerKind& kind : Kinds) {
        SCOPED_TRACE(kind.what);
        ViewerWindow& viewer = kind.viewer(*this);
        viewer.show();
        writeFolder(*this, kind);
        const QString bad = photo(QString("b") + kind.extension);
        const qsizetype messagesBefore = script.messages().size();
        script.answerOpen(bad);
        runCommand(&viewer, [&viewer] { viewer.openPhoto(); });

        ASSERT_EQ(script.messages().size(), messagesBefore + 1);
        EXPECT_TRUE(script.messages().last().contains(bad));
        for (const char* button : {"backButton", "stopButton", "forwardButton", "previewButton"})
            EXPECT_TRUE(viewer.findChild<PanelButton*>(button)->isEnabled()) << button;
        EXPECT_EQ(text(viewer, "pathLabel"), bad);
        EXPECT_EQ(text(viewer, "positionLabel"), "1");
        EXPECT_FALSE(showsPicture(viewer));

        clickForward(viewer);
        EXPECT_EQ(script.messages().size(), messagesBefore + 1);
        EXPECT_EQ(text(viewer, "pathLabel"), photo(QString("c") + kind.extension) + kind.shownMark);
        EXPECT_EQ(text(viewer, "positionLabel"), "2");
        EXPECT_TRUE(showsPicture(viewer));
    }
}

TEST_F(ViewerBadPhotoFixture, SteppingOntoAPhotoThatDoesNotDecodeShowsItsNameAndPosition)
{
    for (const ViewerKind& kind : Kinds) {
        SCOPED_TRACE(kind.what);
        ViewerWindow& viewer = kind.viewer(*this);
        viewer.show();
        writeFolder(*this, kind);
        script.answerOpen(photo(QString("a") + kind.extension));
        runCommand(&viewer, [&viewer] { viewer.openPhoto(); });
        // Without a picture on show here, the last check could pass although the step had cleared
        // nothing.
        ASSERT_TRUE(showsPicture(viewer));
        // Taken after a has opened, so the one message expected below belongs to the step onto b.
        const qsizetype messagesBefore = script.messages().size();

        clickForward(viewer);
        ASSERT_EQ(script.messages().size(), messagesBefore + 1);
        EXPECT_EQ(text(viewer, "pathLabel"), photo(QString("b") + kind.extension));
        EXPECT_EQ(text(viewer, "positionLabel"), "1");
        // No picture of another photo above the name of this one.
        EXPECT_FALSE(showsPicture(viewer));
    }
}

}  // namespace
