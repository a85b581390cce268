// Scaled decoding against full decoding of one large camera-like JPEG, in one run:
//   fit 1920 x 1080 must be at least 1.4 x faster than full size,
//   a 206 x 206 thumbnail at least 1.9 x faster,
//   and the thumbnail's peak heap use under a quarter of the full decode's;
// and a lossless quarter turn of the same JPEG file against decode, turn and encode: at most
// 0.5 x its time.
#include "AllocationPeak.h"
#include "CameraPhoto.h"
#include "MedianCollector.h"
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

void decodeInto(benchmark::State& state, QSize box)
{
    const QByteArray& jpeg = cameraJpeg();
    for (auto _ : state) {
        DecodedPhoto photo = decodePhotoBytes(jpeg, box);
        if (!photo.ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(photo.image.constBits());
    }
}

void DecodeFullSize(benchmark::State& state)
{
    decodeInto(state, QSize());
}
void DecodeFitScreen(benchmark::State& state)
{
    decodeInto(state, QSize(1920, 1080));
}
void DecodeThumbnail(benchmark::State& state)
{
    decodeInto(state, QSize(206, 206));
}

BENCHMARK(DecodeFullSize)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(DecodeFitScreen)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(DecodeThumbnail)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The camera JPEG as a file in a temporary folder, written afresh for each benchmark.
QString cameraJpegFile(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("camera.jpg"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(cameraJpeg());
    return path;
}

void TurnJpegLosslessly(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = cameraJpegFile(dir);
    for (auto _ : state)
        if (rotatePhotoFile(path, RotateDirection::Right, QStringLiteral("image/jpeg")) !=
            RotateOutcome::TurnedLosslessly)
            state.SkipWithError("not turned losslessly");
}

// What a turn costs without the lossless path: full decode, quarter turn, JPEG at the
// encoder's default quality, written whole.
void TurnJpegByDecoding(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = cameraJpegFile(dir);
    for (auto _ : state) {
        const DecodedPhoto photo = decodePhotoFile(path);
        const QImage turned =
            photo.image.convertToFormat(QImage::Format_ARGB32).transformed(QTransform().rotate(90));
        if (!savePhoto(turned, path, EncoderId::Jpeg).ok()) state.SkipWithError("save failed");
    }
}

BENCHMARK(TurnJpegLosslessly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(TurnJpegByDecoding)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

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
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);  // no window is shown: runs without a display
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("test photo: 6000 x 4000 JPEG, quality 90, %.1f MB\n", cameraJpeg().size() / 1e6);
    umbravue::bench::MedianCollector reporter;
    std::printf("load average before: %s\n", umbravue::bench::loadAverages().c_str());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("load average after: %s\n", umbravue::bench::loadAverages().c_str());

    const double full = reporter.medians["DecodeFullSize"];
    const double screen = reporter.medians["DecodeFitScreen"];
    const double thumb = reporter.medians["DecodeThumbnail"];
    if (full > 0 && screen > 0 && thumb > 0) {
        std::printf("\nfull / fit 1920x1080: %.2f x (need >= 1.4)\n", full / screen);
        std::printf("full / thumbnail 206x206: %.2f x (need >= 1.9)\n", full / thumb);
        std::printf("thumbnail median: %.1f ms\n", thumb);
    }
    const double lossless = reporter.medians["TurnJpegLosslessly"];
    const double decoding = reporter.medians["TurnJpegByDecoding"];
    if (lossless > 0 && decoding > 0)
        std::printf("lossless turn / decode-turn-encode: %.2f (need <= 0.5)\n",
                    lossless / decoding);
    peakOfDecode(QSize(206, 206));  // warm-up: plug-in loading allocates once
    const std::int64_t fullPeak = peakOfDecode(QSize());
    const std::int64_t thumbPeak = peakOfDecode(QSize(206, 206));
    std::printf("peak heap, full decode: %.1f MB; thumbnail: %.1f MB; ratio %.3f (need < 0.25)\n",
                fullPeak / 1e6, thumbPeak / 1e6, double(thumbPeak) / double(fullPeak));
    benchmark::Shutdown();
    return 0;
}
