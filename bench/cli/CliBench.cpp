// The companion as a whole process, on real files in a temporary folder (removed at the end).
//   peak memory (maximum resident set) of decrypting one photo of 200 MiB and of 2 GiB
//                                                                  (want < 64 MiB each)
//   peak memory of each step a video of a phone folder takes: encrypted with the folder in
//   either format, checked, upgraded from the older format, decrypted; 2 GiB against 1 MiB
//   (want the same, within 64 MiB)
//   encrypting / decrypting 50 photos of 8 MiB and 1,000 photos of 300 KiB, each against
//   `cp -r` + `sync -f` of the same folder, measured in turns in the same run: min, median
//   and max of the per-round ratios, and the highest load average seen (want median <= 1.3
//   for the large photos, <= 1.5 for the small ones); for the sealed format also with the run's
//   one key derivation counted apart, and that derivation's own time
//   one sealed photo of 2 GiB the same way (want median <= 1.2 with the derivation apart)
//   the companion's sealed encryption and decryption, derivations included, against the vaults
//   installed here in the same rounds: age with an identity file and age -p, gpg --symmetric
//   (per file, two at a time) and gocryptfs (the folder copied into and out of its mount);
//   the ratios companion / vault per round (want median < 1 against every one). age -p and
//   gpg derive a key per file, so they are left out of the 1,000 small photos (minutes a round)
//   decrypting 100 sealed photos written by 100 companion runs into one folder, against the
//   same photos written by one run (want median <= 1.1)
// UMBRAVUE_BENCH_CLI names another companion build to run instead of this one (figures before
// and after a change, by the same bench).
// The large photos are sparse plain files: cheap to make, and their size is what matters here.
// Needs about 3 x 2 GiB free in the temporary folder (UMBRAVUE_BENCH_DIR, else TMPDIR or /tmp).
#include "RoundSpread.h"

#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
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

// Runs a program with its arguments (no shell) and waits for it; `quiet` sends its output away.
Finished runProgram(const std::vector<std::string>& args, bool quiet = false)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        if (quiet) {
            const int nothing = ::open("/dev/null", O_WRONLY);
            if (nothing >= 0) ::dup2(nothing, STDOUT_FILENO);
        }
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

// The companion run: this build's, or the one UMBRAVUE_BENCH_CLI names (an earlier build,
// for figures before and after a change measured by the same bench).
std::string companionPath()
{
    const char* given = std::getenv("UMBRAVUE_BENCH_CLI");
    return given && *given ? given : UMBRAVUE_CLI_PATH;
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

    void encrypt(const std::vector<std::string>& files, const fs::path& out, bool all,
                 bool sealed = false) const
    {
        std::vector<std::string> args = {companionPath(),   "encrypt", "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        if (all) args.push_back("--all");
        if (sealed) args.insert(args.end(), {"--format", "sealed"});
        args.insert(args.end(), files.begin(), files.end());
        runProgram(args);
    }
    Finished encryptFolder(const fs::path& anyFile, const fs::path& out, bool sealed) const
    {
        std::vector<std::string> args = {companionPath(),   "encrypt", "--all",     "--code-file",
                                         codeFile.string(), "--out",   out.string()};
        if (sealed) args.insert(args.end(), {"--format", "sealed"});
        args.push_back(anyFile.string());
        return runProgram(args);
    }
    Finished upgrade(const fs::path& file) const
    {
        return runProgram(
            {companionPath(), "upgrade", "--code-file", codeFile.string(), file.string()}, true);
    }
    Finished check(const fs::path& file) const
    {
        return runProgram(
            {companionPath(), "check", "--code-file", codeFile.string(), file.string()}, true);
    }
    Finished decrypt(const std::vector<std::string>& files, const fs::path& out) const
    {
        std::vector<std::string> args = {companionPath(),   "decrypt", "--code-file",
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

// A phone folder's video of 1 MiB or 2 GiB through every step of the companion. The video is a sparse
// file behind the file type box an MP4 begins with: its size is what matters here.
void LargeVideoPeakMemory(benchmark::State& state)
{
    const Workspace space;
    const fs::path phone = space.root / "phone";
    fs::create_directory(phone);
    const fs::path video = phone / "VID_0001.mp4";
    {
        std::ofstream out(video, std::ios::binary);
        out.write("\0\0\0\x18"
                  "ftypisom\0\0\x02\0isomavc1",
                  24);
    }
    fs::resize_file(video, static_cast<std::uintmax_t>(state.range(0)) << 20);
    const fs::path encrypted = umbravue::cipher::EncryptedFolderName;
    for (auto _ : state) {
        const Finished zelt = space.encryptFolder(video, space.root / "zelt", false);
        const Finished sealed = space.encryptFolder(video, space.root / "sealed", true);
        const fs::path zeltFile = space.root / "zelt" / encrypted / "VID_0001.zelt";
        const fs::path sealedFile = space.root / "sealed" / encrypted / "VID_0001.zelt";
        const Finished checkZelt = space.check(zeltFile);
        const Finished checkSealed = space.check(sealedFile);
        fs::remove_all(space.root / "sealed");
        const Finished upgraded = space.upgrade(zeltFile);
        const Finished decrypted = space.decrypt({zeltFile.string()}, space.root / "dec");
        state.SetIterationTime(zelt.seconds + sealed.seconds + upgraded.seconds +
                               decrypted.seconds);
        state.counters["encrypt_zelt_MiB"] = zelt.peakMiB;
        state.counters["encrypt_sealed_MiB"] = sealed.peakMiB;
        state.counters["check_zelt_MiB"] = checkZelt.peakMiB;
        state.counters["check_sealed_MiB"] = checkSealed.peakMiB;
        state.counters["upgrade_MiB"] = upgraded.peakMiB;
        state.counters["decrypt_MiB"] = decrypted.peakMiB;
        std::ifstream back(space.root / "dec" / umbravue::cipher::DecryptedFolderName /
                               "VID_0001.mp4",
                           std::ios::binary);
        char head[24] = {};
        back.read(head, sizeof head);
        if (fs::file_size(space.root / "dec" / umbravue::cipher::DecryptedFolderName /
                          "VID_0001.mp4") != fs::file_size(video) ||
            std::memcmp(head + 4, "ftypisom", 8) != 0)
            state.SkipWithError("the video did not come back whole");
        fs::remove_all(space.root / "zelt");
        fs::remove_all(space.root / "dec");
    }
}
// 1 MiB shows what the steps hold whatever the size (the sealed format's key derivation).
BENCHMARK(LargeVideoPeakMemory)
    ->Arg(1)
    ->Arg(2048)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Bytes of a photo as a camera writes it: mostly entropy-coded data that does not compress,
// with a share of repeated runs (markers, tables, flat areas), about 10 % of the whole.
void fillLikePhoto(std::vector<char>& bytes, std::mt19937_64& random)
{
    constexpr std::size_t Run = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += Run) {
        const std::size_t end = std::min(bytes.size(), at + Run);
        if (random() % 10 == 0) {
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(end),
                      static_cast<char>(random()));
            continue;
        }
        for (std::size_t i = at; i < end; i += sizeof(std::uint64_t)) {
            const std::uint64_t word = random();
            std::memcpy(bytes.data() + i, &word, std::min(sizeof(word), end - i));
        }
    }
}

// `count` photos of `length` bytes made in a new folder; their paths, sorted. A large photo is
// made a piece at a time.
std::vector<std::string> makePhotos(const fs::path& folder, int count, std::size_t length,
                                    std::uint64_t seed)
{
    constexpr std::size_t PieceMax = std::size_t{8} << 20;
    fs::create_directory(folder);
    std::mt19937_64 random(seed);
    std::vector<char> bytes(std::min(length, PieceMax));
    for (int i = 0; i < count; ++i) {
        std::ofstream out(folder / ("IMG_" + std::to_string(10000 + i) + ".jpg"), std::ios::binary);
        for (std::size_t at = 0; at < length; at += bytes.size()) {
            fillLikePhoto(bytes, random);
            out.write(bytes.data(),
                      static_cast<std::streamsize>(std::min(bytes.size(), length - at)));
        }
    }
    return filesIn(folder);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Min, median and max of per-round ratios, with the load average seen during the rounds.
void reportRatios(benchmark::State& state, const char* name, std::vector<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    state.counters[std::string(name) + "_min"] = ratios.front();
    state.counters[std::string(name) + "_med"] = ratios[ratios.size() / 2];
    state.counters[std::string(name) + "_max"] = ratios.back();
}

// Encryption and decryption of a folder against `cp -r` + `sync -f` of the same folder: each
// round times all three, in turns whose order alternates from round to round, so every side
// sees the same machine; the ratios are per round. Arguments: photos, KiB per photo, and 1
// for the sealed format (each companion run then pays one Argon2id derivation, see
// sealed_bench for its cost), 0 for the older one. For the sealed format each round also times
// one companion run that checks a sealed 1-byte photo (its start and its one derivation) and
// gives the ratios with that counted apart (want median <= 1.2 and <= 1.5).
void FolderAgainstCopy(benchmark::State& state)
{
    const Workspace space;
    const fs::path photos = space.root / "photos";
    const bool sealed = state.range(2) != 0;
    const std::vector<std::string> plainFiles =
        makePhotos(photos, static_cast<int>(state.range(0)),
                   static_cast<std::size_t>(state.range(1)) << 10, 7);
    // The decryption's input, made once: every round decrypts the same files.
    space.encrypt({plainFiles.front()}, space.root / "source", true, sealed);
    const auto encrypted = filesIn(space.root / "source" / umbravue::cipher::EncryptedFolderName);
    // The run's one derivation, timed apart: a companion run that checks a sealed 1-byte photo.
    const fs::path tiny = space.root / "tiny.jpg";
    if (sealed) {
        std::ofstream(tiny) << "x";
        space.encrypt({tiny.string()}, space.root / "tiny", false, true);
    }
    // The one file there, under the hidden name a sealed photo gets.
    const fs::path tinySealed =
        sealed
            ? fs::path(filesIn(space.root / "tiny" / umbravue::cipher::EncryptedFolderName).front())
            : fs::path();

    std::vector<double> encryptRatios;
    std::vector<double> decryptRatios;
    std::vector<double> deriveSeconds;
    std::vector<double> encryptApartRatios;  // the derivation counted apart
    std::vector<double> decryptApartRatios;
    double loadMax = 0;
    int round = 0;
    for (auto _ : state) {
        double copy = 0;
        double encrypt = 0;
        double decrypt = 0;
        double derive = 0;
        // Every side starts from its input in the system's cache, as after the camera's import.
        auto runCopy = [&] {
            readThrough(plainFiles);
            const auto start = std::chrono::steady_clock::now();
            runProgram({"cp", "-r", photos.string(), (space.root / "copy").string()});
            runProgram({"sync", "-f", (space.root / "copy").string()});
            copy = secondsSince(start);
        };
        auto runCompanion = [&] {
            readThrough(plainFiles);
            const auto start = std::chrono::steady_clock::now();
            space.encrypt({plainFiles.front()}, space.root / "enc", true, sealed);
            encrypt = secondsSince(start);
            readThrough(encrypted);
            decrypt = space.decrypt(encrypted, space.root / "dec").seconds;
            if (sealed) derive = space.check(tinySealed).seconds;
        };
        umbravue::bench::inTurns(round, runCopy, runCompanion);
        encryptRatios.push_back(encrypt / copy);
        decryptRatios.push_back(decrypt / copy);
        if (sealed) {
            deriveSeconds.push_back(derive);
            encryptApartRatios.push_back((encrypt - derive) / copy);
            decryptApartRatios.push_back((decrypt - derive) / copy);
        }
        state.SetIterationTime(copy);
        for (const char* folder : {"copy", "enc", "dec"}) fs::remove_all(space.root / folder);
        double load[1] = {0};
        if (::getloadavg(load, 1) == 1) loadMax = std::max(loadMax, load[0]);
    }
    reportRatios(state, "encrypt_vs_copy", encryptRatios);
    reportRatios(state, "decrypt_vs_copy", decryptRatios);
    if (sealed) {
        reportRatios(state, "derive_s", deriveSeconds);
        reportRatios(state, "encrypt_apart_vs_copy", encryptApartRatios);
        reportRatios(state, "decrypt_apart_vs_copy", decryptApartRatios);
    }
    state.counters["load_max"] = loadMax;
}
BENCHMARK(FolderAgainstCopy)
    ->Args({50, 8 << 10, 0})
    ->Args({1000, 300, 0})
    ->Args({50, 8 << 10, 1})
    ->Args({1000, 300, 1})
    ->Iterations(7)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
// One sealed photo of 2 GiB (want median <= 1.2 with the derivation apart): 5 rounds, about
// 10 GiB of disk at the most.
BENCHMARK(FolderAgainstCopy)
    ->Args({1, 2 << 20, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// True when a program of that name is on the PATH.
bool isInstalled(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command line (the peers' runs two at a time go through xargs).
void runShell(const std::string& line)
{
    runProgram({"sh", "-c", line});
}

// A vault a user would run instead: how it enciphers the folder `photos` into `sealed`, and
// how it deciphers `sealed` into `plain`, each with its own syncs and key derivations.
struct Vault {
    std::string name;
    std::function<void(const fs::path& photos, const fs::path& sealed)> encrypt;
    std::function<void(const fs::path& sealed, const fs::path& plain)> decrypt;
};

// Every file of `from` through `command` two at a time ("$1" the output folder, "$2" the
// file), then a sync of the output's file system.
void twoAtATime(const fs::path& from, const fs::path& to, const std::string& command)
{
    fs::create_directories(to);
    runShell("cd '" + from.string() + "' && ls | xargs -P2 -n1 sh -c '" + command + "' sh '" +
             to.string() + "' && sync -f '" + to.string() + "'");
}

// The vaults installed here, with their keys and passphrases made in `keys`. age with an
// identity file and gpg --symmetric are run per file, two at a time; `age -p` too, through a
// terminal of its own (it reads the passphrase from a terminal only); gocryptfs gets the
// folder copied into and out of its mount, which it derives its key for when mounted.
std::vector<Vault> installedVaults(const fs::path& keys, bool perFileDerivations)
{
    std::vector<Vault> vaults;
    fs::create_directories(keys);
    const std::string pass = (keys / "passphrase").string();
    std::ofstream(pass) << "фраза для замеров скорости 2024\n";
    if (isInstalled("age") && isInstalled("age-keygen")) {
        const std::string identity = (keys / "age-identity").string();
        runShell("age-keygen -o '" + identity + "' 2>/dev/null");
        vaults.push_back(
            {"age_identity",
             [identity](const fs::path& photos, const fs::path& sealed) {
                 twoAtATime(photos, sealed, "age -e -i " + identity + " -o \"$1/$2.age\" \"$2\"");
             },
             [identity](const fs::path& sealed, const fs::path& plain) {
                 twoAtATime(sealed, plain, "age -d -i " + identity + " -o \"$1/$2.jpg\" \"$2\"");
             }});
        if (perFileDerivations && isInstalled("script")) {
            // Two lines for the encryption (the phrase and its confirmation), one for the
            // decryption, typed into the terminal `script` gives age.
            vaults.push_back(
                {"age_passphrase",
                 [pass](const fs::path& photos, const fs::path& sealed) {
                     twoAtATime(photos, sealed,
                                "(cat " + pass + " " + pass +
                                    ") | script -qec \"age -p -o $1/$2.age $2\" /dev/null "
                                    ">/dev/null");
                 },
                 [pass](const fs::path& sealed, const fs::path& plain) {
                     twoAtATime(sealed, plain,
                                "cat " + pass +
                                    " | script -qec \"age -d -o $1/$2.jpg $2\" /dev/null "
                                    ">/dev/null");
                 }});
        }
    }
    if (perFileDerivations && isInstalled("gpg")) {
        const fs::path home = keys / "gnupg";
        fs::create_directories(home);
        fs::permissions(home, fs::perms::owner_all);
        // Without compression: a photo does not compress, and gpg's default would only cost it.
        const std::string gpg = "GNUPGHOME=" + home.string() +
                                " gpg --batch --yes --quiet --pinentry-mode loopback "
                                "--passphrase-file " +
                                pass;
        vaults.push_back({"gpg_symmetric",
                          [gpg](const fs::path& photos, const fs::path& sealed) {
                              twoAtATime(photos, sealed,
                                         gpg + " --compress-algo none --symmetric -o "
                                               "\"$1/$2.gpg\" \"$2\"");
                          },
                          [gpg](const fs::path& sealed, const fs::path& plain) {
                              twoAtATime(sealed, plain, gpg + " -o \"$1/$2.jpg\" -d \"$2\"");
                          }});
    }
    if (isInstalled("gocryptfs") && isInstalled("fusermount")) {
        const fs::path mount = keys / "mount";
        fs::create_directories(mount);
        auto mounted = [pass, mount](const fs::path& store, const std::function<void()>& work) {
            runProgram({"gocryptfs", "-q", "-passfile", pass, store.string(), mount.string()});
            try {
                work();
            } catch (...) {
                runProgram({"fusermount", "-u", mount.string()});
                throw;
            }
            runProgram({"fusermount", "-u", mount.string()});
        };
        vaults.push_back(
            {"gocryptfs",
             [pass, mount, mounted](const fs::path& photos, const fs::path& sealed) {
                 // The store is made before the clock starts (bench::VaultRound), see there.
                 mounted(sealed, [&] {
                     runProgram({"cp", "-r", photos.string(), (mount / "photos").string()});
                 });
                 runProgram({"sync", "-f", sealed.string()});
             },
             [mount, mounted](const fs::path& sealed, const fs::path& plain) {
                 mounted(sealed, [&] {
                     runProgram({"cp", "-r", (mount / "photos").string(), plain.string()});
                     runProgram({"sync", "-f", plain.string()});
                 });
             }});
    }
    return vaults;
}

// The companion's sealed encryption and decryption of a folder against every vault installed
// here, each side with its own key derivations: per round every side encrypts the same
// folder and decrypts what it wrote, its input in the system's cache first, the sides in an
// order that moves on by one each round. The ratios are the companion's time over the
// vault's, per round (want median < 1: ahead of every one). Arguments: photos, KiB per photo,
// and 1 to run the vaults that derive a key per file (gpg, age -p) too.
void FolderAgainstVaults(benchmark::State& state)
{
    const Workspace space;
    const fs::path photos = space.root / "photos";
    const std::vector<std::string> plainFiles =
        makePhotos(photos, static_cast<int>(state.range(0)),
                   static_cast<std::size_t>(state.range(1)) << 10, 7);
    std::vector<Vault> sides = {
        {"companion",
         [&](const fs::path& from, const fs::path& to) {
             space.encrypt({(from / fs::path(plainFiles.front()).filename()).string()}, to, true,
                           true);
         },
         [&](const fs::path& from, const fs::path& to) {
             space.decrypt(filesIn(from / umbravue::cipher::EncryptedFolderName), to);
         }}};
    for (Vault& vault : installedVaults(space.root / "keys", state.range(2) != 0))
        sides.push_back(std::move(vault));
    std::string ran;
    for (const Vault& side : sides) ran += side.name + " ";
    state.SetLabel(ran);

    std::vector<std::vector<double>> encryptSeconds(sides.size());
    std::vector<std::vector<double>> decryptSeconds(sides.size());
    double loadMax = 0;
    int round = 0;
    for (auto _ : state) {
        for (std::size_t turn = 0; turn < sides.size(); ++turn) {
            const std::size_t s = (turn + static_cast<std::size_t>(round)) % sides.size();
            const Vault& side = sides[s];
            const fs::path sealed = space.root / ("sealed-" + side.name);
            const fs::path plain = space.root / ("plain-" + side.name);
            if (side.name == "gocryptfs") {
                // A new store every round, made untimed: its one derivation at making it is
                // not part of a user's encryption; the one at mounting is.
                fs::create_directories(sealed);
                runProgram({"gocryptfs", "-init", "-q", "-passfile",
                            (space.root / "keys" / "passphrase").string(), sealed.string()},
                           true);
            }
            readThrough(plainFiles);
            auto start = std::chrono::steady_clock::now();
            side.encrypt(photos, sealed);
            encryptSeconds[s].push_back(secondsSince(start));
            std::vector<std::string> written;
            for (const auto& entry : fs::recursive_directory_iterator(sealed))
                if (entry.is_regular_file()) written.push_back(entry.path().string());
            readThrough(written);
            start = std::chrono::steady_clock::now();
            side.decrypt(sealed, plain);
            decryptSeconds[s].push_back(secondsSince(start));
            fs::remove_all(sealed);
            fs::remove_all(plain);
        }
        ++round;
        state.SetIterationTime(encryptSeconds[0].back() + decryptSeconds[0].back());
        double load[1] = {0};
        if (::getloadavg(load, 1) == 1) loadMax = std::max(loadMax, load[0]);
    }
    reportRatios(state, "companion_enc_s", encryptSeconds[0]);
    reportRatios(state, "companion_dec_s", decryptSeconds[0]);
    for (std::size_t s = 1; s < sides.size(); ++s) {
        std::vector<double> encryptRatios;
        std::vector<double> decryptRatios;
        for (std::size_t r = 0; r < encryptSeconds[s].size(); ++r) {
            encryptRatios.push_back(encryptSeconds[0][r] / encryptSeconds[s][r]);
            decryptRatios.push_back(decryptSeconds[0][r] / decryptSeconds[s][r]);
        }
        reportRatios(state, (sides[s].name + "_enc_s").c_str(), encryptSeconds[s]);
        reportRatios(state, (sides[s].name + "_dec_s").c_str(), decryptSeconds[s]);
        reportRatios(state, ("enc_vs_" + sides[s].name).c_str(), encryptRatios);
        reportRatios(state, ("dec_vs_" + sides[s].name).c_str(), decryptRatios);
    }
    state.counters["load_max"] = loadMax;
}
BENCHMARK(FolderAgainstVaults)
    ->Args({50, 8 << 10, 1})
    ->Args({1000, 300, 0})
    ->Args({1, 2 << 20, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Decrypting a folder of 100 sealed photos that 100 separate companion runs wrote, one photo
// each, as a user adding photos week by week makes it, against the same 100 photos written
// by one run: both sides in turns whose order alternates, the ratio per round (want median
// <= 1.1). The companion writes under the salt of the code's files already in the folder, so
// both folders cost one derivation to read; with a salt per run the first costs 100.
void FolderOfManyRuns(benchmark::State& state)
{
    const Workspace space;
    const std::vector<std::string> plainFiles = makePhotos(
        space.root / "photos", static_cast<int>(state.range(0)), std::size_t{300} << 10, 11);
    space.encrypt(plainFiles, space.root / "one", false, true);
    for (const std::string& file : plainFiles)
        space.encrypt({file}, space.root / "many", false, true);
    const auto one = filesIn(space.root / "one" / umbravue::cipher::EncryptedFolderName);
    const auto many = filesIn(space.root / "many" / umbravue::cipher::EncryptedFolderName);

    std::vector<double> ratios;
    std::vector<double> oneSeconds;
    std::vector<double> manySeconds;
    double loadMax = 0;
    int round = 0;
    for (auto _ : state) {
        double ofOne = 0;
        double ofMany = 0;
        auto decryptOne = [&] {
            readThrough(one);
            ofOne = space.decrypt(one, space.root / "dec-one").seconds;
        };
        auto decryptMany = [&] {
            readThrough(many);
            ofMany = space.decrypt(many, space.root / "dec-many").seconds;
        };
        umbravue::bench::inTurns(round, decryptOne, decryptMany);
        ratios.push_back(ofMany / ofOne);
        oneSeconds.push_back(ofOne);
        manySeconds.push_back(ofMany);
        state.SetIterationTime(ofMany);
        for (const char* folder : {"dec-one", "dec-many"}) fs::remove_all(space.root / folder);
        double load[1] = {0};
        if (::getloadavg(load, 1) == 1) loadMax = std::max(loadMax, load[0]);
    }
    reportRatios(state, "many_vs_one", ratios);
    reportRatios(state, "one_s", oneSeconds);
    reportRatios(state, "many_s", manySeconds);
    state.counters["load_max"] = loadMax;
}
BENCHMARK(FolderOfManyRuns)->Arg(100)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
