// The all-photos runs of the tools against libjpeg-turbo's own programs as a user with two
// cores runs them, two photos at a time with xargs -P2, on the same photos (24 megapixels,
// UMBRAVUE_BENCH_PHOTOS of them, 50 unless told), the two sides one right after the other in
// each of UMBRAVUE_BENCH_ROUNDS rounds (at least 5), first in turns:
//   compress at quality 70 against djpeg | cjpeg -quality 70: at most 0.7 x its time;
//   scale by 4 against djpeg -scale 1/4 | cjpeg: reported;
//   full-size decode of one photo against djpeg of it, in turns: at most 1.15 x its time;
//   the compress run alone, for a profiler (--benchmark_filter=CompressRunAlone).
// Each is printed as min, median and max over the rounds, with the load average before and
// after, in wall time and in CPU time (which the load does not sway). Also the peak resident
// memory of the compress run, which the workers bound, and whether the compressed outputs
// match the pipeline's in size and quantisation tables.
#include "CameraPhoto.h"
#include "RoundSpread.h"

#include "base/SafeOutputFile.h"
#include "browse/PhotoList.h"
#include "imaging/PhotoDecoder.h"
#include "imaging/PhotoEncoder.h"
#include "tools/AllFilesRun.h"
#include "tools/OutputNames.h"
#include "tools/PhotoWork.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <malloc.h>

using namespace umbravue;

namespace {

int photoCount()
{
    const char* told = std::getenv("UMBRAVUE_BENCH_PHOTOS");
    const int count = told ? std::atoi(told) : 50;
    return count > 0 ? count : 50;
}

struct Photos {
    QTemporaryDir dir;
    browse::PhotoList list;
    Photos()
    {
        // A few distinct photos, copied under many names: the decoder sees real content.
        std::vector<QByteArray> originals;
        for (int i = 0; i < 4; ++i) originals.push_back(bench::makeCameraJpeg(i + 1));
        for (int i = 0; i < photoCount(); ++i) {
            const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) file.write(originals[std::size_t(i) % 4]);
            list.append(QFile::encodeName(path).toStdString());
        }
    }
};

Photos& photos()
{
    static Photos made;
    return made;
}

std::filesystem::path freshFolder(const char* name)
{
    const std::filesystem::path folder =
        std::filesystem::path(photos().dir.path().toStdString()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    return folder;
}

// A line of /proc/self/status in MB: VmHWM is the peak resident memory since the last reset,
// VmRSS the resident memory now.
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() /
                   1024;
    return 0;
}

void resetPeakResident()
{
    malloc_trim(0);  // what the photos' making left in the heap is not the run's
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The user's own pipeline on a two-core machine: xargs -P2 runs `djpeg [options] photo |
// cjpeg [options] > folder/photo` two photos at a time, a shell for each as xargs does.
bool runParallelPipelines(const QString& djpegOptions, const QString& cjpegOptions,
                          const std::filesystem::path& out)
{
    const QString script = QStringLiteral(R"(djpeg %1 "$1" | cjpeg %2 > "$0/${1##*/}")")
                               .arg(djpegOptions, cjpegOptions);
    QProcess xargs;
    xargs.start(QStringLiteral("xargs"),
                {QStringLiteral("-0"), QStringLiteral("-P2"), QStringLiteral("-n1"),
                 QStringLiteral("sh"), QStringLiteral("-c"), script,
                 QString::fromStdString(out.native())});
    QByteArray names;
    for (int i = 0; i < photos().list.count(); ++i)
        names += QByteArray(photos().list.pathAt(i).c_str()) + '\0';
    xargs.write(names);
    xargs.closeWriteChannel();
    return xargs.waitForFinished(-1) && xargs.exitStatus() == QProcess::NormalExit &&
           xargs.exitCode() == 0;
}

bool runTool(const tools::WorkOnFile& work, const std::filesystem::path& out)
{
    const base::FolderSyncAtEnd syncNames(out);
    const tools::RunReport report = tools::runAllFiles(
        photos().list,
        [&out](const std::filesystem::path& source) {
            return std::optional(tools::outputInFolder(out, source, ".jpg"));
        },
        work, {}, tools::encodingWorkers());
    return report.written == photos().list.count();
}

struct Comparison {
    QString djpegOptions, cjpegOptions;
    tools::WorkOnFile work;
};

// One round: the pipeline and the tool one right after the other, in turns first, each into
// a fresh folder; the outputs of the last round stay for the comparison after the run.
void runRounds(benchmark::State& state, const Comparison& sides, const char* folder)
{
    static int round = 0;
    const std::string name = folder;
    for (auto _ : state) {
        const double load = bench::oneMinuteLoad();
        const std::filesystem::path theirs = freshFolder((name + "-pipeline").c_str());
        const std::filesystem::path ours = freshFolder((name + "-tool").c_str());
        bench::Cost pipelineCost, toolCost;
        double peak = 0, before = 0;
        bool ok = true;
        const auto pipeline = [&] {
            pipelineCost = bench::costOf(RUSAGE_CHILDREN, [&] {
                ok &= runParallelPipelines(sides.djpegOptions, sides.cjpegOptions, theirs);
            });
        };
        const auto tool = [&] {
            resetPeakResident();
            before = statusMegabytes("VmRSS:");
            toolCost = bench::costOf(RUSAGE_SELF, [&] { ok &= runTool(sides.work, ours); });
            peak = statusMegabytes("VmHWM:");
        };
        bench::inTurns(round, pipeline, tool);
        if (!ok) state.SkipWithError("a side did not write every photo");
        state.SetIterationTime(toolCost.wall);
        state.counters["pipeline_s"] = pipelineCost.wall;
        state.counters["tool_s"] = toolCost.wall;
        state.counters["ratio"] = toolCost.wall / pipelineCost.wall;
        state.counters["pipeline_cpu_s"] = pipelineCost.cpu;
        state.counters["tool_cpu_s"] = toolCost.cpu;
        state.counters["cpu_ratio"] = toolCost.cpu / pipelineCost.cpu;
        state.counters["rss_start_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["load1"] = load;
    }
}

void CompressAgainstParallelPipeline(benchmark::State& state)
{
    runRounds(state,
              {{},
               QStringLiteral("-quality 70"),
               [](const auto& source, const auto& target) {
                   return tools::compressPhoto(source, target, 70);
               }},
              "compress");
}

// The compress run alone, no other process started: what `perf record -g` should see.
void CompressRunAlone(benchmark::State& state)
{
    for (auto _ : state) {
        const std::filesystem::path out = freshFolder("compress-alone");
        if (!runTool([](const auto& source,
                        const auto& target) { return tools::compressPhoto(source, target, 70); },
                     out))
            state.SkipWithError("not every photo written");
    }
}

void ScaleAgainstParallelPipeline(benchmark::State& state)
{
    runRounds(state,
              {QStringLiteral("-scale 1/4"),
               {},
               [](const auto& source, const auto& target) {
                   return tools::scalePhotoByFactor(source, target, 4.0, imaging::EncoderId::Jpeg);
               }},
              "scale");
}

// Each round decodes the first photo at full size in process and through djpeg, in turns.
void DecodeAgainstDjpeg(benchmark::State& state)
{
    static int round = 0;
    const QString photo = QFile::decodeName(photos().list.pathAt(0).c_str());
    for (auto _ : state) {
        double ours = 0, theirs = 0;
        bool decodedWhole = true;
        bench::inTurns(
            round,
            [&] {
                ours = bench::secondsOf([&] {
                    const imaging::DecodedPhoto decoded = imaging::decodePhotoFile(photo);
                    decodedWhole = decoded.ok();
                    benchmark::DoNotOptimize(decoded.image.constBits());
                });
            },
            [&] {
                theirs = bench::secondsOf([&] {
                    QProcess djpeg;
                    djpeg.setStandardOutputFile(QProcess::nullDevice());
                    djpeg.start(QStringLiteral("djpeg"), {photo});
                    djpeg.waitForFinished(-1);
                });
            });
        if (!decodedWhole) state.SkipWithError("decode failed");
        state.SetIterationTime(ours);
        state.counters["djpeg_ms"] = theirs * 1e3;
        state.counters["decode_ratio"] = ours / theirs;
    }
}

// The quantisation tables (DQT segments) a JPEG carries up to its first scan: equal tables
// mean the same quality setting.
QByteArray quantisationTables(const QByteArray& jpeg)
{
    QByteArray tables;
    qsizetype at = 2;  // after the start-of-image marker
    while (at + 4 <= jpeg.size() && uchar(jpeg[at]) == 0xFF) {
        const uchar marker = uchar(jpeg[at + 1]);
        const qsizetype length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        if (marker == 0xDA) break;  // start of scan
        if (marker == 0xDB) tables += jpeg.mid(at + 4, length - 2);
        at += 2 + length;
    }
    return tables;
}

QByteArray fileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.native()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the last round's outputs of both sides are alike: every one of ours a valid JPEG of
// the pipeline's size with its quantisation tables; and both sides' bytes in all.
void compareOutputs(const char* folder)
{
    const std::filesystem::path root(photos().dir.path().toStdString());
    const std::filesystem::path ours = root / (std::string(folder) + "-tool");
    const std::filesystem::path theirs = root / (std::string(folder) + "-pipeline");
    qint64 ourBytes = 0, theirBytes = 0;
    int alike = 0;
    for (int i = 0; i < photos().list.count(); ++i) {
        const std::filesystem::path name =
            std::filesystem::path(photos().list.pathAt(i)).filename();
        const QByteArray mine = fileBytes(ours / name), reference = fileBytes(theirs / name);
        ourBytes += mine.size();
        theirBytes += reference.size();
        const imaging::DecodedPhoto a = imaging::decodePhotoBytes(mine);
        const imaging::DecodedPhoto b = imaging::decodePhotoBytes(reference);
        if (a.ok() && b.ok() && a.fullSize == b.fullSize &&
            quantisationTables(mine) == quantisationTables(reference))
            ++alike;
    }
    std::printf("%s outputs: %d of %d valid, of the pipeline's size and quantisation tables; "
                "%.1f MB ours, %.1f MB the pipeline's\n",
                folder, alike, photos().list.count(), double(ourBytes) / 1e6,
                double(theirBytes) / 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!bench::reportPeers({"djpeg", "cjpeg"})) {
        std::fprintf(stderr, "the bench measures against djpeg and cjpeg (libjpeg-turbo-progs)\n");
        return 1;
    }
    bench::inRounds(benchmark::RegisterBenchmark("CompressAgainstParallelPipeline",
                                                 CompressAgainstParallelPipeline),
                    bench::roundsToRun())
        ->UseManualTime();
    bench::inRounds(
        benchmark::RegisterBenchmark("ScaleAgainstParallelPipeline", ScaleAgainstParallelPipeline),
        bench::roundsToRun())
        ->UseManualTime();
    benchmark::RegisterBenchmark("CompressRunAlone", CompressRunAlone)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    bench::registerInRounds("DecodeAgainstDjpeg", DecodeAgainstDjpeg);
    std::printf("%d photos of 6000 x 4000, JPEG quality 90; %d workers; %d rounds\n", photoCount(),
                tools::encodingWorkers(), bench::roundsToRun());
    photos();
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);
    std::printf("\n");

    reporter.printSpread("compress: djpeg | cjpeg -quality 70, xargs -P2 (s)",
                         "CompressAgainstParallelPipeline.pipeline_s");
    reporter.printSpread("compress: the tool's run (s)", "CompressAgainstParallelPipeline.tool_s");
    reporter.printSpread("compress: tool / pipeline, per round",
                         "CompressAgainstParallelPipeline.ratio", "(want <= 0.7)");
    reporter.printSpread("compress: CPU s, pipeline",
                         "CompressAgainstParallelPipeline.pipeline_cpu_s");
    reporter.printSpread("compress: CPU s, tool", "CompressAgainstParallelPipeline.tool_cpu_s");
    reporter.printSpread("compress: CPU, tool / pipeline, per round",
                         "CompressAgainstParallelPipeline.cpu_ratio");
    reporter.printSpread("compress: resident MB at the run's start",
                         "CompressAgainstParallelPipeline.rss_start_MB");
    reporter.printSpread("compress: resident MB at most during the run",
                         "CompressAgainstParallelPipeline.rss_peak_MB");
    reporter.printSpread("compress: 1-minute load at each round's start",
                         "CompressAgainstParallelPipeline.load1");
    reporter.printSpread("scale by 4: djpeg -scale 1/4 | cjpeg, xargs -P2 (s)",
                         "ScaleAgainstParallelPipeline.pipeline_s");
    reporter.printSpread("scale by 4: the tool's run (s)", "ScaleAgainstParallelPipeline.tool_s");
    reporter.printSpread("scale by 4: tool / pipeline, per round",
                         "ScaleAgainstParallelPipeline.ratio", "(reported)");
    reporter.printSpread("scale by 4: CPU, tool / pipeline, per round",
                         "ScaleAgainstParallelPipeline.cpu_ratio");
    reporter.printSpread("scale by 4: 1-minute load at each round's start",
                         "ScaleAgainstParallelPipeline.load1");
    reporter.printSpread("full-size decode / djpeg, per round", "DecodeAgainstDjpeg.decode_ratio",
                         "(want <= 1.15)");
    if (reporter.spreads.contains("CompressAgainstParallelPipeline.ratio"))
        compareOutputs("compress");
    benchmark::Shutdown();
    return 0;
}
