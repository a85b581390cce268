// A run killed outright (kill -9) on a file system without anonymous files, where every
// unfinished file lies under a hidden name beside its target: at most the files in progress
// (one per photo the workers hold) may stay, and the next run into that folder removes them. The seam gives the
// named fallback on any file system; the run is the companion's own, in a child process
// that is killed at one photo after another and at random moments.
#include "TestFiles.h"
#include "base/NamedTemporaryFiles.h"
#include "base/OrderedJobs.h"
#include "base/SafeOutputFile.h"
#include "base/UsableCores.h"
#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"
#include "cli/CliCommands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace umbravue::cli {
namespace {

namespace fs = std::filesystem;

constexpr int PhotoCount = 40;

// On one usable core and on several: the photos in progress are those of the run's workers.
class KilledRunTest : public ::testing::TestWithParam<int> {
protected:
    KilledRunTest()
    {
        std::string pattern = (fs::temp_directory_path() / "umbravue-killed-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "photos");
        cipher::saveCodeTextFile(root / "code.txt", u"код для прерванных запусков");
        for (int i = 0; i < PhotoCount; ++i)
            spit(root / "photos" / ("IMG_" + std::to_string(100 + i) + ".jpg"),
                 somePhoto(i, 20'000 + 500 * static_cast<std::size_t>(i)));
    }
    ~KilledRunTest() override { fs::remove_all(root); }

    std::vector<std::string> encryptArgs(const fs::path& out) const
    {
        return {"encrypt",
                "--all",
                "--out",
                out.string(),
                "--code-file",
                (root / "code.txt").string(),
                (root / "photos" / "IMG_100.jpg").string()};
    }
    // The same batch in the sealed format, under hidden names.
    std::vector<std::string> sealArgs(const fs::path& out) const
    {
        std::vector<std::string> args = encryptArgs(out);
        args.insert(args.begin() + 1, "--format=sealed");
        return args;
    }
    std::vector<std::string> decryptArgs(const fs::path& out) const
    {
        std::vector<std::string> args = {"decrypt", "--out", out.string(), "--code-file",
                                         (root / "code.txt").string()};
        for (const auto& entry : fs::directory_iterator(encrypted()))
            args.push_back(entry.path().string());
        return args;
    }
    fs::path encrypted() const { return root / "sealed" / cipher::EncryptedFolderName; }

    // Runs the companion in a child under the named fallback. The child kills itself when
    // it is about to start photo `killAt` (counted from 1); the parent kills it `after` the
    // start. Returns how the child ended: true when it was killed.
    bool runKilled(const std::vector<std::string>& args, int killAt,
                   std::chrono::microseconds after) const
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const base::seams::NoAnonymousFiles named;
            const base::seams::UsableCoresAre cores(GetParam());
            std::ostringstream out, err;
            int started = 0;
            CliEnvironment env{out, err, false, [&] {
                                   if (++started == killAt) ::raise(SIGKILL);
                                   return false;
                               }};
            env.sealedParams = {1, 8};  // the least the format accepts: fast runs
            ::_exit(runCli(args, env));
        }
        if (after.count() > 0) {
            std::this_thread::sleep_for(after);
            ::kill(child, SIGKILL);
        }
        int raw = 0;
        ::waitpid(child, &raw, 0);
        return WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
    }
    static std::size_t hiddenFilesIn(const fs::path& folder)
    {
        std::size_t count = 0;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (base::isTemporaryFileName(entry.path().filename().string())) ++count;
        return count;
    }
    // Each file's name and inode: a file written anew gets another inode.
    static std::map<std::string, ino_t> inodesIn(const fs::path& folder)
    {
        std::map<std::string, ino_t> inodes;
        for (const auto& entry : fs::directory_iterator(folder)) {
            struct stat info {};
            EXPECT_EQ(::stat(entry.path().c_str(), &info), 0);
            inodes[entry.path().filename().string()] = info.st_ino;
        }
        return inodes;
    }
    static std::size_t filesIn(const fs::path& folder)
    {
        std::error_code error;
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder, error), fs::directory_iterator()));
    }

    fs::path root;
};

TEST_P(KilledRunTest, AKillLeavesAtMostTheFilesInProgressAndTheNextRunNone)
{
    // The photos a run's workers hold at once.
    const std::size_t inProgressMax = base::OrderedJobs::inFlightMax(GetParam());
    ASSERT_FALSE(runKilled(encryptArgs(root / "sealed"), 0, {}));
    ASSERT_EQ(filesIn(encrypted()), std::size_t{PhotoCount});
    // How long a whole decryption takes here: the random kills fall within it.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_FALSE(runKilled(decryptArgs(root / "timed"), 0, {}));
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(29);

    struct Command {
        const char* name;
        std::function<std::vector<std::string>(const fs::path&)> args;
        fs::path subFolder;
    } commands[] = {
        {"decrypt", [&](const fs::path& out) { return decryptArgs(out); },
         cipher::DecryptedFolderName},
        {"encrypt", [&](const fs::path& out) { return encryptArgs(out); },
         cipher::EncryptedFolderName},
        // Hidden names: the next run finds what the killed one wrote under the folder's salt
        // and writes only the rest, never a photo twice.
        {"seal", [&](const fs::path& out) { return sealArgs(out); }, cipher::EncryptedFolderName},
    };
    for (const Command& command : commands) {
        for (int round = 0; round < 16; ++round) {
            // Rounds 0 to 5 at set photos, the last of them after the first group would have
            // filled; the others at random moments of a run.
            const int killAt = round < 6 ? std::min(PhotoCount, 1 + 8 * round) : 0;
            const auto after =
                round < 6 ? std::chrono::microseconds{0}
                          : std::chrono::microseconds{
                                std::uniform_int_distribution<long>(1, whole.count())(random)};
            const fs::path out = root / (std::string(command.name) + std::to_string(round));
            SCOPED_TRACE(std::string(command.name) + " killed at photo " + std::to_string(killAt) +
                         " or after " + std::to_string(after.count()) + " us");
            const bool killed = runKilled(command.args(out), killAt, after);
            EXPECT_TRUE(killed || killAt == 0);  // a random kill may come after the end
            const fs::path folder = out / command.subFolder;
            EXPECT_LE(hiddenFilesIn(folder), inProgressMax);
            // Under hidden names, what a kill leaves is named by the hash too.
            std::error_code none;  // a kill may come before the folder is made
            if (command.name == std::string_view("seal"))
                for (const auto& entry : fs::directory_iterator(folder, none))
                    EXPECT_EQ(entry.path().filename().string().find("IMG_"), std::string::npos)
                        << entry.path();
            // The next run into the same folder sweeps what the kill left and finishes.
            ASSERT_FALSE(runKilled(command.args(out), 0, {}));
            EXPECT_EQ(hiddenFilesIn(folder), 0u);
            EXPECT_EQ(filesIn(folder), std::size_t{PhotoCount});
            // A run after that writes nothing: every file stays the one it was.
            const std::map<std::string, ino_t> before = inodesIn(folder);
            EXPECT_TRUE(runKilled(command.args(out), 0, {}) == false);
            EXPECT_EQ(inodesIn(folder), before);
        }
    }
    for (const auto& entry :
         fs::directory_iterator(root / "decrypt0" / cipher::DecryptedFolderName))
        EXPECT_EQ(slurp(entry.path()), slurp(root / "photos" / entry.path().filename()));
}

INSTANTIATE_TEST_SUITE_P(Cores, KilledRunTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Cores";
                         });

}  // namespace
}  // namespace umbravue::cli
