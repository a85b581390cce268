// Scaled decoding against full decoding of one large camera-like JPEG, in one run:
//   fit 1920 x 1080 must be at least 1.4 x faster than full size,
//   a 206 x 206 thumbnail at least 1.9 x faster,
//   and the thumbnail's peak heap use under a quarter of the full decode's;
// and a lossless quarter turn of the same JPEG file against decode, turn and encode: at most
// 0.5 x its time. The timed sides take turns round by round; the min, median and max of the
// per-round ratios are printed with the load average. UMBRAVUE_BENCH_ROUNDS sets the rounds
// (at least 5).
#include "AllocationPeak.h"
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "imaging/PhotoRotation.h"

#include <QGuiApplication>

#include <QFile>
#include <QTemporaryDir>
#include <QTransform>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace umbravue::imaging;

namespace {

const QByteArray& cameraJpeg()
{
    static const QByteArray bytes = umbravue::bench::makeCameraJpeg();
    return bytes;
}

double decodeSeconds(QSize box)
{
    const QByteArray& jpeg = cameraJpeg();
    return umbravue::bench::medianSecondsOf(3, [&] {
        DecodedPhoto photo = decodePhotoBytes(jpeg, box);
        if (!photo.ok()) std::abort();
        benchmark::DoNotOptimize(photo.image.constBits());
    });
}

// Each round decodes at full size, fitted to 1920 x 1080 and as a thumbnail, in turns.
void ScaledAgainstFullDecode(benchmark::State& state)
{
    static int round = 0;
    for (auto _ : state) {
        double full = 0, screen = 0, thumbnail = 0;
        umbravue::bench::inTurns(round, {[&] { full = decodeSeconds(QSize()); },
                                         [&] { screen = decodeSeconds(QSize(1920, 1080)); },
                                         [&] { thumbnail = decodeSeconds(QSize(206, 206)); }});
        state.SetIterationTime(full);
        state.counters["thumbnail_ms"] = thumbnail * 1e3;
        state.counters["full_fit_ratio"] = full / screen;
        state.counters["full_thumbnail_ratio"] = full / thumbnail;
    }
}

// The camera JPEG as a file in a temporary folder, written afresh for each benchmark.
QString cameraJpegFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("camera.jpg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(cameraJpeg());
    return path;
}

bool turnLosslessly(const QString& path)
{
    return rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/jpeg")) ==
           RotateOutcome::TurnedLosslessly;
}

// What a turn costs without the lossless path: full decode, quarter turn, JPEG at the
// encoder's default quality, written whole.
bool turnByDecoding(const QString& path)
{
    const DecodedPhoto photo = decodePhotoFile(path);
    const QImage turned =
        photo.image.convertToFormat(QImage::Format_ARGB32).transformed(QTransform().rotate(90));
    return savePhoto(turned, path, EncoderId::Jpeg).ok();
}

// Each round turns the photo's file losslessly and by decoding a copy of it, in turns; each
// side's file is written afresh for its round.
void LosslessTurnAgainstDecoding(benchmark::State& state)
{
    static int round = 0;
    for (auto _ : state) {
        double lossless = 0, decoding = 0;
        bool turned = true;
        const auto timedTurn = [&](bool (*turn)(const QString&)) {
            QTemporaryDir dir;
            const QString path = cameraJpegFile(dir);
            return umbravue::bench::secondsOf([&] { turned = turn(path) && turned; });
        };
        umbravue::bench::inTurns(
            round, [&] { lossless = timedTurn(turnLosslessly); },
            [&] { decoding = timedTurn(turnByDecoding); });
        if (!turned) state.SkipWithError("a turn failed or was not lossless");
        state.SetIterationTime(decoding);
        state.counters["lossless_ms"] = lossless * 1e3;
        state.counters["lossless_ratio"] = lossless / decoding;
    }
}

std::int64_t peakOfDecode(QSize box)
{
    const QByteArray& jpeg = cameraJpeg();
    umbravue::bench::startPeakTracking();
    {
        DecodedPhoto photo = decodePhotoBytes(jpeg, box);
        benchmark::DoNotOptimize(photo.image.constBits());
    }
    return umbravue::bench::peakBytesSinceStart();
}

}  // namespace

int main(int argc, char** argv)
{
    namespace bench = umbravue::bench;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no window is shown: runs without a display
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("test photo: 6000 x 4000 JPEG, quality 90, %.1f MB\n", cameraJpeg().size() / 1e6);
    bench::registerInRounds("ScaledAgainstFullDecode", ScaledAgainstFullDecode);
    bench::registerInRounds("LosslessTurnAgainstDecoding", LosslessTurnAgainstDecoding);
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);

    std::printf("\nratios per round, sides in turns:\n");
    reporter.printSpread("full / fit 1920x1080", "ScaledAgainstFullDecode.full_fit_ratio",
                         "(need >= 1.4)");
    reporter.printSpread("full / thumbnail 206x206", "ScaledAgainstFullDecode.full_thumbnail_ratio",
                         "(need >= 1.9)");
    reporter.printSpread("lossless turn / decode-turn-encode",
                         "LosslessTurnAgainstDecoding.lossless_ratio", "(need <= 0.5)");
    peakOfDecode(QSize(206, 206));  // warm-up: plug-in loading allocates once
    const std::int64_t fullPeak = peakOfDecode(QSize());
    const std::int64_t thumbPeak = peakOfDecode(QSize(206, 206));
    std::printf("peak heap, full decode: %.1f MB; thumbnail: %.1f MB; ratio %.3f (need < 0.25)\n",
                fullPeak / 1e6, thumbPeak / 1e6, double(thumbPeak) / double(fullPeak));
    benchmark::Shutdown();
    return 0;
}
