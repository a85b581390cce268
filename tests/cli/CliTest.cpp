// The companion run as a program in a temporary folder, the way scripts use it.
#include "../AddressSanitizer.h"
#include "../FileSizeLimit.h"
#include "TestFiles.h"
#include "base/SafeOutputFile.h"
#include "base/UsableCores.h"
#include "cipher/BatchEncryption.h"
#include "cipher/CodeTextFile.h"
#include "cipher/SealedKeyRing.h"
#include "cipher/SealedPhotoReader.h"
#include "cli/CliCommands.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace umbravue::cli {
namespace {

namespace fs = std::filesystem;

// What one run left behind; a status of -1 means that the process did not exit by itself.
struct Outcome {
    int status;
    std::string out, err;
};

class CliTest : public ::testing::Test {
protected:
    CliTest()
    {
        // mkdtemp replaces the X's in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "umbravue-cli-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "photos" / "sub");
        fs::create_directories(root / "place");
        cipher::saveCodeTextFile(root / "code.txt", u"секретный код\n2024");
        cipher::saveCodeTextFile(root / "other.txt", u"другой код");
        // Holds nothing but spaces and line breaks, so no counted unit is left for a key.
        spit(root / "blank.txt", "  \r\n \n");
    }
    ~CliTest() override { fs::remove_all(root); }

    // Runs the program with the arguments (quoted for the shell), stdin from /dev/null.
    Outcome run(const std::string& args, const std::string& prefix = "")
    {
        const std::string command = prefix + "'" UMBRAVUE_CLI_PATH "' " + args + " </dev/null >'" +
                                    (root / "out").string() + "' 2>'" + (root / "err").string() +
                                    "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(root / "out"), slurp(root / "err")};
    }
    // Runs the program with `signal` already waiting for it when it starts (blocked, then
    // raised before exec): it arrives the moment the program lets it through.
    Outcome runWithPendingSignal(int signal, const std::vector<std::string>& args)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const int out = ::open((root / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open((root / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = ::open("/dev/null", O_RDONLY);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            std::signal(signal, SIG_DFL);
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            ::sigprocmask(SIG_BLOCK, &set, nullptr);
            ::raise(signal);
            std::vector<char*> argv{const_cast<char*>(UMBRAVUE_CLI_PATH)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(UMBRAVUE_CLI_PATH, argv.data());
            ::_exit(127);
        }
        int raw = 0;
        ::waitpid(child, &raw, 0);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(root / "out"), slurp(root / "err")};
    }
    std::string q(const fs::path& path) const { return "'" + path.string() + "'"; }
    // Writes photos/name and encrypts it into place/ (encrypted()).
    void encryptIntoPlace(const std::string& name, const std::string& bytes)
    {
        spit(root / "photos" / name, bytes);
        ASSERT_EQ(run("encrypt --out " + q(root / "place") + " " + code() + " " +
                      q(root / "photos" / name))
                      .status,
                  0);
    }
    std::string code() const { return "--code-file " + q(root / "code.txt"); }
    fs::path encrypted() const { return root / "place" / cipher::EncryptedFolderName; }
    fs::path decrypted() const { return root / "back" / "Дешифрованное фото"; }

    fs::path root;
};

TEST_F(CliTest, EncryptsAFolderChecksAndDecryptsItByteForByte)
{
    // Chosen for their edges: numbers that sort differently as text, an extension in upper case, a
    // photo without bytes, and a file type that --all leaves out.
    const std::vector<std::pair<std::string, std::string>> photos = {
        {"IMG_2.jpg", somePhoto(1, 5000)},
        {"IMG_10.JPG", somePhoto(2, 30000)},
        {"c.png", somePhoto(3, 0)},
        {"d.svg", somePhoto(4, 100)}};
    for (const auto& [name, bytes] : photos) spit(root / "photos" / name, bytes);
    spit(root / "photos" / "sub" / "e.jpg", "x");

    // With --all the file named only points to its folder. The photos beside it are taken, while
    // the one in `sub` is not.
    Outcome r = run("encrypt --all --out " + q(root / "place") + " " + code() + " " +
                    q(root / "photos" / "c.png"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(encrypted()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"IMG_2.zelt", "IMG_10.zelt", "c.zelt"}));

    const std::string files = q(encrypted() / "IMG_2.zelt") + " " + q(encrypted() / "IMG_10.zelt") +
                              " " + q(encrypted() / "c.zelt");
    r = run("check " + code() + " " + files);
    EXPECT_EQ(r.status, 0);
    // One line of output per file.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3);
    EXPECT_EQ(r.out.find("wrong"), std::string::npos);

    // The photo in c.zelt is empty, so a wrong code is told even where there is no content to
    // decrypt. The run goes on to the next file, and its lines keep the order of the arguments.
    r = run("check --code-file " + q(root / "other.txt") + " " + q(encrypted() / "c.zelt") + " " +
            q(root / "none.zelt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, (encrypted() / "c.zelt").string() + ": wrong code\n" +
                         (root / "none.zelt").string() + ": missing\n");

    fs::create_directory(root / "back");
    r = run("decrypt --out " + q(root / "back") + " " + code() + " " + files);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(decrypted() / "IMG_2.jpg"), photos[0].second);
    EXPECT_EQ(slurp(decrypted() / "IMG_10.jpg"), photos[1].second);  // recorded in lower case
    EXPECT_EQ(slurp(decrypted() / "c.png"), photos[2].second);

    // Files already there are not replaced: each is passed over, and that alone makes the status
    // 1.
    r = run("decrypt --out " + q(root / "back") + " " + code() + " " +
            files);  // every target exists
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("exists"), std::string::npos);
    r = run("encrypt --all --out " + q(root / "place") + " " + code() + " " +
            q(root / "photos" / "c.png"));
    EXPECT_EQ(r.status, 1);  // every target exists; reported in natural name order
    auto passedOver = [&](const char* name) {
        return "umbravue-cli: passed over " + (root / "photos" / name).string() +
               ": the target exists\n";
    };
    // In natural order IMG_2 comes before IMG_10, where a plain comparison of characters would put
    // '1' before '2', and c.png comes before both because case does not matter. Comparing the
    // whole text also shows that nothing else was reported.
    EXPECT_EQ(r.err, passedOver("c.png") + passedOver("IMG_2.jpg") + passedOver("IMG_10.JPG"));
}

TEST_F(CliTest, PassesOverOtherCodeDamagedAndMissingFiles)
{
    encryptIntoPlace("a.jpg", somePhoto(5, 700));
    spit(root / "short.zelt", "short");
    fs::create_directory(root / "back");
    const Outcome r =
        run("decrypt --out " + q(root / "back") + " --code-file " + q(root / "other.txt") + " " +
            q(encrypted() / "a.zelt") + " " + q(root / "short.zelt") + " " + q(root / "none.zelt"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("wrong code"), std::string::npos);
    EXPECT_NE(r.err.find("damaged"), std::string::npos);
    EXPECT_NE(r.err.find("missing"), std::string::npos);
    // Nothing written: the sub-folder made for the run went again; the given folder stays.
    EXPECT_FALSE(fs::exists(decrypted()));
    EXPECT_TRUE(fs::is_directory(root / "back"));
}

// A run killed outright on a file system without anonymous files leaves its unfinished file
// under a hidden name; the next run into that folder removes it, and nothing else.
TEST_F(CliTest, ARunRemovesTheUnfinishedFilesAKilledRunLeft)
{
    spit(root / "photos" / "a.jpg", somePhoto(7, 900));
    // Both folders are made beforehand so that leftovers can be put there before the program's
    // first run.
    fs::create_directories(encrypted());
    fs::create_directories(decrypted());
    // The order matters: the second run decrypts the a.zelt that the first one writes.
    const struct {
        fs::path folder;
        std::string args;
    } runs[] = {
        {encrypted(),
         "encrypt --out " + q(root / "place") + " " + code() + " " + q(root / "photos" / "a.jpg")},
        {decrypted(),
         "decrypt --out " + q(root / "back") + " " + code() + " " + q(encrypted() / "a.zelt")},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args);
        // The hidden name of an unfinished file is a dot, the target's name, ".part-" and six
        // characters.
        spit(r.folder / ".b.jpg.part-x7Qk2z", "decrypted bytes of an unfinished photo");
        // Close to that pattern but without the dash and the six characters, so it must stay.
        spit(r.folder / ".notes.part", "the user's");
        const Outcome outcome = run(r.args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_FALSE(fs::exists(r.folder / ".b.jpg.part-x7Qk2z"));
        EXPECT_TRUE(fs::exists(r.folder / ".notes.part"));
    }
}

// When the disk is full nothing more can be written: both commands stop at the first photo
// there is no room for, say so once, and exit with 3; the photos written before stay.
TEST_F(CliTest, ADiskFullStopsTheRunAtTheFirstPhotoWithoutRoom)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        spit(root / "photos" / name, somePhoto(8, 3000));
    // The program itself encrypts the three photos, with no limit on writing, so that the
    // decrypting run below has its input.
    ASSERT_EQ(run("encrypt --out " + q(root / "place") + " " + code() + " " +
                  q(root / "photos" / "a.jpg") + " " + q(root / "photos" / "b.jpg") + " " +
                  q(root / "photos" / "c.jpg"))
                  .status,
              0);
    const std::string codeFile = (root / "code.txt").string();
    // Each run gets three photos with room for only one, and `written` is what its folder must
    // hold afterwards.
    const struct {
        std::vector<std::string> args;
        fs::path folder;
        std::set<std::string> written;
    } runs[] = {
        {{"encrypt", "--out", (root / "again").string(), "--code-file", codeFile,
          (root / "photos" / "a.jpg").string(), (root / "photos" / "b.jpg").string(),
          (root / "photos" / "c.jpg").string()},
         root / "again" / cipher::EncryptedFolderName,
         {"a.zelt"}},
        {{"decrypt", "--out", (root / "back").string(), "--code-file", codeFile,
          (encrypted() / "a.zelt").string(), (encrypted() / "b.zelt").string(),
          (encrypted() / "c.zelt").string()},
         decrypted(),
         {"a.jpg"}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.args.front());
        std::ostringstream out, err;
        // A value the commands do not return, so a call that never set the status would show.
        int status = -1;
        {
            // Writing fails only inside this process, so the command is called as a function and
            // not started as a program. One photo takes about 3,000 bytes and fits; the second
            // would bring the total to about 6,000 and runs out. The block ends the limit before
            // the results are looked at.
            const base::seams::FailWritesAfter full(4000);  // room for one photo of three
            status = runCli(r.args, {out, err, false, [] { return false; }});
        }
        EXPECT_EQ(status, DiskFull) << err.str();
        const std::string said = err.str();
        std::size_t told = 0;
        // Searches on from one character after each match, so no match is counted twice. Two would
        // mean that the run went on to the third photo or told the same failure again.
        for (std::size_t at = 0; (at = said.find("No space left", at)) != std::string::npos; ++at)
            ++told;
        EXPECT_EQ(told, 1u) << said;
        EXPECT_NE(said.find("the disk is full"), std::string::npos) << said;
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(r.folder))
            names.insert(entry.path().filename().string());
        // The iterator lists hidden names too, so an unfinished file left by the second photo
        // would make the sets differ.
        EXPECT_EQ(names, r.written);
    }
}

// The photos of a run are worked on by every usable core: on one core and on several, a run
// writes the same photos, reports in list order, and a stop lets only the photos before it
// be written. Photos span several chunks, runs and parts of chunks, in both formats.
TEST_F(CliTest, ARunOnAnyCoreCountWritesReportsAndStopsInListOrder)
{
    const std::size_t lengths[] = {5000, 0, 700'001, 65'536, 4'500'000, 300, 524'288, 90'000};
    std::vector<std::string> photos;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        photos.push_back(somePhoto(static_cast<int>(i) + 20, lengths[i]));
        spit(root / "photos" / ("IMG_" + std::to_string(100 + i) + ".jpg"), photos.back());
    }
    spit(root / "short.zelt", "short");
    struct Run {
        int status;
        std::string err;
        std::vector<std::string> written;  // the photos in the folder, in list order
    };
    // One command in this process, with `cores` usable, stopping at question `stopAt` (from
    // 1; 0: never).
    auto runOn = [&](int cores, const std::vector<std::string>& args, int stopAt) {
        const base::seams::UsableCoresAre usable(cores);
        std::ostringstream out, err;
        int asked = 0;
        const int status =
            runCli(args, {out, err, false, [&] { return stopAt > 0 && ++asked >= stopAt; },
                          cipher::SealedParams{1, 8}});
        return std::pair(status, err.str());
    };
    auto folderAfter = [&](const fs::path& folder, const std::string& extension) {
        std::vector<std::string> written;
        for (std::size_t i = 0; i < std::size(lengths); ++i) {
            const fs::path file = folder / ("IMG_" + std::to_string(100 + i) + extension);
            written.push_back(fs::exists(file) ? slurp(file) : "(none)");
        }
        return written;
    };
    for (const char* format : {"sealed", "zelt"}) {
        SCOPED_TRACE(format);
        std::map<int, Run> byCores;
        for (const int cores : {1, 4}) {
            SCOPED_TRACE(cores);
            const fs::path place = root / format;  // the same paths in the reports
            fs::remove_all(place);
            const auto encrypted = place / cipher::EncryptedFolderName;
            auto [status, err] = runOn(cores,
                                       {"encrypt", "--all", "--format", format, "--out",
                                        place.string(), "--code-file", (root / "code.txt").string(),
                                        (root / "photos" / "IMG_100.jpg").string()},
                                       0);
            ASSERT_EQ(status, 0) << err;
            // A large sealed photo with one byte changed in its middle is damaged as a whole
            // (the older format is not authenticated).
            const bool sealed = std::string(format) == "sealed";
            // Each photo's encrypted file: a sealed one goes by a hidden name, its own name
            // sealed inside.
            std::map<std::string, fs::path> encryptedOf;
            cipher::SealedKeyRing ring;
            ASSERT_TRUE(ring.setCode(u"секретный код\n2024"));
            for (const auto& entry : fs::directory_iterator(encrypted)) {
                std::string name = entry.path().stem().string() + ".jpg";
                if (sealed) name = cipher::SealedPhotoReader(ring, entry.path()).photoName();
                encryptedOf[name] = entry.path();
            }
            ASSERT_EQ(encryptedOf.size(), std::size(lengths));
            std::string changed = slurp(encryptedOf["IMG_104.jpg"]);
            changed[changed.size() / 2] ^= 1;
            spit(root / "changed.zelt", changed);
            // Decrypted in list order, with damaged and missing files among them.
            std::vector<std::string> decrypt = {"decrypt", "--out", (place / "back").string(),
                                                "--code-file", (root / "code.txt").string()};
            for (std::size_t i = 0; i < std::size(lengths); ++i) {
                decrypt.push_back(encryptedOf["IMG_" + std::to_string(100 + i) + ".jpg"].string());
                if (i == 2) decrypt.push_back((root / "short.zelt").string());
                if (i == 5) decrypt.push_back((root / "none.zelt").string());
                if (i == 6 && sealed) decrypt.push_back((root / "changed.zelt").string());
            }
            std::tie(status, err) = runOn(cores, decrypt, 0);
            const fs::path back = place / "back" / cipher::DecryptedFolderName;
            byCores[cores] = {status, err, folderAfter(back, ".jpg")};
            EXPECT_EQ(byCores[cores].written, photos);
            EXPECT_FALSE(fs::exists(back / "changed.jpg"));
            if (sealed) EXPECT_NE(err.find("changed.zelt): damaged"), std::string::npos) << err;
            // Stopped at the fifth question: the four files listed before it are done (the
            // fourth is the damaged one), none after.
            fs::remove_all(back);
            std::tie(status, err) = runOn(cores, decrypt, 5);
            EXPECT_EQ(status, 1) << err;
            std::vector<std::string> before = photos;
            for (std::size_t i = 3; i < before.size(); ++i) before[i] = "(none)";
            EXPECT_EQ(folderAfter(back, ".jpg"), before);
            EXPECT_NE(err.find("stopped"), std::string::npos) << err;
        }
        EXPECT_EQ(byCores[4].status, byCores[1].status);
        EXPECT_EQ(byCores[4].err, byCores[1].err);
        const std::string& told = byCores[4].err;
        const auto damaged = told.find("short.zelt: damaged");
        const auto missing = told.find("none.zelt: missing");
        EXPECT_NE(damaged, std::string::npos) << told;
        EXPECT_LT(damaged, missing) << told;
        EXPECT_LT(missing, told.find("changed.zelt", missing)) << told;
    }
}

// A run that cannot write its first file (a file too large for the system's limit, the
// kernel's EFBIG, as on a full disk) leaves none of the folders it made; the given folder
// stays when it was there before.
TEST_F(CliTest, ARunThatWritesNothingLeavesNoFolderItMade)
{
    encryptIntoPlace("a.jpg", somePhoto(8, 3000));
    const std::string codeFile = (root / "code.txt").string();
    const struct {
        const char* command;
        fs::path source;
        fs::path madeFolder;  // the output sub-folder inside the given folder
    } runs[] = {
        {"encrypt", root / "photos" / "a.jpg", cipher::EncryptedFolderName},
        {"decrypt", encrypted() / "a.zelt", cipher::DecryptedFolderName},
    };
    for (const auto& r : runs) {
        for (const bool givenExists : {false, true}) {
            SCOPED_TRACE(std::string(r.command) + (givenExists ? " into a folder there" : ""));
            const fs::path given = root / "new" / "out";
            if (givenExists) fs::create_directories(given);
            std::ostringstream out, err;
            int status = -1;
            {
                const umbravue::testing::TinyFileSizeLimit full;
                status = runCli({r.command, "--out", given.string(), "--code-file", codeFile,
                                 r.source.string()},
                                {out, err, false, [] { return false; }});
            }
            EXPECT_NE(status, 0);
            EXPECT_NE(err.str().find("File too large"), std::string::npos) << err.str();
            EXPECT_FALSE(fs::exists(given / r.madeFolder));
            EXPECT_EQ(fs::exists(given), givenExists);
            EXPECT_EQ(fs::exists(root / "new"), givenExists);
            fs::remove_all(root / "new");
        }
    }
}

// Closing the terminal (SIGHUP) or a polite kill (SIGTERM) stops a run as Ctrl+C does: after
// the file in progress, with status 1, instead of ending the program wherever it stands.
TEST_F(CliTest, TerminalHangUpAndTerminationStopLikeCtrlC)
{
    spit(root / "photos" / "a.jpg", somePhoto(6, 3000));
    ASSERT_EQ(run("encrypt --out " + q(root / "place") + " " + code() + " " +
                  q(root / "photos" / "a.jpg"))
                  .status,
              0);
    fs::create_directory(root / "back");
    // Three signals with the same outcome expected; the target must still be absent after each
    // round, so the rounds do not disturb one another.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const Outcome r = runWithPendingSignal(
            signal, {"decrypt", "--out", (root / "back").string(), "--code-file",
                     (root / "code.txt").string(), (encrypted() / "a.zelt").string()});
        // A program killed by the signal would give -1, so 1 shows that the signal was handled and
        // the run ended by itself.
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("stopped"), std::string::npos) << r.err;
        // The signal is waiting from the very start, so the run stops before its only photo is
        // written.
        EXPECT_FALSE(fs::exists(decrypted() / "a.jpg"));
    }
}

// Seen from outside while the program waits for the code on its terminal: even a user who
// allows core dumps gets none of this program.
TEST_F(CliTest, NoCoreDumpIsPossibleWhileTheProgramRuns)
{
    // O_NOCTTY keeps the test process from taking the new terminal as its own; it is meant for the
    // child.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    // ptsname may return a shared buffer, so the name is copied, and this happens before the fork
    // so that the child only has to use it.
    const std::string side = ::ptsname(terminal);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        // Works only after setsid: a session leader without a terminal gets the first one it
        // opens. The program can then ask for the code there as it would ask a user.
        const int tty = ::open(side.c_str(), O_RDWR);  // becomes the controlling terminal
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        // Asks for unlimited core dumps first, so that the zeros found later come from the program
        // and not from the settings the test was started with.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        // No code file is given, so the program has to ask, and it waits at the prompt while its
        // limits are read. The file does not need to exist for that.
        const std::string file = (root / "none.zelt").string();
        ::execl(UMBRAVUE_CLI_PATH, UMBRAVUE_CLI_PATH, "check", file.c_str(), nullptr);
        ::_exit(127);
    }
    std::string shown;
    pollfd wait{terminal, POLLIN, 0};
    // The prompt may arrive in pieces, so the output is collected until it contains the whole
    // prompt. Ten seconds without any output end the wait, and the assertion below then prints
    // what did arrive.
    while (shown.find("Code: ") == std::string::npos && ::poll(&wait, 1, 10'000) == 1) {
        char buffer[256];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        // Reading fails once the child has closed its side, for example because it ended early.
        if (got <= 0) break;
        shown.append(buffer, static_cast<std::size_t>(got));
    }
    // Read while the child is still waiting: its entry in /proc is of no use once it has been
    // killed and waited for.
    std::ifstream limits("/proc/" + std::to_string(child) + "/limits");
    std::string line, coreLimit;
    while (std::getline(limits, line))
        if (line.rfind("Max core file size", 0) == 0) coreLimit = line;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(terminal);
    // Checked only after the child is gone and the terminal closed, since a failed ASSERT leaves
    // the function at once and would leave both behind.
    ASSERT_NE(shown.find("Code: "), std::string::npos) << shown;
    // Skips the label, which contains spaces itself, and then takes the soft and the hard limit.
    // With the hard limit at 0 as well, the program could not raise the soft one again without
    // privileges.
    std::istringstream fields(coreLimit.substr(std::string("Max core file size").size()));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, "0") << coreLimit;
    EXPECT_EQ(hard, "0") << coreLimit;
}

TEST_F(CliTest, UsageAndInputErrorsExitWithTwoAndOneLine)
{
    spit(root / "photos" / "a.jpg", "photo");
    const std::string photo = q(root / "photos" / "a.jpg");
    const std::string out = "--out " + q(root / "place");
    struct Case {
        const char* why;
        std::string args;
        // Put before the program; "setsid -w " starts it in a session without a terminal and waits
        // for it, so its status is passed on.
        std::string prefix;
    } cases[] = {
        {"no command", "", ""},
        {"unknown command", "scramble", ""},
        {"no --out", "encrypt " + code() + " " + photo, ""},
        {"no files", "decrypt " + out + " " + code(), ""},
        {"unknown option", "check --fast " + code() + " " + photo, ""},
        {"--out without value", "encrypt " + code() + " " + photo + " --out", ""},
        {"missing code file", "check --code-file " + q(root / "none.txt") + " " + photo, ""},
        {"blank code", "check --code-file " + q(root / "blank.txt") + " " + photo, ""},
        {"no terminal to ask on", "check " + photo, "setsid -w "},
        {"output place is a file", "encrypt --out " + photo + " " + code() + " " + photo, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Outcome r = run(c.args, c.prefix);
        EXPECT_EQ(r.status, 2);
        // A script can rely on status 2 and a single line on stderr for each of these errors.
        if (!c.args.empty()) {  // a bare call shows the general help instead
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    // None of the calls got as far as making the output folder, not even those with a valid --out.
    EXPECT_FALSE(fs::exists(encrypted()));
}

// Option names count only whole: a code typed where it never belongs ("--code SECRET") is
// refused with the usage error, and neither the word after a wrong option nor the path of a
// code file that cannot be read reaches the terminal.
TEST_F(CliTest, AWrongOptionIsRefusedWithoutShowingTheWordAfterIt)
{
    spit(root / "photos" / "a.jpg", "photo");
    const std::string photo = q(root / "photos" / "a.jpg");
    const std::string out = " --out " + q(root / "place") + " ";
    struct Case {
        std::string args;
        std::string named;  // what the one error line names
    } cases[] = {
        {"decrypt --code SECRET" + out + photo, "unknown option --code"},
        {"decrypt --code=SECRET" + out + photo, "unknown option --code"},
        {"decrypt --code-f SECRET" + out + photo, "unknown option --code-f"},
        {"encrypt --ou SECRET " + code() + " " + photo, "unknown option --ou"},
        {"check --out SECRET " + code() + " " + photo, "unknown option --out"},
        {"check --sealed SECRET " + code() + " " + photo, "unknown option --sealed"},
        {"encrypt --all=SECRET" + out + code() + " " + photo, "--all takes no value"},
        {"decrypt -cSECRET" + out + code() + " " + photo, "unknown option -c"},
        {"decrypt --code-file SECRET" + out + photo, "cannot read the code file: "},
        {"check --code-file=SECRET " + photo, "cannot read the code file: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Outcome r = run(c.args, "cd " + q(root) + " && ");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("SECRET"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_FALSE(fs::exists(root / "SECRET"));
    EXPECT_FALSE(fs::exists(root / "place" / "Дешифрованное фото"));
}

// An output folder that does not exist yet is made with its parents; options take the usual
// forms (--out=DIR), and after "--" a name that starts with a dash is a file.
TEST_F(CliTest, MakesTheOutputFolderAndTakesOptionsTheUsualWays)
{
    spit(root / "photos" / "-a.jpg", somePhoto(7, 20000));
    // Neither `new` nor `deeper` exists yet.
    const fs::path deep = root / "new" / "deeper";
    // The program starts in `root`, so the photo is given relative to it, while the code file and
    // the output folder are absolute.
    Outcome r =
        run("encrypt " + code() + " --out=" + q(deep) + " -- " + q(fs::path("photos") / "-a.jpg"),
            "cd " + q(root) + " && ");
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path encryptedPhoto = deep / cipher::EncryptedFolderName / "-a.zelt";
    ASSERT_TRUE(fs::is_regular_file(encryptedPhoto));

    const fs::path back = root / "back" / "again";
    // Here the file comes before the options, and --out takes its value as a separate argument.
    r = run("decrypt " + q(encryptedPhoto) + " --out " + q(back) + " " + code());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(back / "Дешифрованное фото" / "-a.jpg"), somePhoto(7, 20000));

    // A bare name with --all means every photo of the current folder.
    spit(root / "photos" / "b.png", somePhoto(8, 300));
    // A bare name has no folder part, so --all has to take the current folder, which the prefix
    // has set. The photo that starts with a dash is picked up from there without being named.
    r = run("encrypt --all " + code() + " --out " + q(root / "whole") + " b.png",
            "cd " + q(root / "photos") + " && ");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(root / "whole" / cipher::EncryptedFolderName / "-a.zelt"));
    EXPECT_TRUE(fs::is_regular_file(root / "whole" / cipher::EncryptedFolderName / "b.zelt"));
}

// A photo larger than the memory the program may use decrypts: the photo streams through one
// block. (The sanitizers reserve far more address space than any limit of this size.)
TEST_F(CliTest, APhotoLargerThanItsMemoryLimitDecrypts)
{
#if defined(UMBRAVUE_ADDRESS_SANITIZER)
    GTEST_SKIP() << "address space limits do not apply under AddressSanitizer";
#endif
    // 200 MiB, a third more than the 150 MiB allowed, so neither command can hold the whole photo
    // at once.
    constexpr std::uintmax_t Size = 200u << 20;
    const fs::path photo = root / "photos" / "large.bmp";
    // The stream is a temporary and closes at the end of this statement, so the two bytes are in
    // the file before it is resized.
    std::ofstream(photo) << "BM";
    fs::resize_file(photo, Size);  // sparse: costs no disk until it is encrypted
    const std::string limit = "ulimit -v 153600 && ";  // 150 MiB of address space
    // `ulimit -v` counts in KiB, and the program inherits the limit from the shell that runs the
    // line.
    Outcome r = run("encrypt --out " + q(root / "place") + " " + code() + " " + q(photo), limit);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::remove(photo);
    r = run("decrypt --out " + q(root / "back") + " " + code() + " " +
                q(encrypted() / "large.zelt"),
            limit);
    EXPECT_EQ(r.status, 0) << r.err;
    // Compares the size only; other tests compare the bytes of smaller photos.
    EXPECT_EQ(fs::file_size(decrypted() / "large.bmp"), Size);
}

TEST_F(CliTest, SealedFilesOfTheProgramCarryTheDefaultCostOfTheKeyDerivation)
{
    spit(root / "photos" / "a.jpg", somePhoto(9, 1000));
    Outcome r = run("encrypt --format sealed --out " + q(root / "place") + " " + code() + " " +
                    q(root / "photos" / "a.jpg"));
    EXPECT_EQ(r.status, 0) << r.err;
    // The one file, under its hidden name.
    const fs::path file = fs::directory_iterator(encrypted())->path();
    EXPECT_EQ(file.filename().string().size(), 37u);
    const std::string bytes = slurp(file);
    ASSERT_GE(bytes.size(), 17u);
    auto littleEndian = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 4; i-- > 0;) value = value << 8 | std::uint8_t(bytes[at + i]);
        return value;
    };
    EXPECT_EQ(littleEndian(9), 3u);           // passes
    EXPECT_EQ(littleEndian(13), 128u << 10);  // memory in KiB
    r = run("check " + code() + " " + q(file));
    EXPECT_EQ(r.out, file.string() + ": ok\n");
}

TEST_F(CliTest, EveryCommandHasHelp)
{
    // Help is a success and not a usage error: status 0, with the text on stdout.
    for (const char* command : {"encrypt", "decrypt", "check", "upgrade"}) {
        const Outcome r = run(std::string(command) + " --help");
        EXPECT_EQ(r.status, 0);
        // rfind from position 0 can match only at the very start, so the usage line must come
        // first and name the command asked about.
        EXPECT_EQ(r.out.rfind(std::string("usage: umbravue-cli ") + command, 0), 0u) << r.out;
    }
    EXPECT_EQ(run("--help").status, 0);
}

// The version reads as the window program's does: its name and the version, status 0.
TEST_F(CliTest, VersionPrintsTheProgramsVersion)
{
    const Outcome r = run("--version");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "umbravue-cli " UMBRAVUE_VERSION "\n");
}

}  // namespace
}  // namespace umbravue::cli
