// HEIC photos as a phone writes them (4032 x 3024, a 320-pixel thumbnail item, made once with
// heif-enc from the camera-like test photos and kept in the build folder), in one run:
//   a sheet of 84 of them, each decoded into the sheet's cell as the preview's sheet loads
//   it (fileops' plain thumbnail load, ThumbnailPrefetch on one worker per core, taken in
//   order) / heif-thumbnailer -s 206 run on each one after another          (want <= 0.5)
//   one fitted into 1280 x 800 as the viewer shows it / heif-convert of the same file to PNG
//   (reported: mostly PNG writing), to Y4M (decode with no colour conversion, raw frame
//   written), and / libheif's decode to interleaved RGB in this process, which is what
//   heif-convert does before it writes a PNG: the decode part of it          (want <= 1.1)
// Each in UMBRAVUE_BENCH_ROUNDS rounds (at least 5), the sides in turns first, printed as min,
// median and max over the rounds with the load average before and after.
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "fileops/ThumbnailLoads.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/ThumbnailPrefetch.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <libheif/heif.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace umbravue;
namespace fs = std::filesystem;

constexpr int SheetPhotos = 84;
constexpr int DistinctPhotos = 2;  // the 84 files are links to these, in turn
const QSize ViewBox(1280, 800);

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The phone-sized HEICs, made once: x265 takes a while for each even at its fastest preset
// (a phone's hardware encoder uses few of HEVC's tools as well).
std::vector<std::string> distinctPhotos()
{
    const fs::path folder = UMBRAVUE_HEIF_BENCH_CACHE;
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int v = 0; v < DistinctPhotos; ++v) {
        const fs::path heic = folder / ("phone" + std::to_string(v) + ".heic");
        if (!fs::exists(heic)) {
            const QString png = QString::fromStdString((folder / "source.png").string());
            const QImage photo =
                QImage::fromData(bench::makeCameraJpeg(v))
                    .scaled(4032, 3024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QString made = QString::fromStdString(heic.string()) + ".part";
            if (!photo.save(png, "PNG", 100) ||
                !run("heif-enc",
                     {"-q", "50", "-t", "320", "-p", "preset=ultrafast", png, "-o", made}))
                throw std::runtime_error("heif-enc failed (libheif-examples)");
            fs::rename(made.toStdString(), heic);
            fs::remove(png.toStdString());
        }
        paths.push_back(heic.string());
    }
    return paths;
}

struct Photos {
    fs::path folder;
    std::vector<std::string> distinct, cells;
};

const Photos& photos()
{
    static const Photos Made = [] {
        Photos p;
        p.distinct = distinctPhotos();
        p.folder = fs::temp_directory_path() / ("heif-bench-" + std::to_string(getpid()));
        fs::create_directories(p.folder);
        for (int i = 0; i < SheetPhotos; ++i) {
            const fs::path cell = p.folder / ("cell" + std::to_string(i) + ".heic");
            fs::create_hard_link(p.distinct[std::size_t(i % DistinctPhotos)], cell);
            p.cells.push_back(cell.string());
        }
        return p;
    }();
    return Made;
}

// The preview's loads: every thumbnail taken in order as the workers finish them.
void programSheet()
{
    imaging::ThumbnailPrefetch prefetch(0, SheetPhotos, [](int position) {
        return fileops::loadPlainThumbnail(photos().cells[std::size_t(position)]);
    });
    for (int i = 0; i < SheetPhotos; ++i)
        if (prefetch.take(i).error) throw std::runtime_error("a thumbnail failed");
}

void thumbnailerSheet()
{
    const QString out = QString::fromStdString((photos().folder / "thumb.png").string());
    for (const std::string& path : photos().cells)
        if (!run("heif-thumbnailer", {"-s", "206", QString::fromStdString(path), out}))
            throw std::runtime_error("heif-thumbnailer failed");
}

void sheetAgainstThumbnailer(benchmark::State& state)
{
    static int round = 0;
    for (auto _ : state) {
        const double load = bench::oneMinuteLoad();
        double program = 0, reference = 0;
        bench::inTurns(
            round, [&] { program = bench::secondsOf(programSheet); },
            [&] { reference = bench::secondsOf(thumbnailerSheet); });
        state.SetIterationTime(program);
        state.counters["sheet_s"] = program;
        state.counters["thumbnailer_s"] = reference;
        state.counters["ratio"] = program / reference;
        state.counters["load1"] = load;
    }
}

void showFitted()
{
    if (!imaging::decodePhotoFile(QString::fromStdString(photos().distinct[0]), ViewBox).ok())
        throw std::runtime_error("the photo did not decode");
}

void convertTo(const char* suffix)
{
    const QString out = QString::fromStdString((photos().folder / "converted.").string()) + suffix;
    if (!run("heif-convert", {QString::fromStdString(photos().distinct[0]), out}))
        throw std::runtime_error("heif-convert failed");
}

// What heif-convert does before it writes a PNG: the file read, the primary image decoded to
// interleaved 8-bit RGB (RGBA when it has alpha).
void libheifDecode()
{
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok =
        heif_context_read_from_file(context, photos().distinct[0].c_str(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr)
                .code == heif_error_Ok;
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    if (!ok) throw std::runtime_error("libheif did not decode");
}

void fittedAgainstConvert(benchmark::State& state)
{
    static int round = 0;
    for (auto _ : state) {
        const double load = bench::oneMinuteLoad();
        double program = 0, png = 0, y4m = 0, decode = 0;
        bench::inTurns(
            round, [&] { program = bench::secondsOf(showFitted); },
            [&] {
                png = bench::secondsOf([] { convertTo("png"); });
                y4m = bench::secondsOf([] { convertTo("y4m"); });
                decode = bench::secondsOf(libheifDecode);
            });
        state.SetIterationTime(program);
        state.counters["fitted_s"] = program;
        state.counters["libheif_decode_s"] = decode;
        state.counters["png_ratio"] = program / png;
        state.counters["y4m_ratio"] = program / y4m;
        state.counters["decode_ratio"] = program / decode;
        state.counters["load1"] = load;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    heif_init(nullptr);
    if (!bench::reportPeers({"heif-thumbnailer", "heif-convert"})) {
        std::fprintf(stderr, "the bench measures against heif-thumbnailer and heif-convert "
                             "(libheif-examples, heif-thumbnailer)\n");
        return 1;
    }
    const Photos& p = photos();
    std::printf(
        "HEIC: 4032 x 3024, heif-enc -q 50 -t 320 (x265 ultrafast), %.1f MB; %d in the sheet\n",
        double(fs::file_size(p.distinct[0])) / 1e6, SheetPhotos);
    bench::inRounds(
        benchmark::RegisterBenchmark("SheetAgainstThumbnailer", sheetAgainstThumbnailer),
        bench::roundsToRun())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    bench::inRounds(benchmark::RegisterBenchmark("FittedAgainstConvert", fittedAgainstConvert),
                    bench::roundsToRun())
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    showFitted();  // the module loaded once, as it is after the first photo
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);

    std::printf("\nover the %d rounds:\n", bench::roundsToRun());
    reporter.printSpread("sheet of 84 (s)", "SheetAgainstThumbnailer.sheet_s");
    reporter.printSpread("heif-thumbnailer -s 206, one by one (s)",
                         "SheetAgainstThumbnailer.thumbnailer_s");
    reporter.printSpread("sheet / heif-thumbnailer one by one", "SheetAgainstThumbnailer.ratio",
                         "(want <= 0.5)");
    reporter.printSpread("1-minute load at each round's start", "SheetAgainstThumbnailer.load1");
    reporter.printSpread("fitted into 1280 x 800 (s)", "FittedAgainstConvert.fitted_s");
    reporter.printSpread("libheif decode to RGB in process (s)",
                         "FittedAgainstConvert.libheif_decode_s");
    reporter.printSpread("fitted / libheif decode (heif-convert's decode)",
                         "FittedAgainstConvert.decode_ratio", "(want <= 1.1)");
    reporter.printSpread("fitted / heif-convert to Y4M", "FittedAgainstConvert.y4m_ratio",
                         "(reported)");
    reporter.printSpread("fitted / heif-convert to PNG", "FittedAgainstConvert.png_ratio",
                         "(reported)");
    reporter.printSpread("1-minute load at each round's start", "FittedAgainstConvert.load1");

    std::error_code ignored;
    fs::remove_all(p.folder, ignored);
    benchmark::Shutdown();
    return 0;
}
