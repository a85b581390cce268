// The preview's sheet of 84 thumbnails of 24-megapixel JPEGs, built as the window builds it (a
// step per cell from the event loop, ThumbnailPrefetch on one worker per core), against
// libjpeg-turbo decoding the same photos at 1/8, in one run:
//   encrypted and plain sheet / djpeg -scale 1/8 of the 84 plain photos two at a time, as
//   xargs -P2 runs it on two cores                                              (want <= 1.0)
//   encrypted sheet / djpeg -scale 1/8 of the 84 plain photos one after another  (want <= 0.6)
//   the plain sheet against the same (reported)
//   the sheet of the same photos sealed / as ".zelt"                             (want <= 1.05)
// Each in UMBRAVUE_BENCH_ROUNDS rounds (at least 5), the sides in turns first, printed as min,
// median and max over the rounds with the load average before and after.
//   first thumbnail, from constructing the prefetch to the first take, / one 1/8 decode
//                                                                                (want <= 1.5)
//   peak memory of the encrypted build / the sheet's bitmap + 2 photos' file bytes per worker
//                                                                                (want <= 1)
// The 1/8 decode is also measured inside this process (libjpeg, no process start), so the
// first thumbnail can be read against the bare decoder too; the sheet on one worker shows what
// one photo costs against djpeg's, without the second core.
#include "AllocationPeak.h"
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "base/UsableCores.h"
#include "browse/SheetBuild.h"
#include "browse/ThumbnailSheet.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFile.h"
#include "fileops/ThumbnailLoads.h"
#include "imaging/ThumbnailPrefetch.h"

#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <jpeglib.h>

extern char** environ;

namespace {

using namespace umbravue;
namespace fs = std::filesystem;

constexpr int SheetPhotos = browse::ThumbnailSheet::PortionSize;  // 84
constexpr int DistinctPhotos = 4;  // the 84 files are links to these, in turn
constexpr int SheetColumns = 7;    // 84 in 12 whole rows
constexpr int SheetWidth = SheetColumns * browse::CellPitch + 2 * browse::SheetMargin;
const int SheetHeight = browse::sheetHeight(SheetPhotos / SheetColumns);

struct Sheet {
    fs::path folder;
    std::vector<std::string> plain, encrypted, sealed;
    cipher::KeyTables keys;
    qint64 photoBytes = 0;  // the largest plain photo file
};

// The sealed photos' code; their key is derived once, when the sheet is made.
cipher::SealedKeyRing& sealedRing()
{
    static cipher::SealedKeyRing ring;
    return ring;
}

Sheet& sheet()
{
    static Sheet made = [] {
        Sheet s;
        s.folder =
            fs::temp_directory_path() / ("thumbnail-sheet-bench-" + std::to_string(getpid()));
        fs::create_directories(s.folder);
        if (!cipher::buildKeyTables(u"код для листа миниатюр", s.keys)) std::abort();
        if (!sealedRing().setCode(u"код для листа миниатюр")) std::abort();
        for (int v = 0; v < DistinctPhotos; ++v) {
            const QByteArray jpeg = bench::makeCameraJpeg(v);
            s.photoBytes = std::max(s.photoBytes, qint64(jpeg.size()));
            const fs::path plain = s.folder / ("photo" + std::to_string(v) + ".jpg");
            QFile file(QString::fromStdString(plain.string()));
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) std::abort();
            file.close();
            cipher::encryptPhotoFile(s.keys, plain,
                                     s.folder / ("photo" + std::to_string(v) + ".zelt"), ".jpg");
            cipher::sealPhotoFile(*sealedRing().writingKeys(), plain,
                                  s.folder / ("sealed" + std::to_string(v) + ".zelt"),
                                  "sealed" + std::to_string(v) + ".jpg");
        }
        for (int i = 0; i < SheetPhotos; ++i) {
            const std::string v = std::to_string(i % DistinctPhotos), n = std::to_string(i);
            fs::create_hard_link(s.folder / ("photo" + v + ".jpg"),
                                 s.folder / ("cell" + n + ".jpg"));
            fs::create_hard_link(s.folder / ("photo" + v + ".zelt"),
                                 s.folder / ("cell" + n + ".zelt"));
            s.plain.push_back((s.folder / ("cell" + n + ".jpg")).string());
            s.encrypted.push_back((s.folder / ("cell" + n + ".zelt")).string());
            fs::create_hard_link(s.folder / ("sealed" + v + ".zelt"),
                                 s.folder / ("sealedcell" + n + ".zelt"));
            s.sealed.push_back((s.folder / ("sealedcell" + n + ".zelt")).string());
        }
        return s;
    }();
    return made;
}

// djpeg as a user would run it: its own process, the photo from the file, the picture out.
bool runDjpegEighth(const std::string& path)
{
    const char* argv[] = {"djpeg", "-scale", "1/8", "-outfile", "/dev/null", path.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "djpeg", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The same decode inside this process: the file read, then libjpeg at 1/8 to RGB lines.
struct JpegFailure {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

bool decodeEighthInProcess(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    jpeg_decompress_struct info{};
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegFailure*>(common->err)->jump, 1);
    };
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    std::vector<unsigned char> line(std::size_t(info.output_width) * info.output_components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// The preview's build as the window runs it: a step from the event loop per cell, through the
// sheet's own build steps, drawing the next thumbnail in list order once it is loaded, while
// the workers load the ones after and announce each finished one by a queued call.
void buildSheet(const imaging::ThumbnailPrefetch::Load& load, int workers = 0)
{
    QImage surface(SheetWidth, SheetHeight, QImage::Format_RGB32);
    surface.fill(QColor(204, 230, 230));
    QPainter painter(&surface);
    browse::ThumbnailSheet state;
    browse::SheetBuild steps(state, browse::planSheetBuild(state, SheetPhotos, SheetWidth));
    QEventLoop loop;
    QObject window;  // receives the steps; outlives the prefetch that posts them
    std::function<void()> step;
    const auto post = [&] {
        QMetaObject::invokeMethod(
            &window, [&] { step(); }, Qt::QueuedConnection);
    };
    imaging::ThumbnailPrefetch prefetch(0, SheetPhotos, load, workers, post);
    std::optional<browse::SheetCell> cell;
    bool failed = false;
    step = [&] {
        if (!cell) cell = steps.beginCell(false);
        if (!cell) {
            loop.quit();
            return;
        }
        std::optional<imaging::LoadedThumbnail> loaded = prefetch.tryTake(cell->position);
        if (!loaded) return;  // its announcement brings the next step
        if (loaded->error) {  // no exception may cross the event loop
            failed = true;
            loop.quit();
            return;
        }
        const browse::ThumbnailFit fit =
            browse::fitThumbnail(loaded->image.width(), loaded->image.height());
        painter.drawImage(QPoint(cell->origin.left + fit.left, cell->origin.top + fit.top),
                          loaded->image);
        cell.reset();
        steps.endCell();
        post();
    };
    post();
    loop.exec();
    if (failed || steps.drawn() != SheetPhotos) throw std::runtime_error("the sheet failed");
}

imaging::ThumbnailPrefetch::Load encryptedLoad()
{
    return [](int position) {
        return fileops::loadEncryptedThumbnail(sheet().encrypted[std::size_t(position)],
                                               sheet().keys);
    };
}

imaging::ThumbnailPrefetch::Load sealedLoad()
{
    return [](int position) {
        return fileops::loadEncryptedThumbnail(sheet().sealed[std::size_t(position)],
                                               fileops::PhotoKeys(sheet().keys, sealedRing()));
    };
}

imaging::ThumbnailPrefetch::Load plainLoad()
{
    return [](int position) {
        return fileops::loadPlainThumbnail(sheet().plain[std::size_t(position)]);
    };
}

void djpegSheet()
{
    for (const std::string& path : sheet().plain)
        if (!runDjpegEighth(path)) throw std::runtime_error("djpeg failed (libjpeg-turbo-progs)");
}

// As a user with two cores runs it: xargs -P2 starts djpeg for two photos at a time.
void parallelDjpegSheet()
{
    QProcess xargs;
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("-P2"), QStringLiteral("-n1"),
                 QStringLiteral("djpeg"), QStringLiteral("-scale"), QStringLiteral("1/8"),
                 QStringLiteral("-outfile"), QStringLiteral("/dev/null")});
    QByteArray names;
    for (const std::string& path : sheet().plain) names += QByteArray(path.c_str()) + '\0';
    xargs.write(names);
    xargs.closeWriteChannel();
    if (!xargs.waitForFinished(-1) || xargs.exitStatus() != QProcess::NormalExit ||
        xargs.exitCode() != 0)
        throw std::runtime_error("xargs djpeg failed (libjpeg-turbo-progs)");
}

// The machine is shared and its load drifts within minutes, so each round measures the
// references and the sheets one right after the other, in turns first, and the ratios are
// taken per round (their spread over the rounds is what counts).
void SheetAgainstDjpeg(benchmark::State& state)
{
    static int round = 0;
    for (auto _ : state) {
        const double load = bench::oneMinuteLoad();
        double sequential = 0, encrypted = 0, plain = 0, oneWorker = 0, sealed = 0;
        bench::Cost parallel, encryptedCost;
        const auto references = [&] {
            parallel = bench::costOf(RUSAGE_CHILDREN, parallelDjpegSheet);
            sequential = bench::secondsOf(djpegSheet);
        };
        const auto sheets = [&] {
            encryptedCost = bench::costOf(RUSAGE_SELF, [] { buildSheet(encryptedLoad()); });
            encrypted = encryptedCost.wall;
            plain = bench::secondsOf([] { buildSheet(plainLoad()); });
            sealed = bench::secondsOf([] { buildSheet(sealedLoad()); });
            oneWorker = bench::secondsOf([] { buildSheet(encryptedLoad(), 1); });
        };
        bench::inTurns(round, references, sheets);
        state.SetIterationTime(encrypted);
        state.counters["djpeg_s"] = sequential;
        state.counters["djpeg_p2_s"] = parallel.wall;
        state.counters["encrypted_s"] = encrypted;
        state.counters["plain_s"] = plain;
        state.counters["encrypted_ratio"] = encrypted / sequential;
        state.counters["plain_ratio"] = plain / sequential;
        state.counters["sealed_vs_zelt_ratio"] = sealed / encrypted;
        state.counters["one_worker_ratio"] = oneWorker / sequential;
        state.counters["encrypted_p2_ratio"] = encrypted / parallel.wall;
        state.counters["plain_p2_ratio"] = plain / parallel.wall;
        state.counters["encrypted_p2_cpu_ratio"] = encryptedCost.cpu / parallel.cpu;
        state.counters["load1"] = load;
    }
}

// From the preview's first step to its first thumbnail (stopping the loads that run on is not
// part of it), against one photo through djpeg and through libjpeg in process: each round is
// ten of each, the three taking turns.
void FirstThumbnailAgainstOneDecode(benchmark::State& state)
{
    static int turn = 0;
    constexpr int TimesPerRound = 10;
    for (auto _ : state) {
        double first = 0, djpeg = 0, inProcess = 0;
        for (int i = 0; i < TimesPerRound; ++i)
            bench::inTurns(
                turn, {[&] { djpeg += bench::secondsOf([] { runDjpegEighth(sheet().plain[0]); }); },
                       [&] {
                           inProcess +=
                               bench::secondsOf([] { decodeEighthInProcess(sheet().plain[0]); });
                       },
                       [&] {
                           std::unique_ptr<imaging::ThumbnailPrefetch> prefetch;
                           first += bench::secondsOf([&] {
                               prefetch = std::make_unique<imaging::ThumbnailPrefetch>(
                                   0, SheetPhotos, encryptedLoad());
                               if (prefetch->take(0).error)
                                   throw std::runtime_error("no first thumbnail");
                           });
                       }});
        state.SetIterationTime(first / TimesPerRound);
        state.counters["djpeg_ratio"] = first / djpeg;
        state.counters["in_process_ratio"] = first / inProcess;
    }
}

std::int64_t peakOfBuild(const imaging::ThumbnailPrefetch::Load& load)
{
    bench::startPeakTracking();
    buildSheet(load);
    return bench::peakBytesSinceStart();
}

void printRatio(const char* what, double value, const char* goal)
{
    std::printf("%-62s %6.2f %s\n", what, value, goal);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!bench::reportPeers({"djpeg"})) {
        std::fprintf(stderr, "the bench measures against djpeg (libjpeg-turbo-progs)\n");
        return 1;
    }
    const Sheet& s = sheet();
    const int workers = base::usableCores();  // as the preview starts them
    std::printf(
        "sheet: %d photos of 6000 x 4000, JPEG quality 90, up to %.1f MB each; %d workers\n",
        SheetPhotos, double(s.photoBytes) / 1e6, workers);
    bench::registerInRounds("SheetAgainstDjpeg", SheetAgainstDjpeg);
    bench::registerInRounds("FirstThumbnailAgainstOneDecode", FirstThumbnailAgainstOneDecode);
    std::printf("load average before: %s\n", bench::loadAverages().c_str());
    bench::CounterSpread reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("load average after: %s\n", bench::loadAverages().c_str());

    const auto& spreads = reporter.spreads;
    const auto spread = [&spreads](const char* what, const std::string& key, const char* goal) {
        if (spreads.contains(key)) bench::printSpread(what, spreads.at(key), goal);
    };
    std::printf("\nover the %d rounds:\n", bench::roundsToRun());
    spread("djpeg -scale 1/8 of the 84, xargs -P2 (s)", "SheetAgainstDjpeg.djpeg_p2_s", "");
    spread("djpeg -scale 1/8 of the 84, one by one (s)", "SheetAgainstDjpeg.djpeg_s", "");
    spread("encrypted sheet (s)", "SheetAgainstDjpeg.encrypted_s", "");
    spread("plain sheet (s)", "SheetAgainstDjpeg.plain_s", "");
    spread("encrypted sheet / djpeg, xargs -P2", "SheetAgainstDjpeg.encrypted_p2_ratio",
           "(want <= 1.0)");
    spread("plain sheet / djpeg, xargs -P2", "SheetAgainstDjpeg.plain_p2_ratio", "(want <= 1.0)");
    spread("encrypted sheet / djpeg, xargs -P2, in CPU time",
           "SheetAgainstDjpeg.encrypted_p2_cpu_ratio", "(reported)");
    spread("encrypted sheet / djpeg one by one", "SheetAgainstDjpeg.encrypted_ratio",
           "(want <= 0.6)");
    spread("plain sheet / djpeg one by one", "SheetAgainstDjpeg.plain_ratio", "(reported)");
    spread("sealed sheet / the same as .zelt", "SheetAgainstDjpeg.sealed_vs_zelt_ratio",
           "(want <= 1.05)");
    spread("encrypted sheet on one worker / djpeg one by one", "SheetAgainstDjpeg.one_worker_ratio",
           "(reported)");
    spread("1-minute load at each round's start", "SheetAgainstDjpeg.load1", "");

    spread("first thumbnail / one djpeg -scale 1/8", "FirstThumbnailAgainstOneDecode.djpeg_ratio",
           "(want <= 1.5)");
    spread("first thumbnail / one 1/8 decode in process (file read + libjpeg)",
           "FirstThumbnailAgainstOneDecode.in_process_ratio", "(reported)");

    peakOfBuild(encryptedLoad());  // warm-up: plug-in loading and thread arenas allocate once
    const std::int64_t encryptedPeak = peakOfBuild(encryptedLoad());
    const std::int64_t plainPeak = peakOfBuild(plainLoad());
    const double bitmap = double(SheetWidth) * SheetHeight * 4;
    const double budget = bitmap + 2.0 * double(s.photoBytes) * workers;
    std::printf(
        "\nsheet bitmap %d x %d: %.1f MB; budget with 2 photos' file bytes per worker: %.1f MB\n",
        SheetWidth, SheetHeight, bitmap / 1e6, budget / 1e6);
    std::printf("peak memory, encrypted build: %.1f MB; plain build: %.1f MB\n",
                double(encryptedPeak) / 1e6, double(plainPeak) / 1e6);
    printRatio("peak memory of the encrypted build / budget", double(encryptedPeak) / budget,
               "(want <= 1)");
    printRatio("peak memory of the plain build / budget", double(plainPeak) / budget, "(reported)");

    std::error_code ignored;
    fs::remove_all(s.folder, ignored);
    benchmark::Shutdown();
    return 0;
}
