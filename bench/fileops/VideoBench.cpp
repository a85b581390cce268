// Videos played from their encrypted files against the same plain files, and against what a
// user would run instead, in one run, the sides in turns first, UMBRAVUE_BENCH_ROUNDS rounds
// (at least 5), printed as min / median / max with the load average before and after:
//   start: first 1080p frame drawn, sealed / plain in the same player              (want <= 1.2)
//   start: first frame of the sealed file / mpv opening the plain file to its first frame,
//     process start included, as a user would run it                              (want <= 1.0)
//   seek to the middle of a 2 GB video, sealed (seconds, want <= 0.5) / plain     (want <= 1.2)
//   frames drawn while playing 1080p 30 fps for 8 s, sealed / plain              (want >= 1.0)
//   peak memory while playing the 2 GB video (seek to the middle, play 4 s), sealed / plain,
//     each in a process of its own                                                (want <= 1.2)
//   a sheet of 84 sealed videos on two workers / ffmpegthumbnailer over the plain files two
//     at a time (xargs -P2)                                                        (want <= 1.0)
//     and the same sheet of the plain files (reported)
// The videos are made by ffmpeg into a folder of the build (the 2 GB one by copying a clip's
// packets over and over) and removed at the end.
#include "RoundSpread.h"

#include "cipher/CodeEntry.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFile.h"
#include "fileops/EncryptedVideoDevice.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/LazyModules.h"
#include "imaging/VideoPlayback.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace umbravue;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char16_t* const Code = u"код видео для замера";

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

struct Videos {
    fs::path folder;
    fs::path clip, clipSealed, big, bigSealed;
    std::vector<fs::path> sheet, sealedSheet;
};

void seal(const fs::path& plain, const fs::path& sealed)
{
    cipher::sealPhotoFile(*cipher::programSealedKeyRing().writingKeys(cipher::SealedParams{1, 8}),
                          plain, sealed, ".mp4");
}

Videos makeVideos(const fs::path& folder)
{
    Videos v{folder,
             folder / "clip.mp4",
             folder / "clip.zelt",
             folder / "big.mp4",
             folder / "big.zelt",
             {},
             {}};
    fs::create_directories(folder);
    const auto path = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    if (!run("ffmpeg", {"-v",
                        "error",
                        "-y",
                        "-f",
                        "lavfi",
                        "-i",
                        "testsrc2=size=1920x1080:rate=30",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:sample_rate=48000",
                        "-t",
                        "20",
                        "-c:v",
                        "libx264",
                        "-preset",
                        "veryfast",
                        "-pix_fmt",
                        "yuv420p",
                        "-g",
                        "60",
                        "-b:v",
                        "12M",
                        "-c:a",
                        "aac",
                        "-shortest",
                        "-movflags",
                        "+faststart",
                        path(v.clip)}))
        throw std::runtime_error("ffmpeg does not make the clip");
    // About 2 GB: the clip's packets copied over and over.
    const auto clipBytes = fs::file_size(v.clip);
    const int loops = static_cast<int>((2LL << 30) / static_cast<long long>(clipBytes));
    if (!run("ffmpeg", {"-v", "error", "-y", "-stream_loop", QString::number(loops), "-i",
                        path(v.clip), "-c", "copy", path(v.big)}))
        throw std::runtime_error("ffmpeg does not make the 2 GB video");
    seal(v.clip, v.clipSealed);
    seal(v.big, v.bigSealed);
    const fs::path sheetClip = folder / "sheet-source.mp4";
    if (!run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                        "-t", "3", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                        path(sheetClip)}))
        throw std::runtime_error("ffmpeg does not make the sheet's video");
    for (int i = 0; i < 84; ++i) {
        v.sheet.push_back(folder / ("sheet-" + std::to_string(i) + ".mp4"));
        fs::copy_file(sheetClip, v.sheet.back(), fs::copy_options::overwrite_existing);
        v.sealedSheet.push_back(folder / ("sheet-" + std::to_string(i) + ".zelt"));
        seal(v.sheet.back(), v.sealedSheet.back());
    }
    return v;
}

std::unique_ptr<QIODevice> deviceOf(const fs::path& path)
{
    if (path.extension() == ".zelt") {
        auto source =
            std::make_unique<fileops::EncryptedPhotoSource>(cipher::programKeyTables(), path);
        if (source->result() != cipher::ReadResult::Ok) throw std::runtime_error("not opened");
        return std::make_unique<fileops::EncryptedVideoDevice>(std::move(source));
    }
    auto file = std::make_unique<QFile>(QString::fromStdString(path.string()));
    file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return file;
}

const imaging::VideoModule& module()
{
    QString error;
    const imaging::VideoModule* loaded = imaging::videoModule(&error);
    if (!loaded) throw std::runtime_error(error.toStdString());
    return *loaded;
}

// A player driven as the window drives it, without the window: refresh and draw on this
// thread whenever the player tells of news.
struct Driven {
    std::atomic<int> news{0};
    std::unique_ptr<imaging::VideoPlayer> player;

    Driven(const fs::path& path, bool paused, bool sound)
    {
        player = module().open({deviceOf(path), sound, paused}, [this] { ++news; });
    }
    // Draws frames until `done` says so; gives the number of frames drawn.
    int drawUntil(const std::function<bool(const QImage&)>& done, double patience = 60)
    {
        int drawn = 0;
        const auto giveUp = Clock::now() + std::chrono::duration<double>(patience);
        while (Clock::now() < giveUp) {
            if (news.exchange(0) == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            player->refresh();
            if (player->state() == imaging::VideoState::Failed)
                throw std::runtime_error("the video failed");
            const QImage frame = player->takeFrame(QSize(1920, 1080));
            if (frame.isNull()) continue;
            ++drawn;
            if (done(frame)) return drawn;
        }
        throw std::runtime_error("no frame in time");
    }
};

double startSeconds(const fs::path& path)
{
    return bench::secondsOf([&] {
        Driven driven(path, true, false);
        driven.drawUntil([](const QImage&) { return true; });
    });
}

double mpvStartSeconds(const fs::path& path)
{
    return bench::secondsOf([&] {
        run("mpv", {"--no-config", "--really-quiet", "--vo=null", "--ao=null", "--frames=1",
                    QString::fromStdString(path.string())});
    });
}

double seekSeconds(const fs::path& path)
{
    Driven driven(path, true, false);
    driven.drawUntil([](const QImage&) { return true; });
    const double middle = driven.player->duration() / 2;
    return bench::secondsOf([&] {
        driven.player->seekTo(middle);
        driven.drawUntil(
            [&](const QImage&) { return std::abs(driven.player->position() - middle) < 0.1; });
    });
}

int framesDrawn(const fs::path& path, double seconds)
{
    Driven driven(path, false, false);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    return driven.drawUntil([&](const QImage&) { return Clock::now() >= end; }, seconds + 30);
}

// Peak resident memory, in MiB, of a process of its own that plays the video from its middle:
// its own high-water mark (VmHWM), which a fork's copy of this process does not inflate.
double peakMiB(const char* self, const fs::path& path)
{
    QProcess child;
    child.start(self, {"--play-peak", QString::fromStdString(path.string())});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        throw std::runtime_error("peak run failed");
    return child.readAllStandardOutput().trimmed().toDouble() / 1024.0;
}

long highWaterKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
    std::fclose(status);
    return kib;
}

int playForPeak(const fs::path& path)
{
    {
        Driven driven(path, false, false);
        driven.drawUntil([](const QImage&) { return true; });
        const double middle = driven.player->duration() / 2;
        driven.player->seekTo(middle);
        driven.drawUntil([&](const QImage&) { return driven.player->position() > middle + 4; });
    }
    std::printf("%ld\n", highWaterKiB());
    return 0;
}

double sheetSeconds(const std::vector<fs::path>& videos)
{
    const fileops::PhotoKeys keys(cipher::programKeyTables());
    return bench::secondsOf([&] {
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 2; ++w)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < videos.size(); i = next++)
                    fileops::thumbnailOrEmptyFrame([&] {
                        const std::string path = videos[i].string();
                        return videos[i].extension() == ".zelt"
                                   ? fileops::loadEncryptedThumbnail(path, keys)
                                   : fileops::loadPlainThumbnail(path);
                    });
            });
        for (auto& worker : workers) worker.join();
    });
}

double thumbnailerSeconds(const fs::path& folder)
{
    const std::string command = "cd '" + folder.string() +
                                "' && ls sheet-*.mp4 | xargs -P2 -I{} ffmpegthumbnailer -i {} "
                                "-o {}.png -s 206 -q 8";
    return bench::secondsOf([&] { run("sh", {"-c", QString::fromStdString(command)}); });
}

void print(const char* name, const std::vector<double>& values, const std::string& before,
           const char* want)
{
    if (values.empty()) return;
    const bench::Spread s = bench::spreadOf(values);
    std::printf("%-58s %9.3f / %9.3f / %9.3f  %s  load %s -> %s\n", name, s.min, s.median, s.max,
                want, before.c_str(), bench::loadAverages().c_str());
}

// Runs one measure of the sealed and the plain file in turns, round by round, and prints the
// ratio sealed / plain and the sealed values.
void sealedAgainstPlain(int rounds, const std::function<double(const fs::path&)>& measure,
                        const fs::path& sealed, const fs::path& plain, const char* ratioName,
                        const char* ratioWant, const char* valueName, const char* valueWant)
{
    const std::string before = bench::loadAverages();
    std::vector<double> ratios, values;
    for (int round = 0; round < rounds;) {
        double sealedValue = 0, plainValue = 0;
        bench::inTurns(
            round, [&] { sealedValue = measure(sealed); }, [&] { plainValue = measure(plain); });
        ratios.push_back(sealedValue / plainValue);
        values.push_back(sealedValue);
    }
    print(ratioName, ratios, before, ratioWant);
    print(valueName, values, before, valueWant);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    cipher::enterCode(Code, cipher::programKeyTables(), cipher::programSealedKeyRing());
    if (argc == 3 && std::string(argv[1]) == "--play-peak") return playForPeak(argv[2]);
    const int rounds = argc > 1 ? std::max(5, std::atoi(argv[1])) : bench::roundsToRun();
    const fs::path folder = fs::path(UMBRAVUE_VIDEO_BENCH_DIR);
    try {
        std::printf("making the videos in %s\n", folder.c_str());
        const Videos v = makeVideos(folder);
        const bool sheetOnly = std::getenv("UMBRAVUE_VIDEO_BENCH_SHEET_ONLY") != nullptr;
        std::string before = bench::loadAverages();
        std::vector<double> startRatio, mpvRatio, sealedStart, sheetRatio, sheetTime;
        for (int round = 0; round < rounds && !sheetOnly;) {
            double sealed = 0, plain = 0, mpv = 0;
            bench::inTurns(
                round, [&] { sealed = startSeconds(v.clipSealed); },
                [&] {
                    plain = startSeconds(v.clip);
                    mpv = mpvStartSeconds(v.clip);
                });
            startRatio.push_back(sealed / plain);
            mpvRatio.push_back(sealed / mpv);
            sealedStart.push_back(sealed);
        }
        print("start_sealed_vs_plain_ratio (min/median/max)", startRatio, before, "want <= 1.2");
        print("start_sealed_vs_mpv_ratio", mpvRatio, before, "want <= 1.0");
        print("start_sealed_seconds", sealedStart, before, "");

        if (!sheetOnly) {
            sealedAgainstPlain(rounds, seekSeconds, v.bigSealed, v.big,
                               "seek_2GB_sealed_vs_plain_ratio", "want <= 1.2",
                               "seek_2GB_sealed_seconds", "want <= 0.5");
            sealedAgainstPlain(
                rounds, [](const fs::path& path) { return double(framesDrawn(path, 8)); },
                v.clipSealed, v.clip, "frames_drawn_8s_1080p30_sealed_vs_plain_ratio",
                "want >= 1.0 (240 frames played)", "frames_drawn_8s_1080p30_sealed", "of 240");
            sealedAgainstPlain(
                rounds, [&](const fs::path& path) { return peakMiB(argv[0], path); }, v.bigSealed,
                v.big, "peak_memory_2GB_sealed_vs_plain_ratio", "want <= 1.2",
                "peak_memory_2GB_sealed_MiB", "");
        }

        before = bench::loadAverages();
        std::vector<double> sealedSheetRatio;
        for (int round = 0; round < rounds;) {
            double sealed = 0, plain = 0, theirs = 0;
            bench::inTurns(
                round,
                [&] {
                    sealed = sheetSeconds(v.sealedSheet);
                    plain = sheetSeconds(v.sheet);
                },
                [&] { theirs = thumbnailerSeconds(v.folder); });
            sealedSheetRatio.push_back(sealed / theirs);
            sheetRatio.push_back(plain / theirs);
            sheetTime.push_back(sealed);
        }
        print("sheet_84_sealed_videos_vs_ffmpegthumbnailer_P2_ratio", sealedSheetRatio, before,
              "want <= 1.0");
        print("sheet_84_plain_videos_vs_ffmpegthumbnailer_P2_ratio", sheetRatio, before, "");
        print("sheet_84_sealed_videos_seconds", sheetTime, before, "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "video_bench: %s\n", error.what());
        fs::remove_all(folder);
        return 1;
    }
    fs::remove_all(folder);
    return 0;
}
