#pragma once
// Short videos made by ffmpeg for the tests, of the kinds phones and cameras write: H.264 in
// MP4 and in QuickTime, H.265, VP9 in WebM, one without sound, one turned by its container
// as a phone held upright writes it, and a cut one. ffmpeg is run
// with an argument vector, never through a shell. A test without ffmpeg on the machine
// skips (CI installs it from scripts/packages.txt); an ffmpeg that fails fails the test.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace umbravue::testing {

enum class VideoSample {
    H264Mp4,     // H.264 and AAC sound in MP4
    H264Mov,     // H.264 and AAC sound in QuickTime
    H265Mp4,     // H.265 in MP4, tagged as phones tag it
    Vp9WebM,     // VP9 and Opus in WebM
    SilentMp4,   // H.264 without a sound track
    RotatedMp4,  // H.264 held upright: a quarter turn in the container's display matrix
    CutMp4,      // the first half of H264Mp4's bytes
};

struct VideoSampleInfo {
    VideoSample sample;
    const char* name;  // a file name with the extension the kind has
};

inline constexpr VideoSampleInfo VideoSampleKinds[] = {
    {VideoSample::H264Mp4, "h264.mp4"},     {VideoSample::H264Mov, "quicktime.mov"},
    {VideoSample::H265Mp4, "h265.mp4"},     {VideoSample::Vp9WebM, "vp9.webm"},
    {VideoSample::SilentMp4, "silent.mp4"}, {VideoSample::RotatedMp4, "rotated.mp4"},
    {VideoSample::CutMp4, "cut.mp4"},
};

inline bool ffmpegPresent()
{
    for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"})
        if (access((std::filesystem::path(folder) / "ffmpeg").c_str(), X_OK) == 0) return true;
    return false;
}

// Runs ffmpeg with these arguments; true when it ended with status 0.
inline bool runFfmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes a video of one second, 160 × 120 at 10 frames a second, to `path`.
inline bool makeVideoSample(VideoSample sample, const std::filesystem::path& path)
{
    const std::vector<std::string> picture{"-f", "lavfi", "-i",
                                           "testsrc=size=160x120:rate=10:duration=1"};
    const std::vector<std::string> sound{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> both = join(picture, sound);
    const std::vector<std::string> h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"};
    switch (sample) {
    case VideoSample::H264Mp4:
    case VideoSample::H264Mov:
        return runFfmpeg(join(join(both, h264), {"-shortest", path.string()}));
    case VideoSample::H265Mp4:
        return runFfmpeg(
            join(both, {"-c:v", "libx265", "-x265-params", "log-level=error", "-tag:v", "hvc1",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path.string()}));
    case VideoSample::Vp9WebM:
        return runFfmpeg(join(both, {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-c:a",
                                     "libopus", "-shortest", path.string()}));
    case VideoSample::SilentMp4:
        return runFfmpeg(
            join(picture, {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-an", path.string()}));
    case VideoSample::RotatedMp4: {
        const std::filesystem::path plain = path.string() + ".plain.mp4";
        const bool made = makeVideoSample(VideoSample::SilentMp4, plain) &&
                          runFfmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v:0",
                                     "rotate=90", path.string()});
        std::filesystem::remove(plain);
        return made;
    }
    case VideoSample::CutMp4: {
        const std::filesystem::path whole = path.string() + ".whole.mp4";
        if (!makeVideoSample(VideoSample::H264Mp4, whole)) return false;
        std::ifstream in(whole, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        std::filesystem::remove(whole);
        std::ofstream(path, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        return bytes.size() > 1000;
    }
    }
    return false;
}

}  // namespace umbravue::testing

// Skips the test when ffmpeg is not installed; makes the sample or fails the test.
#define UMBRAVUE_MAKE_VIDEO(sample, path)                                                          \
    do {                                                                                           \
        if (!umbravue::testing::ffmpegPresent()) GTEST_SKIP() << "ffmpeg is not installed";        \
        ASSERT_TRUE(umbravue::testing::makeVideoSample(sample, path)) << (path);                   \
    } while (false)
