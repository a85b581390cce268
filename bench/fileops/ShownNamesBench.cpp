// Opening a folder of 1000 photos of the newest sealed version, whose names are sealed inside
// and whose files are named by hashes: the job that reads every photo's name and length (the
// header, the name record and the last chunk opened, as fileops::learnShownPhotos does) and
// the order of the list by those names, against reading the same bytes of every file bare
// (open, pread, close), the sides in turns round by round (UMBRAVUE_BENCH_ROUNDS, at least
// 5). The keys are derived before the rounds: a derivation is one per salt, not per photo.
// Prints the min, median and max of the ratios per round, with the load average before and
// after.
#include "RoundSpread.h"

#include "browse/PhotoFolderScan.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyNeed.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoFormat.h"
#include "cipher/SealedPhotoName.h"
#include "fileops/ShownPhotoNames.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace umbravue;
namespace bench = umbravue::bench;

constexpr int PhotoCount = 1000;

struct BenchFolder {
    std::filesystem::path path;
    std::filesystem::path chosen;
    cipher::KeyTables tables;
    cipher::SealedKeyRing ring;

    BenchFolder()
    {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("umbravue-names-bench-" + std::to_string(random()));
        std::filesystem::create_directories(path);
        cipher::buildKeyTables(u"код для замера", tables);
        ring.setCode(u"код для замера");
        const auto keys = ring.writingKeys(cipher::SealedParams{1, 8});
        // Photos of a few KB to some hundred KB, as a phone's small and large ones.
        std::mt19937 lengths(7);
        const std::filesystem::path plain = path / "plain";
        for (int i = 0; i < PhotoCount; ++i) {
            const std::size_t length = 2000 + lengths() % 200000;
            std::ofstream(plain, std::ios::binary)
                .write(std::string(length, 'x').data(), std::streamsize(length));
            const std::string name = (i % 2 ? "IMG_" : "Фото ") + std::to_string(i) + ".jpg";
            const std::filesystem::path file = path / cipher::hiddenFileName(*keys, name);
            cipher::sealPhotoFile(*keys, plain, file, name);
            if (i == PhotoCount / 2) chosen = file;
        }
        std::filesystem::remove(plain);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

BenchFolder* folder = nullptr;

browse::PhotoList scanned()
{
    browse::PhotoList list;
    browse::scanPhotoFolder(list, folder->path, browse::ViewerKind::Main);
    list.setPosition(browse::findPhotoPosition(list, folder->chosen));
    return list;
}

// The bytes a reader of the name and length takes from each file, read bare.
void bareReads(const browse::PhotoList& list)
{
    std::vector<std::uint8_t> buffer(cipher::SealedStoredChunkLength);
    for (int i = 0; i < list.count(); ++i) {
        const int fd = ::open(list.pathAt(i).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        ::fstat(fd, &info);
        benchmark::DoNotOptimize(::pread(fd, buffer.data(), cipher::SealedHeaderLength2, 0));
        const auto size = std::uint64_t(info.st_size);
        const std::uint64_t last = size > buffer.size() ? size - buffer.size() : 0;
        benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), off_t(last)));
        ::close(fd);
    }
}

void learnAndOrder(browse::PhotoList& list)
{
    fileops::ShownPhotoNames names;
    const std::vector<std::string> unknown = names.unknownAmong(list);
    fileops::learnShownPhotos({folder->tables, folder->ring}, unknown, names, names.era(), {});
    fileops::orderByShownNames(list, names);
    benchmark::DoNotOptimize(list.position());
}

void NamesAgainstBareReads(benchmark::State& state)
{
    static int round = 0;
    const browse::PhotoList list = scanned();
    for (auto _ : state) {
        double bare = 0, learnt = 0;
        browse::PhotoList ordered = list;
        bench::inTurns(
            round,
            [&] {
                const double before = bench::cpuSeconds(RUSAGE_SELF);
                bareReads(list);
                bare = bench::cpuSeconds(RUSAGE_SELF) - before;
            },
            [&] {
                ordered = list;
                const double before = bench::cpuSeconds(RUSAGE_SELF);
                learnAndOrder(ordered);
                learnt = bench::cpuSeconds(RUSAGE_SELF) - before;
            });
        state.SetIterationTime(learnt);
        state.counters["names_ms"] = learnt * 1e3;
        state.counters["bare_ms"] = bare * 1e3;
        state.counters["names_ratio"] = learnt / bare;
        if (ordered.count() != PhotoCount) state.SkipWithError("the scan missed photos");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchFolder made;
    folder = &made;
    // The key of the folder's salt, derived once as the window's job does at its first photo.
    made.ring.keysFor(cipher::sealedHeaderOfFile(made.chosen)->salt, {1, 8});
    bench::registerInRounds("NamesAgainstBareReads", NamesAgainstBareReads);
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);
    benchmark::Shutdown();
    std::printf("\nCPU time per round of %d photos:\n", PhotoCount);
    reporter.printSpread("names_ms, reading the names and ordering",
                         "NamesAgainstBareReads.names_ms");
    reporter.printSpread("bare_ms, the same bytes read bare", "NamesAgainstBareReads.bare_ms");
    reporter.printSpread("names_ratio, names / bare reads", "NamesAgainstBareReads.names_ratio");
    return 0;
}
