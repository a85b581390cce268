// Speed of the cipher against baselines measured in the same run, in rounds whose sides take
// turns, printed as the min, median and max of the per-round ratios with the load average:
//   transform throughput / memcpy throughput on 64 MiB       (want >= 0.5)
//   readEncryptedPhoto of 20 MiB / plain read into memory    (want <= 1.5)
// and the last one once more against a plain read into memory that is not cleared first;
// and the median of buildKeyTables for an 8,000-character code (want <= 20 ms).
// UMBRAVUE_BENCH_ROUNDS sets the rounds (at least 5).
#include "RoundSpread.h"
#include "base/SafeOutputFile.h"
#include "base/Wipe.h"
#include "cipher/EncryptedPhotoFile.h"
#include "cipher/KeyTables.h"
#include "cipher/PhotoCipherTransform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace umbravue::cipher;
namespace fs = std::filesystem;

constexpr std::size_t TransformBytes = 64u << 20;
constexpr std::size_t PhotoBytes = 20u << 20;

constexpr int RunsPerSide = 3;  // a side's figure in a round is the median of this many runs

// Wall seconds of only the call that produces the bytes; handing them back (for decrypted
// bytes that includes wiping them) happens after the clock stops, for the baseline and the
// cipher alike.
template <typename Produce> double readSeconds(Produce produce)
{
    std::vector<double> times;
    for (int i = 0; i < RunsPerSide; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto* bytes = new auto(produce());
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(bytes->data());
        delete bytes;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double buildMedianMs = 0;

const KeyTables& benchKeys()
{
    static const KeyTables keys = [] {
        KeyTables k;
        buildKeyTables(u"benchmark code", k);
        return k;
    }();
    return keys;
}

std::u16string code8000()
{
    std::u16string code;
    for (std::size_t i = 0; i < 8000; ++i)
        code.push_back(static_cast<char16_t>(u'а' + (i * 7) % 32));
    return code;
}

// Each round copies the 64 MiB with memcpy and transforms them in place, in turns.
void TransformAgainstMemcpy(benchmark::State& state)
{
    static int round = 0;
    std::vector<std::uint8_t> from(TransformBytes, 0x5A), to(TransformBytes, 0);
    std::vector<std::uint8_t> data(TransformBytes, 0x5A);
    const KeyTables& keys = benchKeys();
    for (auto _ : state) {
        double copy = 0, transform = 0;
        umbravue::bench::inTurns(
            round,
            [&] {
                copy = umbravue::bench::medianSecondsOf(RunsPerSide, [&] {
                    std::memcpy(to.data(), from.data(), from.size());
                    benchmark::DoNotOptimize(to.data());
                });
            },
            [&] {
                transform = umbravue::bench::medianSecondsOf(RunsPerSide, [&] {
                    photoCipherTransformInPlace(keys, data);
                    benchmark::DoNotOptimize(data.data());
                });
            });
        state.SetIterationTime(transform);
        state.counters["memcpy_ms"] = copy * 1e3;
        state.counters["throughput_ratio"] = copy / transform;
    }
}

void BM_BuildKeyTables8000(benchmark::State& state)
{
    const std::u16string code = code8000();
    KeyTables keys;
    std::vector<double> times;
    for (auto _ : state)
        times.push_back(umbravue::bench::secondsOf(
            [&] { benchmark::DoNotOptimize(buildKeyTables(code, keys)); }));
    buildMedianMs = umbravue::bench::spreadOf(times).median * 1e3;
}

struct PhotoFiles {
    fs::path folder, plain, encrypted;
    PhotoFiles()
    {
        std::string pattern = (fs::temp_directory_path() / "umbravue-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        plain = folder / "photo.jpg";
        encrypted = folder / "photo.zelt";
        std::vector<char> bytes(PhotoBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 2654435761u >> 24);
        // Both files come from the program's own writer, so the system caches them alike
        // and neither read is favoured by how its file was written.
        umbravue::base::writeWholeFile(plain, bytes.data(), bytes.size(),
                                       umbravue::base::ExistingTarget::Refuse);
        encryptPhotoFile(benchKeys(), plain, encrypted, ".jpg");
    }
    ~PhotoFiles() { fs::remove_all(folder); }
};

const PhotoFiles& photoFiles()
{
    static const PhotoFiles files;
    return files;
}

// The baseline: the plain file read whole into a fresh buffer, as a decoder would get it.
template <typename Buffer> Buffer readPlain(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    Buffer bytes(static_cast<std::size_t>(fs::file_size(path)));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

// Each round reads the plain photo into cleared and into uncleared memory and the encrypted
// one with readEncryptedPhoto, in turns.
void EncryptedReadAgainstPlainRead(benchmark::State& state)
{
    static int round = 0;
    const auto& files = photoFiles();
    const KeyTables& keys = benchKeys();
    for (auto _ : state) {
        double plain = 0, uncleared = 0, encrypted = 0;
        umbravue::bench::inTurns(
            round,
            {[&] {
                 plain =
                     readSeconds([&] { return readPlain<std::vector<std::uint8_t>>(files.plain); });
             },
             [&] {
                 uncleared = readSeconds(
                     [&] { return readPlain<umbravue::base::SecretBuffer>(files.plain); });
             },
             [&] {
                 encrypted =
                     readSeconds([&] { return readEncryptedPhoto(keys, files.encrypted).bytes; });
             }});
        state.SetIterationTime(encrypted);
        state.counters["plain_read_ms"] = plain * 1e3;
        state.counters["read_ratio"] = encrypted / plain;
        state.counters["uncleared_read_ratio"] = encrypted / uncleared;
    }
}

BENCHMARK(BM_BuildKeyTables8000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    namespace bench = umbravue::bench;
    benchmark::Initialize(&argc, argv);
    bench::registerInRounds("TransformAgainstMemcpy", TransformAgainstMemcpy);
    bench::registerInRounds("EncryptedReadAgainstPlainRead", EncryptedReadAgainstPlainRead);
    bench::CounterSpread reporter;
    bench::runBetweenLoadAverages(reporter);
    benchmark::Shutdown();
    std::printf("\nratios per round, sides in turns:\n");
    reporter.printSpread("transform / memcpy throughput, 64 MiB",
                         "TransformAgainstMemcpy.throughput_ratio", "(want >= 0.50)");
    reporter.printSpread("readEncryptedPhoto / plain read, 20 MiB",
                         "EncryptedReadAgainstPlainRead.read_ratio", "(want <= 1.50)");
    reporter.printSpread("the same against an uncleared plain read",
                         "EncryptedReadAgainstPlainRead.uncleared_read_ratio");
    if (buildMedianMs > 0)
        std::printf("buildKeyTables, 8,000 characters, median: %.2f ms (want <= 20 ms)\n",
                    buildMedianMs);
    return 0;
}
