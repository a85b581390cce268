// The all-photos runs of the tools against libjpeg-turbo's own programs run one photo after
// another, in the same run, on the same photos (24 megapixels, UMBRAVUE_BENCH_PHOTOS of them,
// 50 unless told):
//   compress at quality 70 against djpeg | cjpeg -quality 70: at most 0.6 x its time;
//   scale by 4 against djpeg -scale 1/4 | cjpeg: at most 0.6 x its time;
//   full-size decode of one photo against djpeg of it: at most 1.15 x its time.
// Also the peak resident memory of the compress run, which the workers bound.
#include "CameraPhoto.h"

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
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>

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

// djpeg [options] photo | cjpeg [options] > out, for every photo, one after another.
void runPipelines(benchmark::State& state, const QStringList& djpegArguments,
                  const QStringList& cjpegArguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("cjpeg")).isEmpty()) {
        state.SkipWithError("djpeg and cjpeg (libjpeg-turbo-progs) are not installed");
        return;
    }
    for (auto _ : state) {
        const std::filesystem::path out = freshFolder("pipeline");
        for (int i = 0; i < photos().list.count(); ++i) {
            QProcess decode, encode;
            decode.setStandardOutputProcess(&encode);
            encode.setStandardOutputFile(
                QString::fromStdString((out / ("o" + std::to_string(i) + ".jpg")).native()));
            decode.start(QStringLiteral("djpeg"),
                         djpegArguments +
                             QStringList{QFile::decodeName(photos().list.pathAt(i).c_str())});
            encode.start(QStringLiteral("cjpeg"), cjpegArguments);
            decode.waitForFinished(-1);
            encode.waitForFinished(-1);
        }
    }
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

struct RunMemory {
    double before = 0;  // resident when the run starts
    double peak = 0;    // the most resident while it works
};

std::map<std::string, RunMemory>& runPeaks()
{
    static std::map<std::string, RunMemory> peaks;
    return peaks;
}

void runTool(benchmark::State& state, const char* name, const tools::WorkOnFile& work)
{
    resetPeakResident();
    const double before = statusMegabytes("VmRSS:");
    for (auto _ : state) {
        const std::filesystem::path out = freshFolder("tool");
        const base::FolderSyncAtEnd syncNames(out);
        const tools::RunReport report = tools::runAllFiles(
            photos().list,
            [&out](const std::filesystem::path& source) {
                return std::optional(tools::outputInFolder(out, source, ".jpg"));
            },
            work, {}, tools::encodingWorkers());
        if (report.written != photos().list.count()) state.SkipWithError("not every photo written");
    }
    runPeaks()[name] = {before, statusMegabytes("VmHWM:")};
}

void CompressPipeline(benchmark::State& state)
{
    runPipelines(state, {}, {QStringLiteral("-quality"), QStringLiteral("70")});
}
void CompressTool(benchmark::State& state)
{
    runTool(state, "the compress run", [](const auto& source, const auto& target) {
        return tools::compressPhoto(source, target, 70);
    });
}
void ScalePipeline(benchmark::State& state)
{
    runPipelines(state, {QStringLiteral("-scale"), QStringLiteral("1/4")}, {});
}
void ScaleTool(benchmark::State& state)
{
    runTool(state, "the scale run", [](const auto& source, const auto& target) {
        return tools::scalePhotoByFactor(source, target, 4.0, imaging::EncoderId::Jpeg);
    });
}
void DecodeDjpeg(benchmark::State& state)
{
    const QString photo = QFile::decodeName(photos().list.pathAt(0).c_str());
    for (auto _ : state) {
        QProcess djpeg;
        djpeg.setStandardOutputFile(QProcess::nullDevice());
        djpeg.start(QStringLiteral("djpeg"), {photo});
        djpeg.waitForFinished(-1);
    }
}
void DecodeFullSize(benchmark::State& state)
{
    const QString photo = QFile::decodeName(photos().list.pathAt(0).c_str());
    for (auto _ : state) {
        const imaging::DecodedPhoto decoded = imaging::decodePhotoFile(photo);
        if (!decoded.ok()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded.image.constBits());
    }
}

BENCHMARK(CompressPipeline)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(CompressTool)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(ScalePipeline)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(ScaleTool)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(DecodeDjpeg)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(DecodeFullSize)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

class TimeCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration ? run.repetitions <= 1
                                                  : run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

void printRatio(const char* what, double ours, double baseline, double limit)
{
    if (ours > 0 && baseline > 0)
        std::printf("%s: %.2f x (need <= %.2f)\n", what, ours / baseline, limit);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("%d photos of 6000 x 4000, JPEG quality 90; %d workers\n", photoCount(),
                tools::encodingWorkers());
    photos();
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    std::printf("\n");
    printRatio("compress, tool / djpeg | cjpeg -quality 70", t["CompressTool"],
               t["CompressPipeline"], 0.6);
    printRatio("scale by 4, tool / djpeg -scale 1/4 | cjpeg", t["ScaleTool"], t["ScalePipeline"],
               0.6);
    printRatio("full-size decode / djpeg", t["DecodeFullSize"], t["DecodeDjpeg"], 1.15);
    for (const auto& [name, memory] : runPeaks())
        std::printf(
            "resident memory during %s: %.0f MB at its start, at most %.0f MB (%d workers)\n",
            name.c_str(), memory.before, memory.peak, tools::encodingWorkers());
    benchmark::Shutdown();
    return 0;
}
