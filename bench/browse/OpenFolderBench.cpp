// Opening a folder of 10,000 photos (list it, sort it, find the chosen photo) against a bare
// listing of the same folder with readdir, measured in the same run. Prints the ratio.
#include "browse/PhotoFolderScan.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace {

using namespace umbravue::browse;

// Both the number of photos made and the count OpenFolder checks its scan against, so the two
// cannot drift apart.
constexpr int PhotoCount = 10000;

// Builds the folder in its constructor and removes it in its destructor, so the object has to
// outlive the runs.
struct BenchFolder {
    std::filesystem::path path;
    // The photo the scans have to find again: number 5000 of the loop, "Фото 5000.zelt".
    std::filesystem::path chosen;

    BenchFolder()
    {
        std::random_device random;
        path =
            std::filesystem::temp_directory_path() / ("umbravue-bench-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        // Names as a camera and a user leave them: numbered, mixed case, some other files.
        for (int i = 0; i < PhotoCount; ++i) {
            // The remainder by 3 picks the prefix and the remainder by 7 the case of the
            // extension: 0 gives IMG_0.ZELT, 1 gives dsc1.zelt, 7 gives dsc7.ZELT.
            const std::string name = (i % 3 == 0   ? "IMG_"
                                      : i % 3 == 1 ? "dsc"
                                                   : "Фото ") +
                                     std::to_string(i) + (i % 7 == 0 ? ".ZELT" : ".zelt");
            // The files stay empty, and each descriptor is closed at once, so the loop never holds
            // thousands of them open.
            const int fd = ::open((path / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) ::close(fd);
            if (i == PhotoCount / 2) chosen = path / name;
        }
        // These entries are not photos: the bare listing walks over them too, while a correct scan
        // leaves them out of its count.
        for (int i = 0; i < 200; ++i) {
            const int fd = ::open((path / ("note" + std::to_string(i) + ".txt")).c_str(),
                                  O_WRONLY | O_CREAT, 0644);
            if (fd >= 0) ::close(fd);
        }
    }
    ~BenchFolder()
    {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Benchmark functions receive only their state, so main passes them the folder through this
// pointer and sets it before the runs.
BenchFolder* folder = nullptr;

void BareListing(benchmark::State& state)
{
    for (auto _ : state) {
        DIR* dir = ::opendir(folder->path.c_str());
        std::size_t entries = 0;
        while (const dirent* entry = ::readdir(dir)) {
            benchmark::DoNotOptimize(entry->d_name[0]);
            ++entries;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(entries);
    }
}

void OpenFolder(benchmark::State& state)
{
    // Kept across the iterations, so later ones scan into a list that has already held paths.
    PhotoList list;
    for (auto _ : state) {
        scanPhotoFolder(list, folder->path, ViewerKind::Main);
        list.setPosition(findPhotoPosition(list, folder->chosen));
        benchmark::DoNotOptimize(list.position());
    }
    // A run marked with an error is left out by RatioReporter, so no ratio is printed from an
    // incomplete scan.
    if (list.count() != PhotoCount) state.SkipWithError("the scan missed photos");
}

// The first open of a run: a list that has never held paths.
void OpenFolderFreshList(benchmark::State& state)
{
    for (auto _ : state) {
        // Made and destroyed inside the timed loop, so its allocations and their release are part
        // of the cost.
        PhotoList list;
        scanPhotoFolder(list, folder->path, ViewerKind::Main);
        list.setPosition(findPhotoPosition(list, folder->chosen));
        benchmark::DoNotOptimize(list.position());
    }
}

BENCHMARK(BareListing)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenFolderFreshList)->Unit(benchmark::kMillisecond);

// Prints the usual console table and keeps one time per benchmark for the ratios in main.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred &&
                (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
                seconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The values are in the unit each benchmark is registered with, milliseconds here. All three
    // share it, so it cancels out in the ratios.
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchFolder made;
    folder = &made;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // CPU time: the machines are shared, and waiting for another process is not our cost.
    const auto time = [&](const char* name) {
        const auto found = reporter.seconds.find(name);
        return found == reporter.seconds.end() ? 0.0 : found->second;
    };
    const double baseline = time("BareListing");
    // A command-line filter can leave the baseline out; without it there is nothing to divide by.
    if (baseline <= 0) return 0;
    int status = 0;
    for (const char* name : {"OpenFolder", "OpenFolderFreshList"}) {
        if (time(name) <= 0) continue;
        const double ratio = time(name) / baseline;
        std::printf("%s / BareListing = %.2f (limit 3.00)\n", name, ratio);
        // One ratio over the limit is enough to fail: 2 ms against a 5 ms open gives 2.50 and
        // passes, 7 ms gives 3.50 and exits with 1.
        if (ratio > 3.0) status = 1;
    }
    return status;
}
