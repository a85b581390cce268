// A video in the main window: shown on its first frame from its encrypted file, played and
// paused by P and a click, left by Right and Left, forgotten at the lock; a cut one says so.
#include "ui/support/ViewerTestSupport.h"

#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "VideoFrameChecks.h"
#include "imaging/VideoPicture.h"
#include "ui/main/MainWindow.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/viewer/VideoShow.h"
#include "ui/widgets/PhotoView.h"
#include "ui/widgets/VideoBar.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>

using namespace umbravue::ui;
using namespace viewer_test;

namespace {

// Lets the window's events run until `done`; a hang guard ends the wait.
bool waitFor(const std::function<bool()>& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done() && std::chrono::steady_clock::now() < giveUp) QTest::qWait(10);
    return done();
}

struct VideoWindow : ::testing::Test {
    ProgramCode entered{u"код видео"};
    QTemporaryDir folder;
    ScriptedPrompts script;
    ScopedPrompts installed{script};
    QByteArray video = umbravue::imaging::testing::makeVideo(
        "v.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 320, 240, 3, true);
    MainWindow window;

    void SetUp() override
    {
        ASSERT_FALSE(video.isEmpty());
        encryptVideo("a.zelt", video);
        writeEncrypted(folder.filePath("b.zelt"), 40, 30, umbravue::cipher::programKeyTables());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void encryptVideo(const QString& name, const QByteArray& bytes)
    {
        const QString plain = folder.filePath(name + ".mp4");
        writeFile(plain, bytes);
        umbravue::cipher::encryptPhotoFile(umbravue::cipher::programKeyTables(),
                                           umbravue::toFsPath(plain),
                                           umbravue::toFsPath(folder.filePath(name)), ".mp4");
        QFile::remove(plain);
    }
    PhotoView& view() const { return *window.findChild<PhotoView*>("photoView"); }
    VideoBar& bar() const { return *window.findChild<VideoBar*>("videoBar"); }
    QString status() const { return window.findChild<QLabel*>("pathLabel")->text(); }
};

TEST_F(VideoWindow, PlaysPausesMovesOnAndIsForgottenAtTheLock)
{
    window.openGivenFile(folder.filePath("a.zelt"));
    // The neutral picture until the first frame, drawn at the size of the fitted view.
    EXPECT_EQ(view().picture(), umbravue::imaging::videoPlaceholder());
    ASSERT_TRUE(waitFor([&] {
        return bar().isVisible() && view().picture() != umbravue::imaging::videoPlaceholder() &&
               view().picture().size() == view().size() * view().devicePixelRatio();
    }));
    // The first frame, fitted into the view, as ffmpeg decodes it.
    const QImage first =
        umbravue::imaging::testing::ffmpegFrameAt(video, "v.mp4", 0)
            .scaled(view().picture().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(umbravue::imaging::testing::meanDifference(view().picture(), first), 8.0);
    EXPECT_NEAR(double(view().width()) / view().height(), 320.0 / 240.0, 0.02);
    EXPECT_TRUE(bar().isVisible());
    EXPECT_EQ(status(), folder.filePath("a.zelt") + OlderFormatMark);
    EXPECT_FALSE(window.videoPlaying());

    QTest::keyClick(&window, Qt::Key_P);
    EXPECT_TRUE(window.videoPlaying());
    ASSERT_TRUE(waitFor([&] { return bar().played() > 0.2; }));
    QTest::keyClick(&window, Qt::Key_P);
    EXPECT_FALSE(window.videoPlaying());
    QTest::mouseClick(&view(), Qt::LeftButton);
    EXPECT_TRUE(window.videoPlaying());

    QTest::keyClick(&window, Qt::Key_Right);
    EXPECT_FALSE(window.videoPlaying());
    EXPECT_FALSE(bar().isVisible());
    EXPECT_EQ(view().picture().size(), QSize(40, 30));

    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(waitFor([&] { return bar().isVisible(); }));
    QTest::keyClick(&window, Qt::Key_P);
    EXPECT_TRUE(window.videoPlaying());
    window.lockProgram();
    EXPECT_FALSE(window.videoPlaying());
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(view().picture().isNull());
}

TEST_F(VideoWindow, ACutVideoSaysSoInTheStatusLine)
{
    encryptVideo("c.zelt", video.left(video.size() / 2));
    window.openGivenFile(folder.filePath("c.zelt"));
    ASSERT_TRUE(waitFor([&] { return status() == VideoNotPlayableStatus; }));
    EXPECT_EQ(view().picture(), umbravue::imaging::videoPlaceholder());
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(script.messages().empty());
}

}  // namespace

namespace {

// The slideshow shows a video's first frame for its interval like a photo and does not play it.
TEST_F(VideoWindow, TheSlideshowShowsTheFirstFrameWithoutPlaying)
{
    window.openGivenFile(folder.filePath("b.zelt"));
    window.handleKey(Qt::Key_7, Qt::NoModifier);  // 20 seconds
    window.goForward();                           // starts the slideshow
    ASSERT_TRUE(window.slideshow().running());
    window.advanceSlideshow();  // the timer's step, to the video
    EXPECT_EQ(status(), folder.filePath("a.zelt") + OlderFormatMark);
    ASSERT_TRUE(waitFor([&] {
        return bar().isVisible() && view().picture() != umbravue::imaging::videoPlaceholder();
    }));
    EXPECT_FALSE(window.videoPlaying());
    EXPECT_EQ(bar().played(), 0.0);
    EXPECT_TRUE(window.slideshow().running());
}

}  // namespace
