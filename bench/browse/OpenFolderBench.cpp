// Opening a folder of 10,000 photos (list it, sort it, find the chosen photo) against a bare
// listing of the same folder with readdir, the sides alternating round by round
// (UMBRAVUE_BENCH_ROUNDS, at least 5). Prints the min, median and max of the ratios per round,
// with the load average before and after.
#include "RoundSpread.h"
#include "browse/PhotoFolderScan.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace {

using namespace umbravue::browse;
namespace bench = umbravue::bench;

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

void bareListing()
{
    DIR* dir = ::opendir(folder->path.c_str());
    std::size_t entries = 0;
    while (const dirent* entry = ::readdir(dir)) {
        benchmark::DoNotOptimize(entry->d_name[0]);
        ++entries;
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(entries);
}

void openFolder(PhotoList& list)
{
    scanPhotoFolder(list, folder->path, ViewerKind::Main);
    list.setPosition(findPhotoPosition(list, folder->chosen));
    benchmark::DoNotOptimize(list.position());
}

// CPU seconds of `Repeats` runs of the work: the machines are shared, and waiting for another
// process is not our cost.
constexpr int Repeats = 10;
double cpuSecondsOf(const std::function<void()>& work)
{
    const double before = bench::cpuSeconds(RUSAGE_SELF);
    for (int i = 0; i < Repeats; ++i) work();
    return bench::cpuSeconds(RUSAGE_SELF) - before;
}

// Each round lists the folder bare, opens it with a list that held it before and opens it with
// a fresh list (the first open of a session), in turns whose order alternates.
void OpenFolderAgainstListing(benchmark::State& state)
{
    static int round = 0;
    PhotoList list;
    for (auto _ : state) {
        double bare = 0, open = 0, fresh = 0;
        bench::inTurns(
            round, [&] { bare = cpuSecondsOf(bareListing); },
            [&] {
                open = cpuSecondsOf([&] { openFolder(list); });
                fresh = cpuSecondsOf([] {
                    PhotoList first;
                    openFolder(first);
                });
            });
        state.SetIterationTime(open / Repeats);
        state.counters["bare_ms"] = bare / Repeats * 1e3;
        state.counters["open_ratio"] = open / bare;
        state.counters["fresh_list_ratio"] = fresh / bare;
    }
    if (list.count() != PhotoCount) state.SkipWithError("the scan missed photos");
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchFolder made;
    folder = &made;
    bench::registerInRounds("OpenFolderAgainstListing", OpenFolderAgainstListing);
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);
    benchmark::Shutdown();
    std::printf("\nCPU time per round, ratios against the bare listing of the same round:\n");
    reporter.printSpread("open_ratio, open / bare listing", "OpenFolderAgainstListing.open_ratio",
                         "(limit 3.00)");
    reporter.printSpread("fresh_list_ratio, first open / bare listing",
                         "OpenFolderAgainstListing.fresh_list_ratio", "(limit 3.00)");
    const auto found = reporter.spreads.find("OpenFolderAgainstListing.open_ratio");
    if (found == reporter.spreads.end()) return 1;
    const double fresh = reporter.spreads["OpenFolderAgainstListing.fresh_list_ratio"].median;
    return found->second.median > 3.0 || fresh > 3.0 ? 1 : 0;
}
