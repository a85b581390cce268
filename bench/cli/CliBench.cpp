// The companion as a whole process, on real files in a temporary folder (removed at the end).
//   peak memory (maximum resident set) of decrypting one photo of 200 MiB and of 2 GiB
//                                                                  (want < 64 MiB each)
//   encrypting / decrypting 50 photos of 8 MiB, each against `cp -r` + `sync -f` of the same
//   folder, measured in turns in the same run                      (want <= 1.3 each)
// The large photos are sparse plain files: cheap to make, and their size is what matters here.
// Needs about 3 x 2 GiB free in the temporary folder (UMBRAVUE_BENCH_DIR, else TMPDIR or /tmp).
#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Finished {
    double seconds;
    double peakMiB;
};

// Runs a program with its arguments (no shell) and waits for it.
Finished runProgram(const std::vector<std::string>& args)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + args.front() + " " + args.at(1));
    return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

class Workspace {
public:
    Workspace()
    {
        const char* base = std::getenv("UMBRAVUE_BENCH_DIR");
        std::string pattern = (fs::path(base ? base : fs::temp_directory_path().string()) /
                               "umbravue-cli-bench-XXXXXX")
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
        root = pattern;
        codeFile = root / "code.txt";
        umbravue::cipher::saveCodeTextFile(codeFile, u"код для замеров скорости 2024");
    }
    ~Workspace() { fs::remove_all(root); }

    void encrypt(const std::vector<std::string>& files, const fs::path& out, bool all) const
    {
        std::vector<std::string> args = {UMBRAVUE_CLI_PATH, "encrypt", "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        if (all) args.push_back("--all");
        args.insert(args.end(), files.begin(), files.end());
        runProgram(args);
    }
    Finished decrypt(const std::vector<std::string>& files, const fs::path& out) const
    {
        std::vector<std::string> args = {UMBRAVUE_CLI_PATH, "decrypt", "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        args.insert(args.end(), files.begin(), files.end());
        return runProgram(args);
    }

    fs::path root;
    fs::path codeFile;
};

std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

void readThrough(const std::vector<std::string>& files)
{
    std::vector<char> block(1 << 20);
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
               in.gcount() > 0) {
        }
    }
}

void DecryptPeakMemory(benchmark::State& state)
{
    const Workspace space;
    const auto size = static_cast<std::uintmax_t>(state.range(0)) << 20;
    const fs::path plain = space.root / "large.bmp";
    std::ofstream(plain) << "BM";
    fs::resize_file(plain, size);
    space.encrypt({plain.string()}, space.root / "enc", false);
    fs::remove(plain);
    const fs::path encrypted =
        space.root / "enc" / umbravue::cipher::EncryptedFolderName / "large.zelt";
    double peak = 0;
    for (auto _ : state) {
        const Finished run = space.decrypt({encrypted.string()}, space.root / "dec");
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
        fs::remove_all(space.root / "dec");
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(DecryptPeakMemory)
    ->Arg(200)
    ->Arg(2048)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Copy, encryption and decryption of the same folder in turns, so all three see the same
// machine; the ratios are of medians.
void FolderAgainstCopy(benchmark::State& state)
{
    const Workspace space;
    const fs::path photos = space.root / "photos";
    fs::create_directory(photos);
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> bytes((8u << 20) / sizeof(std::uint64_t));
    for (int i = 0; i < 50; ++i) {
        for (auto& word : bytes) word = random();
        std::ofstream(photos / ("IMG_" + std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size() * sizeof(std::uint64_t)));
    }
    const std::vector<std::string> plainFiles = filesIn(photos);
    std::map<std::string, std::vector<double>> times;
    for (auto _ : state) {
        const fs::path copy = space.root / "copy";
        const auto start = std::chrono::steady_clock::now();
        runProgram({"cp", "-r", photos.string(), copy.string()});
        runProgram({"sync", "-f", copy.string()});
        times["copy"].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());

        const fs::path enc = space.root / "enc";
        const auto encStart = std::chrono::steady_clock::now();
        space.encrypt({plainFiles.front()}, enc, true);
        times["encrypt"].push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - encStart).count());

        // Batches leave what they wrote out of the system's cache; decryption starts, like
        // the copy, from files in the cache.
        const auto encrypted = filesIn(enc / umbravue::cipher::EncryptedFolderName);
        readThrough(encrypted);
        times["decrypt"].push_back(space.decrypt(encrypted, space.root / "dec").seconds);
        state.SetIterationTime(times["copy"].back());
        for (const char* folder : {"copy", "enc", "dec"}) fs::remove_all(space.root / folder);
    }
    auto median = [&](const char* name) {
        auto& list = times[name];
        std::sort(list.begin(), list.end());
        return list[list.size() / 2];
    };
    const double copy = median("copy");
    state.counters["copy_s"] = copy;
    state.counters["encrypt_vs_copy"] = median("encrypt") / copy;
    state.counters["decrypt_vs_copy"] = median("decrypt") / copy;
}
BENCHMARK(FolderAgainstCopy)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
