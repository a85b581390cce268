#include "HeifSamples.h"
#include "ImagingTestSupport.h"
#include "VideoSamples.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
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
