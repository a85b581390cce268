#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "VideoFrameChecks.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace umbravue::imaging;
using namespace umbravue::imaging::testing;

struct VideoKind {
    const char* name;
    QString fileName;
    QStringList codec;
    bool withSound = false;
};

void PrintTo(const VideoKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class PlayerFrames : public ::testing::TestWithParam<VideoKind> {};

// The player's frame at a time is ffmpeg's decode of the same frame, within what the two
// colour conversions round differently.
TEST_P(PlayerFrames, MatchFfmpegsDecodeOfTheSameFrame)
{
    const VideoKind& kind = GetParam();
    const QByteArray video = makeVideo(kind.fileName, kind.codec, 320, 240, 2, kind.withSound);
    ASSERT_FALSE(video.isEmpty());
    for (double at : {0.0, 1.2}) {
        const VideoStill still = playerStillOf(video, at);
        const QImage reference = ffmpegFrameAt(video, kind.fileName, at);
        ASSERT_EQ(still.failure, VideoFailure::None) << at;
        ASSERT_EQ(still.image.size(), QSize(320, 240)) << at;
        EXPECT_LT(meanDifference(still.image, reference), 3.0) << at;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Containers, PlayerFrames,
    ::testing::Values(
        VideoKind{"H264Mp4", "v.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true},
        VideoKind{"H264Mov", "v.mov", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        VideoKind{"H265Mp4", "v.mp4", {"-c:v", "libx265", "-pix_fmt", "yuv420p", "-tag:v", "hvc1"}},
        VideoKind{"Vp9WebM", "v.webm", {"-c:v", "libvpx-vp9", "-deadline", "realtime"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A phone records upright by a rotation in the container: the player shows the frames turned
// as ffmpeg shows them, taller than wide.
TEST(VideoPlayer, ShowsARotatedPhoneVideoUpright)
{
    const QByteArray video = convertWithProgram(
        "ffmpeg", makeVideo("v.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, 320, 240, 1),
        "v.mp4", "phone.mp4",
        {"-v", "error", "-i", "{in}", "-c", "copy", "-metadata:s:v:0", "rotate=90", "{out}"});
    ASSERT_FALSE(video.isEmpty());
    const QImage reference = ffmpegFrameAt(video, "phone.mp4", 0.4);
    ASSERT_EQ(reference.size(), QSize(240, 320));
    const VideoStill still = playerStillOf(video, 0.4);
    EXPECT_EQ(still.frameSize, QSize(240, 320));
    ASSERT_EQ(still.image.size(), QSize(240, 320));
    EXPECT_LT(meanDifference(still.image, reference), 3.0);
}

// A sheet's still is the first frame that is not almost black: a video that opens on black
// shows its first picture instead, fitted into the cell.
TEST(VideoPlayer, StillSkipsTheBlackOpening)
{
    const QByteArray video = convertWithProgram(
        "ffmpeg", {}, "unused", "fade.mp4",
        {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-t", "3", "-vf",
         "fade=in:st=1:d=0.04", "-c:v", "libx264", "-pix_fmt", "yuv420p", "{out}"});
    ASSERT_FALSE(video.isEmpty());
    const VideoStill first = playerStillOf(video, 0);
    ASSERT_FALSE(first.image.isNull());
    const VideoStill still = playerStillOf(video, -1, QSize(160, 160));
    ASSERT_EQ(still.failure, VideoFailure::None);
    EXPECT_EQ(still.image.size(), QSize(160, 120));
    const QImage lit = ffmpegFrameAt(video, "fade.mp4", 1.5).scaled(160, 120);
    EXPECT_LT(meanDifference(first.image.scaled(160, 120), lit), 255.0);
    EXPECT_GT(meanDifference(first.image.scaled(160, 120), lit), 30.0) << "the opening is black";
    EXPECT_LT(meanDifference(still.image, lit), 25.0);
}

// A file cut before its index, random bytes, and an empty file: no frame, the reason, and
// the call comes back.
TEST(VideoPlayer, CutAndJunkFilesGiveNoFrameAndSaySo)
{
    const QByteArray whole = makeVideo("v.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(whole.isEmpty());
    QByteArray junk(200'000, '\0');
    for (qsizetype i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919 + 13) >> 3);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"cut", whole.left(whole.size() * 6 / 10)}, {"junk", junk}, {"empty", {}}};
    for (const auto& file : cases) {
        const VideoStill still = playerStillOf(file.bytes, 0);
        EXPECT_TRUE(still.image.isNull()) << file.name;
        EXPECT_EQ(still.failure, VideoFailure::NotPlayable) << file.name;
    }
}

}  // namespace
