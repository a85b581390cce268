// Cost of the sealed format:
//   Argon2id at the default parameters, wall and processor time   (want 0.5 .. 1 s processor)
//   a 20 MiB photo streamed through SealedPhotoReader / through EncryptedPhotoReader, in the
//   64 KiB reads a decoder makes, round by round with the readers taking turns; the min,
//   median and max of the ratios are printed with the load average. UMBRAVUE_BENCH_ROUNDS sets
//   the rounds (at least 5).
#include "RoundSpread.h"
#include "base/SafeOutputFile.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/EncryptedPhotoReader.h"
#include "cipher/KeyTables.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoReader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace umbravue::cipher;
namespace fs = std::filesystem;

// Read in blocks of ReadSize, the photo takes 20 MiB / 64 KiB = 320 full reads.
constexpr std::size_t PhotoBytes = 20u << 20;
constexpr std::size_t ReadSize = 64u << 10;

// Filled by BM_DeriveDefaultKey and read by main once the runs are over; it stays empty when a
// filter leaves that benchmark out.
std::map<std::string, double> medians;  // seconds per iteration, by name

// Takes a copy, so the sort leaves the caller's order alone. Needs at least one value; an even
// count gives the upper of the two middle ones, so four times give the third smallest.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The clock adds up the processor time of all threads in the process, so a difference of two
// readings can exceed the wall time between them.
double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_DeriveDefaultKey(benchmark::State& state)
{
    const std::vector<std::uint8_t> code(15300, 0x41);
    const SealedSalt salt{};
    std::vector<double> walls, processors;
    for (auto _ : state) {
        // A fresh key buffer each time round, made before either clock is read, so the medians
        // leave out its setup.
        LockedKey<SealedKeyLength> master;
        const double processorStart = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        deriveMasterKey(code, salt, DefaultSealedParams, master.bytes());
        walls.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        processors.push_back(processorSeconds() - processorStart);
    }
    medians["deriveWall"] = median(walls);
    medians["deriveProcessor"] = median(processors);
}

// Both formats hold the same photo under the same code, so the readers' times differ by format and
// not by content. The destructor removes the folder with everything in it.
struct PhotoFiles {
    fs::path folder, old, sealed;
    KeyTables tables;
    SealedKeyRing ring;
    PhotoFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "umbravue-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, hence the writable string.
        folder = ::mkdtemp(pattern.data());
        std::vector<char> bytes(PhotoBytes);
        // Repeatable filler: the cast keeps bits 24 to 31 of the product. For i = 1 the product is
        // 0x9E3779B1, which gives 0x9E; for i = 2 it is 0x13C6EF362, which gives 0x3C.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 2654435761u >> 24);
        umbravue::base::writeWholeFile(folder / "photo.jpg", bytes.data(), bytes.size(),
                                       umbravue::base::ExistingTarget::Refuse);
        buildKeyTables(u"benchmark code", tables);
        ring.setCode(u"benchmark code");
        old = folder / "old.zelt";
        sealed = folder / "sealed.zelt";
        encryptPhotoFile(tables, folder / "photo.jpg", old, ".jpg");
        // Small parameters: the key is derived once, before the clock runs.
        sealPhotoFile(*ring.writingKeys({1, 8}), folder / "photo.jpg", sealed, "sealed.jpg");
    }
    ~PhotoFiles() { fs::remove_all(folder); }
};

// Made on the first call and kept until the process exits normally, so a run that filters the
// reader benchmark out writes no photo.
PhotoFiles& files()
{
    static PhotoFiles made;
    return made;
}

// The seconds to stream the whole photo through the reader, the median of three runs.
template <typename Reader> double streamedSeconds(auto open)
{
    std::vector<std::uint8_t> run(ReadSize);
    // Each run opens a new reader and reads until it returns 0, so the cost of opening counts too;
    // the buffer is shared and allocated outside.
    return umbravue::bench::medianSecondsOf(3, [&] {
        Reader reader = open();
        while (reader.read(run) != 0) benchmark::DoNotOptimize(run.data());
    });
}

void SealedAgainstOlderReader(benchmark::State& state)
{
    // Static, so the order of turns carries on from one call of this function to the next.
    static int round = 0;
    for (auto _ : state) {
        double old = 0, sealed = 0;
        umbravue::bench::inTurns(
            round,
            [&] {
                old = streamedSeconds<EncryptedPhotoReader>(
                    [] { return EncryptedPhotoReader(files().tables, files().old); });
            },
            [&] {
                sealed = streamedSeconds<SealedPhotoReader>(
                    [] { return SealedPhotoReader(files().ring, files().sealed); });
            });
        state.SetIterationTime(sealed);
        state.counters["older_ms"] = old * 1e3;
        // Above 1 the sealed reader is slower: 12 ms against 10 ms gives 1.2.
        state.counters["sealed_ratio"] = sealed / old;
    }
}

BENCHMARK(BM_DeriveDefaultKey)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    namespace bench = umbravue::bench;
    benchmark::Initialize(&argc, argv);
    bench::registerInRounds("SealedAgainstOlderReader", SealedAgainstOlderReader);
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);
    benchmark::Shutdown();
    std::printf("\n");
    // Checked first because operator[] would insert a missing name and print it as 0.
    if (medians.count("deriveWall"))
        std::printf(
            "Argon2id, %u passes, %u MiB, medians: wall %.2f s, processor %.2f s  (want 0.5 .. 1 "
            "s processor)\n",
            DefaultSealedParams.passes, DefaultSealedParams.memoryKiB >> 10, medians["deriveWall"],
            medians["deriveProcessor"]);
    // The second argument joins the registered benchmark's name and its counter's name; renaming
    // either means changing it here.
    reporter.printSpread("sealed / older reader, 20 MiB in 64 KiB reads",
                         "SealedAgainstOlderReader.sealed_ratio", "(reported)");
    return 0;
}
