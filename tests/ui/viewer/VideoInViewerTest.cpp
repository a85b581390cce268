// A video in the main window: shown on its first frame from its encrypted file, played and
// paused by P and a click, left by Right and Left, forgotten at the lock, kept from the idle
// lock while it plays; a cut one says so. In the plain viewer: played, paused and seeked.
#include "ui/support/ViewerTestSupport.h"

#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "VideoFrameChecks.h"
#include "imaging/VideoPicture.h"
#include "ui/main/MainWindow.h"
#include "ui/plainviewer/PlainViewer.h"
#include "ui/services/IdleLockTimer.h"
#include "ui/support/ScriptedPrompts.h"
#include "ui/viewer/VideoShow.h"
#include "ui/widgets/PhotoView.h"
#include "ui/widgets/VideoBar.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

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
    PhotoView& view(const QWidget& in) const { return *in.findChild<PhotoView*>("photoView"); }
    VideoBar& bar(const QWidget& in) const { return *in.findChild<VideoBar*>("videoBar"); }
    PhotoView& view() const { return view(window); }
    VideoBar& bar() const { return bar(window); }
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

namespace {

// ffmpeg's frames around `seconds` (one frame either way, as a seek may land), scaled to `size`.
std::vector<QImage> framesAround(const QByteArray& video, double seconds, QSize size)
{
    std::vector<QImage> frames;
    for (const double at : {seconds - 0.04, seconds, seconds + 0.04})
        frames.push_back(
            umbravue::imaging::testing::ffmpegFrameAt(video, "v.mp4", std::max(at, 0.0))
                .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return frames;
}

double leastDifference(const QImage& picture, const std::vector<QImage>& frames)
{
    double least = 255;
    for (const QImage& frame : frames)
        least = std::min(least, umbravue::imaging::testing::meanDifference(picture, frame));
    return least;
}

// The plain viewer: P and a click on the picture play and pause; a click on the bar seeks there,
// and the frame there is shown.
TEST_F(VideoWindow, InThePlainViewerPAndAClickPlayAndPauseAndTheBarSeeks)
{
    const QByteArray silent = umbravue::imaging::testing::makeVideo(
        "v.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 320, 240, 4, false);
    ASSERT_FALSE(silent.isEmpty());
    writeFile(folder.filePath("v.mp4"), silent);
    window.openPlainViewer();
    PlainViewer* viewer = window.plainViewer();
    ASSERT_NE(viewer, nullptr);
    script.answerOpen(folder.filePath("v.mp4"));
    viewer->openPhoto();
    ASSERT_TRUE(waitFor([&] {
        return bar(*viewer).isVisible() &&
               view(*viewer).picture() != umbravue::imaging::videoPlaceholder();
    }));
    EXPECT_FALSE(viewer->videoPlaying());

    QTest::keyClick(viewer, Qt::Key_P);
    EXPECT_TRUE(viewer->videoPlaying());
    ASSERT_TRUE(waitFor([&] { return bar(*viewer).played() > 0.1; }));
    QTest::keyClick(viewer, Qt::Key_P);
    EXPECT_FALSE(viewer->videoPlaying());
    QTest::mouseClick(&view(*viewer), Qt::LeftButton);
    EXPECT_TRUE(viewer->videoPlaying());
    QTest::mouseClick(&view(*viewer), Qt::LeftButton);
    EXPECT_FALSE(viewer->videoPlaying());

    // Paused, a click three quarters along the bar shows the frame there.
    VideoBar& seekBar = bar(*viewer);
    const int x = seekBar.width() * 3 / 4;
    const std::vector<QImage> there =
        framesAround(silent, 4.0 * x / seekBar.width(), view(*viewer).picture().size());
    const QImage before = view(*viewer).picture();
    QTest::mouseClick(&seekBar, Qt::LeftButton, {}, QPoint(x, seekBar.height() / 2));
    EXPECT_NEAR(seekBar.played(), 0.75, 0.02);
    EXPECT_TRUE(waitFor([&] { return leastDifference(view(*viewer).picture(), there) < 8.0; }));
    EXPECT_GT(umbravue::imaging::testing::meanDifference(view(*viewer).picture(), before), 8.0);
    EXPECT_FALSE(viewer->videoPlaying());
    EXPECT_NEAR(seekBar.played(), 0.75, 0.02);
    EXPECT_TRUE(script.messages().isEmpty()) << script.messages().join('\n').toStdString();
}

// Watching a video gives no input: no idle lock while it plays, and a lock once it is paused
// and no input came.
TEST_F(VideoWindow, TheIdleLockWaitsWhileTheVideoPlays)
{
    window.openGivenFile(folder.filePath("a.zelt"));
    ASSERT_TRUE(waitFor([&] { return bar().isVisible(); }));
    QTest::keyClick(&window, Qt::Key_P);
    ASSERT_TRUE(window.videoPlaying());
    window.idleLock().setInterval(30);
    QTest::qWait(300);
    EXPECT_TRUE(window.videoPlaying());
    EXPECT_TRUE(umbravue::cipher::programKeyTables().codeEntered);

    QTest::keyClick(&window, Qt::Key_P);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !umbravue::cipher::programKeyTables().codeEntered; }, 10000));
    EXPECT_FALSE(window.photoShown());
    EXPECT_FALSE(bar().isVisible());
    window.idleLock().setInterval(0);
}

}  // namespace
