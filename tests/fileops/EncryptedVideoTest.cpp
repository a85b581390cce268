// Encrypted videos played through the deciphering device: the same frames as the plain file,
// in both formats, and a damaged sealed chunk that stops the video there and says so.
#include "fileops/EncryptedVideoDevice.h"

#include "fileops/PlainVideoHead.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/VideoPicture.h"

#include "FileopsTestSupport.h"
#include "HeifSamples.h"
#include "VideoFrameChecks.h"
#include "cipher/EncryptedPhotoFile.h"
#include "imaging/VideoPlayback.h"

#include <QBuffer>
#include <QThread>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using namespace umbravue;
using fileops::testing::Bytes;

struct EncryptedVideos {
    fileops::testing::TempFolder dir;
    cipher::KeyTables tables = fileops::testing::keysFor(u"код видео");
    cipher::SealedKeyRing ring;
    QByteArray plain;
    std::filesystem::path old = dir / "old.zelt", sealed = dir / "sealed.zelt";

    EncryptedVideos()
    {
        EXPECT_TRUE(ring.setCode(u"код видео"));
        // A bit rate high enough for many chunks of the sealed format.
        plain = imaging::testing::makeVideo(
            "v.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-b:v", "3M"}, 320, 240, 4, true);
        const std::filesystem::path source = dir / "v.mp4";
        fileops::testing::writeBytes(source, Bytes(plain.begin(), plain.end()));
        cipher::encryptPhotoFile(tables, source, old, ".mp4");
        fileops::testing::sealFile(ring, source, sealed, ".mp4");
    }

    std::unique_ptr<QIODevice> device(const std::filesystem::path& path)
    {
        auto source =
            std::make_unique<fileops::EncryptedPhotoSource>(fileops::PhotoKeys{tables, ring}, path);
        EXPECT_EQ(source->result(), cipher::ReadResult::Ok);
        EXPECT_NE(fileops::videoContainerOf(*source), browse::VideoContainer::None);
        return std::make_unique<fileops::EncryptedVideoDevice>(std::move(source));
    }
};

TEST(EncryptedVideo, GivesTheSameFramesAsThePlainFileInBothFormats)
{
    EncryptedVideos videos;
    ASSERT_GT(videos.plain.size(), 8 * 65536);
    for (double at : {0.0, 1.6, 3.2}) {
        const imaging::VideoStill plain = imaging::testing::playerStillOf(videos.plain, at);
        ASSERT_FALSE(plain.image.isNull()) << at;
        for (const auto& path : {videos.old, videos.sealed}) {
            const std::unique_ptr<QIODevice> device = videos.device(path);
            const imaging::VideoStill still =
                imaging::testing::loadedVideoModule().still(*device, {}, at);
            EXPECT_EQ(still.image, plain.image) << path << " at " << at;
        }
    }
}

// Plays the video to its end or its failure on this thread; a hang guard ends the wait.
imaging::VideoFailure playThrough(std::unique_ptr<QIODevice> device, double* reached)
{
    auto player =
        imaging::testing::loadedVideoModule().open({std::move(device), false, false}, [] {});
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < giveUp) {
        player->refresh();
        player->takeFrame(QSize(160, 120));
        *reached = std::max(*reached, player->position());
        if (player->state() == imaging::VideoState::Failed ||
            player->state() == imaging::VideoState::Ended)
            break;
        QThread::msleep(10);
    }
    return player->failure();
}

// A changed byte in a chunk in the middle: the video plays up to it, and then says it is
// damaged instead of playing on; the whole one plays to its end.
TEST(EncryptedVideo, ADamagedSealedChunkStopsTheVideoThereAndSaysSo)
{
    EncryptedVideos videos;
    double whole = 0;
    EXPECT_EQ(playThrough(videos.device(videos.sealed), &whole), imaging::VideoFailure::None);
    EXPECT_GT(whole, 3.5);

    const std::uint64_t size = std::filesystem::file_size(videos.sealed);
    fileops::testing::flipByte(videos.sealed, size / 2);
    double damaged = 0;
    EXPECT_EQ(playThrough(videos.device(videos.sealed), &damaged), imaging::VideoFailure::Damaged);
    EXPECT_LT(damaged, 3.0);
}

}  // namespace

namespace {

// Marks in a trace of this program where playing begins and ends (a look for a file that is
// never there).
void markInTrace(const char* mark)
{
    const std::string path = std::string("/umbravue-trace-mark/") + mark;
    [[maybe_unused]] const int seen = ::access(path.c_str(), F_OK);
}

// Run under strace by the check NothingWrittenWhilePlaying (tests/fileops): between the marks
// the player plays an encrypted video with sound, seeks to its middle and back, and plays it
// to its end; the check finds no file opened for writing, made, renamed or written meanwhile.
TEST(EncryptedVideoTraced, PlaysAndSeeksAnEncryptedVideo)
{
    EncryptedVideos videos;
    std::unique_ptr<QIODevice> device = videos.device(videos.sealed);
    markInTrace("play-starts");
    {
        auto player =
            imaging::testing::loadedVideoModule().open({std::move(device), true, false}, [] {});
        bool sought = false;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < giveUp &&
               player->state() != imaging::VideoState::Ended &&
               player->state() != imaging::VideoState::Failed) {
            player->refresh();
            player->takeFrame(QSize(320, 240));
            if (!sought && player->position() > 0.5) {
                player->seekTo(player->duration() / 2);
                sought = true;
            }
            QThread::msleep(10);
        }
        EXPECT_TRUE(sought);
        EXPECT_EQ(player->state(), imaging::VideoState::Ended);
    }
    markInTrace("play-ends");
}

}  // namespace

namespace {

// A sheet cell of a video: its frame at the cell's size with a play mark at the centre, the
// same from the plain file and from both encrypted ones; a cut video shows the neutral picture.
TEST(VideoThumbnail, ShowsTheFrameWithAPlayMarkFromEveryKindOfFile)
{
    EncryptedVideos videos;
    const std::string plainPath = (videos.dir / "v.mp4").string();
    const QImage plain = fileops::loadPlainThumbnail(plainPath);
    ASSERT_EQ(plain.size(), QSize(206, 154));
    const QImage reference =
        imaging::testing::ffmpegFrameAt(videos.plain, "v.mp4", 0)
            .scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Away from the mark the frame is ffmpeg's; in the middle the mark's dark triangle on its
    // light disc.
    const QRect corner(0, 0, 60, 40);
    EXPECT_LT(imaging::testing::meanDifference(plain.copy(corner), reference.copy(corner)), 8.0);
    const QPoint middle(plain.width() / 2, plain.height() / 2);
    EXPECT_LT(qGray(plain.pixel(middle)), 60);
    EXPECT_GT(qGray(plain.pixel(middle - QPoint(10, 0))), 200);
    for (const auto& path : {videos.old, videos.sealed})
        EXPECT_EQ(fileops::loadEncryptedThumbnail(path.string(), {videos.tables, videos.ring}),
                  plain)
            << path;

    const std::filesystem::path cut = videos.dir / "cut.mp4";
    fileops::testing::writeBytes(
        cut, Bytes(videos.plain.begin(), videos.plain.begin() + videos.plain.size() / 2));
    EXPECT_EQ(fileops::loadPlainThumbnail(cut.string()),
              imaging::videoPlaceholder(QSize(206, 116)));
}

}  // namespace
