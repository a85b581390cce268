// Speed of the cipher against baselines measured in the same run. After the runs it prints
// the three ratios that matter:
//   transform throughput / memcpy throughput on 64 MiB       (want >= 0.5)
//   buildKeyTables median for an 8,000-character code        (want <= 20 ms)
//   readEncryptedPhoto of 20 MiB / plain read into memory    (want <= 1.5)
// and the last one once more against a plain read into memory that is not cleared first.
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
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace umbravue::cipher;
namespace fs = std::filesystem;

constexpr std::size_t TransformBytes = 64u << 20;
constexpr std::size_t PhotoBytes = 20u << 20;

std::map<std::string, double> medians;  // seconds per iteration, by name

void record(const std::string& name, std::vector<double>& times)
{
    std::sort(times.begin(), times.end());
    medians[name] = times[times.size() / 2];
}

template <typename Body> void timed(benchmark::State& state, const std::string& name, Body body)
{
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    record(name, times);
}

// Times only the call that produces the bytes; handing them back (for decrypted bytes that
// includes wiping them) happens after the clock stops, for the baseline and the cipher alike.
// The release is timed separately so it stays visible.
template <typename Produce>
void timedRead(benchmark::State& state, const std::string& name, Produce produce)
{
    std::vector<double> times, releases;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* bytes = new auto(produce());
        const auto read = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bytes->data());
        delete bytes;
        const auto released = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double>(read - start).count());
        releases.push_back(std::chrono::duration<double>(released - read).count());
    }
    record(name, times);
    record(name + "Release", releases);
}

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

void BM_Memcpy64MiB(benchmark::State& state)
{
    std::vector<std::uint8_t> from(TransformBytes, 0x5A), to(TransformBytes, 0);
    timed(state, "memcpy", [&] {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransformBytes));
}

void BM_Transform64MiB(benchmark::State& state)
{
    std::vector<std::uint8_t> data(TransformBytes, 0x5A);
    const KeyTables& keys = benchKeys();
    timed(state, "transform", [&] {
        photoCipherTransformInPlace(keys, data);
        benchmark::DoNotOptimize(data.data());
    });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TransformBytes));
}

void BM_BuildKeyTables8000(benchmark::State& state)
{
    const std::u16string code = code8000();
    KeyTables keys;
    timed(state, "build", [&] { benchmark::DoNotOptimize(buildKeyTables(code, keys)); });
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

void BM_PlainRead20MiB(benchmark::State& state)
{
    const auto& files = photoFiles();
    timedRead(state, "plainRead",
              [&] { return readPlain<std::vector<std::uint8_t>>(files.plain); });
}

// The same read into memory that is not cleared first, as the photo reader's own buffer is:
// the stricter baseline.
void BM_PlainReadUncleared20MiB(benchmark::State& state)
{
    const auto& files = photoFiles();
    timedRead(state, "plainReadUncleared",
              [&] { return readPlain<umbravue::base::SecretBuffer>(files.plain); });
}

void BM_ReadEncryptedPhoto20MiB(benchmark::State& state)
{
    const auto& files = photoFiles();
    const KeyTables& keys = benchKeys();
    timedRead(state, "encryptedRead",
              [&] { return readEncryptedPhoto(keys, files.encrypted).bytes; });
}

BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond)->Repetitions(1)->MinTime(1.0);
BENCHMARK(BM_Transform64MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BuildKeyTables8000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainRead20MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlainReadUncleared20MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadEncryptedPhoto20MiB)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("load average before: %s\n", umbravue::bench::loadAverages().c_str());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("load average after: %s\n", umbravue::bench::loadAverages().c_str());
    benchmark::Shutdown();
    auto has = [](const char* name) { return medians.count(name) > 0; };
    std::printf("\nratios (medians of this run):\n");
    if (has("memcpy") && has("transform"))
        std::printf("  transform / memcpy throughput, 64 MiB:  %.2f  (want >= 0.50)\n",
                    medians["memcpy"] / medians["transform"]);
    if (has("build"))
        std::printf("  buildKeyTables, 8,000 characters:        %.2f ms  (want <= 20 ms)\n",
                    medians["build"] * 1e3);
    if (has("plainRead") && has("encryptedRead"))
        std::printf("  readEncryptedPhoto / plain read, 20 MiB: %.2f  (want <= 1.50)\n",
                    medians["encryptedRead"] / medians["plainRead"]);
    if (has("plainReadUncleared") && has("encryptedRead"))
        std::printf("  the same against an uncleared plain read: %.2f\n",
                    medians["encryptedRead"] / medians["plainReadUncleared"]);
    if (has("plainRead") && has("encryptedRead"))
        std::printf(
            "  (releasing the bytes afterwards: plain %.2f ms, decrypted with wiping %.2f ms)\n",
            medians["plainReadRelease"] * 1e3, medians["encryptedReadRelease"] * 1e3);
    return 0;
}
