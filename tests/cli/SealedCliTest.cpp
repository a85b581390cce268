// The companion with the sealed format: run in this process, so that the key derivation can be
// made cheap and its runs counted.
#include "TestFiles.h"
#include "VideoSamples.h"
#include "cipher/CodeTextFile.h"
#include "cipher/OlderFormatForgery.h"
#include "cipher/PhotoFolders.h"
#include "cipher/SealedKeys.h"
#include "cli/CliCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace umbravue::cli {
namespace {

namespace fs = std::filesystem;

// The first bytes of every sealed file, written out here rather than taken from the module.
const std::string SealedMagic = "\x89UVSEAL\x1A";

struct Outcome {
    int status;
    std::string out, err;
};

struct Photo {
    std::string name;
    std::string bytes;
};

class SealedCliTest : public ::testing::Test {
protected:
    SealedCliTest()
    {
        std::string pattern = (fs::temp_directory_path() / "umbravue-sealed-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        cipher::saveCodeTextFile(root_ / "code.txt", u"секретный код\n2024");
        cipher::saveCodeTextFile(root_ / "other.txt", u"другой код");
    }
    ~SealedCliTest() override { fs::remove_all(root_); }

    Outcome cli(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        CliEnvironment env{out, err, false, {}};
        env.sealedParams = {1, 8};  // the least the format accepts: fast tests
        env.deriveKey = [this](std::span<const std::uint8_t> code, const cipher::SealedSalt& salt,
                               cipher::SealedParams params,
                               std::span<std::uint8_t, cipher::SealedKeyLength> master) {
            ++derivations_;
            cipher::deriveMasterKey(code, salt, params, master);
        };
        const int status = runCli(args, env);
        return {status, out.str(), err.str()};
    }
    std::string code(const char* file = "code.txt") const
    {
        return "--code-file=" + (root_ / file).string();
    }

    // Encrypts the photos in one run of its own; the encrypted files in the photos' order.
    std::vector<fs::path> encryptRun(const std::string& run, const std::string& format,
                                     const std::vector<Photo>& photos,
                                     const char* codeFile = "code.txt")
    {
        fs::create_directories(root_ / "photos" / run);
        std::vector<std::string> args{"encrypt", "--format=" + format, "--out",
                                      (root_ / "runs" / run).string(), code(codeFile)};
        std::vector<fs::path> encrypted;
        for (const Photo& photo : photos) {
            spit(root_ / "photos" / run / photo.name, photo.bytes);
            args.push_back((root_ / "photos" / run / photo.name).string());
            encrypted.push_back(root_ / "runs" / run / cipher::EncryptedFolderName /
                                fs::path(photo.name).replace_extension(".zelt"));
        }
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return encrypted;
    }
    Outcome decrypt(const std::vector<fs::path>& files, const fs::path& out)
    {
        std::vector<std::string> args{"decrypt", "--out", out.string(), code()};
        for (const fs::path& file : files) args.push_back(file.string());
        return cli(args);
    }
    static bool isSealed(const fs::path& file) { return slurp(file).rfind(SealedMagic, 0) == 0; }
    static void flipByte(const fs::path& file, std::int64_t offset)
    {
        std::string bytes = slurp(file);
        const auto at = static_cast<std::size_t>(
            offset >= 0 ? offset : static_cast<std::int64_t>(bytes.size()) + offset);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        spit(file, bytes);
    }
    static std::set<std::string> namesIn(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root_;
    int derivations_ = 0;
};

TEST_F(SealedCliTest, EncryptsInEitherFormatAndDecryptsByteForByte)
{
    const std::vector<Photo> photos = {{"empty.png", ""},
                                       {"IMG_1.JPEG", somePhoto(1, 100)},
                                       {"chunk.tif", somePhoto(2, 65536)},
                                       {"over.bmp", somePhoto(3, 65537)},
                                       {"big.jpg", somePhoto(4, 200000)},
                                       {"bare", somePhoto(5, 10)}};
    const std::vector<std::string> restored = {"empty.png", "IMG_1.jpeg", "chunk.tif",
                                               "over.bmp",  "big.jpg",    "bare"};
    struct Case {
        std::string format;
        bool sealed;
    };
    for (const Case& c : {Case{"zelt", false}, Case{"sealed", true}}) {
        SCOPED_TRACE(c.format);
        derivations_ = 0;
        const std::vector<fs::path> files = encryptRun(c.format, c.format, photos);
        EXPECT_EQ(derivations_, c.sealed ? 1 : 0);  // one salt for the whole run
        for (const fs::path& file : files) EXPECT_EQ(isSealed(file), c.sealed) << file;

        derivations_ = 0;
        const fs::path out = root_ / "back" / c.format;
        const Outcome r = decrypt(files, out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(derivations_, c.sealed ? 1 : 0);
        for (std::size_t i = 0; i < photos.size(); ++i)
            EXPECT_EQ(slurp(out / cipher::DecryptedFolderName / restored[i]), photos[i].bytes)
                << restored[i];
    }
    // Without --format the older format is written, which every version reads.
    const Outcome r = cli({"encrypt", "--out", (root_ / "plain").string(), code(),
                           (root_ / "photos" / "zelt" / "bare").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(isSealed(root_ / "plain" / cipher::EncryptedFolderName / "bare.zelt"));
    EXPECT_EQ(cli({"encrypt", "--format=seald", "--out", (root_ / "x").string(), code(),
                   (root_ / "photos" / "zelt" / "bare").string()})
                  .status,
              2);
}

TEST_F(SealedCliTest, APhoneFolderOfPhotosAndVideosGoesWholeThroughBothFormatsAndBack)
{
    const fs::path phone = root_ / "phone";
    fs::create_directories(phone);
    std::map<std::string, std::string> taken;  // name -> bytes of every file --all must take
    for (const auto& kind : umbravue::testing::VideoSampleKinds) {
        UMBRAVUE_MAKE_VIDEO(kind.sample, phone / kind.name);
        taken[kind.name] = slurp(phone / kind.name);
    }
    taken["IMG_0001.jpg"] = somePhoto(1, 5000);
    spit(phone / "IMG_0001.jpg", taken["IMG_0001.jpg"]);
    spit(phone / "noise.mp4", somePhoto(2, 70000));  // named as a video, holds none
    spit(phone / "notes.txt", "x");

    std::set<std::string> encryptedNames;
    for (const auto& [name, bytes] : taken)
        encryptedNames.insert(fs::path(name).replace_extension(".zelt").string());
    for (const std::string format : {"zelt", "sealed"}) {
        SCOPED_TRACE(format);
        const fs::path run = root_ / "runs" / format;
        Outcome r = cli({"encrypt", "--all", "--format=" + format, "--out", run.string(), code(),
                         (phone / "IMG_0001.jpg").string()});
        EXPECT_EQ(r.status, 0) << r.err;
        const fs::path folder = run / cipher::EncryptedFolderName;
        EXPECT_EQ(namesIn(folder), encryptedNames);
        std::vector<fs::path> files;
        for (const std::string& name : encryptedNames) files.push_back(folder / name);

        std::vector<std::string> check{"check", code()};
        for (const fs::path& file : files) check.push_back(file.string());
        r = cli(check);
        EXPECT_EQ(r.status, 0) << r.out << r.err;

        // Upgraded in place, the older files read back the same.
        if (format == "zelt") {
            std::vector<std::string> upgrade{"upgrade", code()};
            for (const fs::path& file : files) upgrade.push_back(file.string());
            r = cli(upgrade);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            for (const fs::path& file : files) EXPECT_TRUE(isSealed(file)) << file;
        }
        const fs::path back = root_ / "back" / format;
        r = decrypt(files, back);
        EXPECT_EQ(r.status, 0) << r.err;
        // Each under its recorded extension, byte for byte.
        EXPECT_EQ(namesIn(back / cipher::DecryptedFolderName).size(), taken.size());
        for (const auto& [name, bytes] : taken)
            EXPECT_TRUE(slurp(back / cipher::DecryptedFolderName / name) == bytes) << name;
    }
}

TEST_F(SealedCliTest, CheckTellsEveryFileOfAMixedFolderWithOneDerivationPerSalt)
{
    const std::vector<Photo> three = {{"a.jpg", somePhoto(1, 3000)},
                                      {"b.png", somePhoto(2, 200000)},
                                      {"c.jpg", somePhoto(3, 200000)},
                                      {"d.jpg", somePhoto(4, 200000)}};
    const fs::path old = encryptRun("old", "zelt", {{"o.jpg", somePhoto(5, 500)}}).front();
    const std::vector<fs::path> first = encryptRun("first", "sealed", three);
    const fs::path second =
        encryptRun("second", "sealed", {{"s.gif", somePhoto(6, 70000)}}).front();
    const fs::path other =
        encryptRun("other", "sealed", {{"x.jpg", somePhoto(7, 100)}}, "other.txt").front();
    // Damage where the header is judged, where only reading the whole photo finds it, and
    // in the last chunk.
    flipByte(first[1], 20);
    flipByte(first[2], 200);
    flipByte(first[3], -3);

    derivations_ = 0;
    const std::vector<fs::path> files = {old,      first[0], first[1], first[2],
                                         first[3], second,   other,    root_ / "none.zelt"};
    std::vector<std::string> args{"check", code()};
    for (const fs::path& file : files) args.push_back(file.string());
    Outcome r = cli(args);
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> words = {"ok (older format, not authenticated)",
                                            "ok",
                                            "damaged",
                                            "damaged",
                                            "damaged",
                                            "ok",
                                            "wrong code",
                                            "missing"};
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i)
        expected += files[i].string() + ": " + words[i] + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(derivations_, 3);  // the first run's salt, the second's and the other code's

    r = cli({"check", code(), old.string(), first[0].string(), second.string()});
    EXPECT_EQ(r.status, 0) << r.out;
}

// Separate runs into one folder, as a user adding photos week by week makes them: each run
// writes under the salt the code's files there already use, so reading the folder costs one
// derivation. Another code's files there do not lend it theirs.
TEST_F(SealedCliTest, RunsIntoOneFolderKeepOneSaltPerCode)
{
    auto saltOf = [](const fs::path& file) { return slurp(file).substr(17, 16); };
    std::vector<fs::path> ours;
    const fs::path theirs =
        encryptRun("week", "sealed", {{"x.jpg", somePhoto(9, 100)}}, "other.txt").front();
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        derivations_ = 0;
        const std::string name = "p" + std::to_string(run);
        const auto written = encryptRun(
            "week", "sealed",
            {{name + "a.jpg", somePhoto(run, 70000)}, {name + "b.png", somePhoto(run + 10, 100)}});
        ours.insert(ours.end(), written.begin(), written.end());
        // The first run meets only the other code's file: it tries that salt, then takes its
        // own. Every later one derives the salt it finds, and nothing else.
        EXPECT_EQ(derivations_, run == 0 ? 2 : 1);
        EXPECT_NE(saltOf(ours.back()), saltOf(theirs));
        EXPECT_EQ(saltOf(ours.back()), saltOf(ours.front()));
    }
    derivations_ = 0;
    const Outcome r = decrypt(ours, root_ / "back");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(derivations_, 1);
    // The other code tries the folder's most common salt, ours, and no second one: its run
    // writes under a salt of its own.
    derivations_ = 0;
    const fs::path again =
        encryptRun("week", "sealed", {{"y.jpg", somePhoto(8, 100)}}, "other.txt").front();
    EXPECT_EQ(derivations_, 2);
    EXPECT_NE(saltOf(again), saltOf(ours.front()));
}

TEST_F(SealedCliTest, DecryptWritesNothingOfASealedPhotoThatFailsItsCheck)
{
    const std::string photo = somePhoto(1, 200000);  // four chunks
    for (const std::int64_t offset : {std::int64_t{90}, std::int64_t{120}, std::int64_t{-1}}) {
        SCOPED_TRACE(offset);
        const std::string run = "r" + std::to_string(offset + 10);
        const fs::path file = encryptRun(run, "sealed", {{"p.jpg", photo}}).front();
        flipByte(file, offset);
        const fs::path out = root_ / "back" / run;
        const Outcome r = decrypt({file}, out);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out));  // nothing written: no folder made for it stays
    }
}

TEST_F(SealedCliTest, UpgradeSealsOldFilesAndLeavesTheOthersAsTheyAre)
{
    const std::vector<Photo> photos = {{"a.jpg", somePhoto(1, 200000)}, {"b.png", ""}};
    const std::vector<fs::path> old = encryptRun("old", "zelt", photos);
    const fs::path folder = old[0].parent_path();
    // s.zelt and u.zelt share the salt of one run of this code: the folder's salt for it.
    const std::vector<fs::path> sealed =
        encryptRun("s", "sealed", {{"s.jpg", somePhoto(2, 900)}, {"u.jpg", somePhoto(5, 200000)}});
    fs::copy_file(sealed[0], folder / "s.zelt");
    fs::copy_file(encryptRun("w", "zelt", {{"w.jpg", somePhoto(3, 900)}}, "other.txt").front(),
                  folder / "w.zelt");
    spit(folder / "d.zelt", "short");
    // Sealed files of another code, and damaged where only reading them whole finds it.
    fs::copy_file(encryptRun("t", "sealed", {{"t.jpg", somePhoto(4, 900)}}, "other.txt").front(),
                  folder / "t.zelt");
    fs::copy_file(sealed[1], folder / "u.zelt");
    flipByte(folder / "u.zelt", 200);
    fs::permissions(old[0], fs::perms(0640));
    fs::permissions(old[1], fs::perms(0604));
    std::map<std::string, std::string> untouched;
    for (const char* name : {"s.zelt", "t.zelt", "u.zelt", "w.zelt", "d.zelt"})
        untouched[name] = slurp(folder / name);

    Outcome r = cli({"upgrade", "--all", folder.string(), code()});
    EXPECT_EQ(r.status, 1) << r.err;
    std::string expected;
    for (const auto& [name, word] :
         std::vector<std::pair<std::string, std::string>>{{"a", "upgraded"},
                                                          {"b", "upgraded"},
                                                          {"d", "damaged"},
                                                          {"s", "already sealed"},
                                                          {"t", "wrong code"},
                                                          {"u", "damaged"},
                                                          {"w", "wrong code"}})
        expected += (folder / (name + ".zelt")).string() + ": " + word + "\n";
    EXPECT_EQ(r.out, expected);

    EXPECT_TRUE(isSealed(old[0]));
    EXPECT_TRUE(isSealed(old[1]));
    // Sealed in the folder's salt, that of s.zelt, not one of the run's own.
    EXPECT_EQ(slurp(old[0]).substr(17, 16), untouched["s.zelt"].substr(17, 16));
    EXPECT_EQ(slurp(old[1]).substr(17, 16), untouched["s.zelt"].substr(17, 16));
    EXPECT_EQ(fs::status(old[0]).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(old[1]).permissions(), fs::perms(0604));
    for (const auto& [name, bytes] : untouched) EXPECT_EQ(slurp(folder / name), bytes) << name;
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"a.zelt", "b.zelt", "d.zelt", "s.zelt",
                                                      "t.zelt", "u.zelt", "w.zelt"}));
    r = decrypt(old, root_ / "back");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(root_ / "back" / cipher::DecryptedFolderName / "a.jpg"), photos[0].bytes);
    EXPECT_EQ(slurp(root_ / "back" / cipher::DecryptedFolderName / "b.png"), photos[1].bytes);

    r = cli({"upgrade", code(), old[0].string(), old[1].string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              old[0].string() + ": already sealed\n" + old[1].string() + ": already sealed\n");
}

TEST_F(SealedCliTest, AnUpgradeKilledAtAnyMomentLeavesEveryFileOldOrSealedAndWhole)
{
    std::vector<Photo> photos;
    for (int i = 0; i < 6; ++i)
        photos.push_back({"p" + std::to_string(i) + ".jpg", somePhoto(i, 700000)});
    const std::vector<fs::path> old = encryptRun("old", "zelt", photos);
    std::set<std::string> names;
    for (const fs::path& file : old) names.insert(file.filename().string());

    auto freshCopy = [&](int round) {
        const fs::path folder = root_ / ("round" + std::to_string(round));
        fs::create_directories(folder);
        for (const fs::path& file : old) fs::copy_file(file, folder / file.filename());
        return folder;
    };
    // Every file decrypts to its photo, whichever format it is in.
    auto expectWhole = [&](const fs::path& folder, const std::string& tag) {
        std::vector<fs::path> files;
        for (const std::string& name : names) files.push_back(folder / name);
        const fs::path out = root_ / ("back-" + tag);
        const Outcome r = decrypt(files, out);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const Photo& photo : photos)
            EXPECT_EQ(slurp(out / cipher::DecryptedFolderName / photo.name), photo.bytes)
                << photo.name;
    };
    auto runUpgrade = [&](const fs::path& folder) {
        return cli({"upgrade", "--all", folder.string(), code()});
    };

    // A run that is not killed tells how long a whole run takes.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runUpgrade(freshCopy(0)).status, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();

    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> moment(0, whole);
    int sealedSeen = 0, oldSeen = 0;
    for (int round = 1; round <= 8; ++round) {
        SCOPED_TRACE(round);
        const fs::path folder = freshCopy(round);
        const pid_t child = ::fork();
        if (child == 0) {
            runUpgrade(folder);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        for (const std::string& name : names) (isSealed(folder / name) ? sealedSeen : oldSeen)++;
        expectWhole(folder, std::to_string(round) + "-killed");
        // The next run finishes the work and removes what the killed one left behind.
        EXPECT_EQ(runUpgrade(folder).status, 0);
        EXPECT_EQ(namesIn(folder), names);
        for (const std::string& name : names) EXPECT_TRUE(isSealed(folder / name)) << name;
        expectWhole(folder, std::to_string(round) + "-finished");
    }
    std::cout << "after the kills: " << sealedSeen << " files sealed, " << oldSeen << " old\n";
}

}  // namespace
}  // namespace umbravue::cli

namespace umbravue::cli {
namespace {

// From one known photo and its older file under the code, a file is forged without the code
// and put in place of a sealed one: `check` and `decrypt` tell it is not authenticated, and
// with --sealed-only they refuse it and every other older file, and still take sealed ones.
TEST_F(SealedCliTest, AnOlderForgeryIsMarkedAndRefusedUnderSealedOnly)
{
    const std::string known = somePhoto(1, 5000);
    const std::string wanted = somePhoto(2, 5000);
    const fs::path knownFile = encryptRun("old", "zelt", {{"known.jpg", known}}).front();
    const fs::path sealed = encryptRun("new", "sealed", {{"s.jpg", somePhoto(3, 700)}}).front();
    const fs::path forged = sealed.parent_path() / "forged.zelt";
    spit(forged, forgery_test::forgeOlderFormat(known, slurp(knownFile), wanted));

    Outcome r = cli({"check", code(), forged.string(), sealed.string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, forged.string() + ": ok (older format, not authenticated)\n" +
                         sealed.string() + ": ok\n");
    r = decrypt({forged}, root_ / "back" / "both");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(root_ / "back" / "both" / cipher::DecryptedFolderName / "forged.jpg"), wanted);
    EXPECT_EQ(r.err,
              "umbravue-cli: note: " + forged.string() + ": older format, not authenticated\n");

    const fs::path missing = root_ / "none.zelt";
    r = cli({"check", "--sealed-only", code(), forged.string(), knownFile.string(), sealed.string(),
             missing.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, forged.string() + ": not authenticated\n" + knownFile.string() +
                         ": not authenticated\n" + sealed.string() + ": ok\n" + missing.string() +
                         ": missing\n");

    const fs::path out = root_ / "back" / "sealed only";
    r = cli({"decrypt", "--sealed-only", "--out", out.string(), code(), forged.string(),
             sealed.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("passed over " + forged.string() + ": not authenticated"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(namesIn(out / cipher::DecryptedFolderName), std::set<std::string>{"s.jpg"});

    // The mode is for reading: the commands that write encrypted files do not take it.
    r = cli({"upgrade", "--sealed-only", code(), knownFile.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("unknown option --sealed-only"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace umbravue::cli
