// The companion with the sealed format: run in this process, so that the key derivation can be
// made cheap and its runs counted.
#include "TestFiles.h"
#include "VideoSamples.h"
#include "base/SafeOutputFile.h"
#include "cipher/CodeTextFile.h"
#include "cipher/OlderFormatForgery.h"
#include "cipher/PhotoFolders.h"
#include "cipher/SealedKeys.h"
#include "cipher/SealedPhotoFile.h"
#include "cipher/SealedPhotoName.h"
#include "cipher/SealedPhotoReader.h"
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

// What one in-process run left behind: the value runCli returned and the two streams as text, so
// that a test can compare whole output lines without starting a program.
struct Outcome {
    int status;
    std::string out, err;
};

// The name matters beyond the file itself: encryptRun derives the encrypted file's path from it by
// swapping the extension. Two photos of one run must therefore differ in more than their
// extension, or both would map to the same .zelt path.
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
        ring_.setCode(u"секретный код\n2024");
        otherRing_.setCode(u"другой код");
    }
    ~SealedCliTest() override { fs::remove_all(root_); }

    // Each call builds fresh streams and a fresh environment, so output never carries over between
    // runs. Only the derivation count outlives the call.
    Outcome cli(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        CliEnvironment env{out, err, false, {}};
        env.sealedParams = {1, 8};  // the least the format accepts: fast tests
        // Counts, then hands over to the real derivation with the parameters it was given. The
        // files are thus truly sealed and a later run can open them; a stub returning a fixed key
        // could not tell a right code from a wrong one.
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
        const fs::path folder = root_ / "runs" / run / cipher::EncryptedFolderName;
        for (const Photo& photo : photos) {
            spit(root_ / "photos" / run / photo.name, photo.bytes);
            args.push_back((root_ / "photos" / run / photo.name).string());
            encrypted.push_back(folder / fs::path(photo.name).replace_extension(".zelt"));
        }
        const Outcome r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        if (format == "sealed")
            for (std::size_t i = 0; i < photos.size(); ++i)
                encrypted[i] = folder / hiddenName(folder, photos[i].name, codeFile);
        return encrypted;
    }
    // The name on disk of a sealed photo of the folder, found with a ring of the test's own
    // (whose derivations are not counted): the file whose name record holds `photoName`.
    std::string hiddenName(const fs::path& folder, const std::string& photoName,
                           const std::string& codeFile)
    {
        cipher::SealedKeyRing& ring = codeFile == "other.txt" ? otherRing_ : ring_;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!isSealed(entry.path())) continue;
            const cipher::SealedPhotoReader reader(ring, entry.path());
            if (reader.result() == cipher::ReadResult::Ok && reader.photoName() == photoName)
                return entry.path().filename().string();
        }
        ADD_FAILURE() << "no sealed file of " << photoName << " in " << folder;
        return photoName;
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
    cipher::SealedKeyRing ring_, otherRing_;  // the test's own, under the two codes
};

TEST_F(SealedCliTest, EncryptsInEitherFormatAndDecryptsByteForByte)
{
    const std::vector<Photo> photos = {{"empty.png", ""},
                                       {"IMG_1.JPEG", somePhoto(1, 100)},
                                       {"chunk.tif", somePhoto(2, 65536)},
                                       {"over.bmp", somePhoto(3, 65537)},
                                       {"big.jpg", somePhoto(4, 200000)},
                                       {"bare", somePhoto(5, 10)}};
    // The older format gives the file's name and the recorded extension; a sealed photo its
    // own name, capitals and all.
    const std::vector<std::string> restoredOlder = {"empty.png", "IMG_1.jpeg", "chunk.tif",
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
        for (std::size_t i = 0; i < photos.size(); ++i) {
            const std::string& restored = c.sealed ? photos[i].name : restoredOlder[i];
            EXPECT_EQ(slurp(out / cipher::DecryptedFolderName / restored), photos[i].bytes)
                << restored;
        }
        EXPECT_EQ(namesIn(out / cipher::DecryptedFolderName).size(), photos.size());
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
        // The older format names a file by its photo, the sealed one by a hidden name.
        auto filesOfFolder = [&folder] {
            std::vector<fs::path> files;
            for (const std::string& name : namesIn(folder)) files.push_back(folder / name);
            return files;
        };
        if (format == "zelt") {
            EXPECT_EQ(namesIn(folder), encryptedNames);
        } else {
            EXPECT_EQ(namesIn(folder).size(), encryptedNames.size());
            for (const std::string& name : namesIn(folder))
                EXPECT_EQ(name.size(), cipher::HiddenFileNameLength) << name;
        }
        std::vector<fs::path> files = filesOfFolder();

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
            files = filesOfFolder();  // moved over under hidden names
            EXPECT_EQ(files.size(), encryptedNames.size());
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
    flipByte(first[2], 500);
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
    for (const std::int64_t offset : {std::int64_t{90}, std::int64_t{400}, std::int64_t{-1}}) {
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

// Names of every kind go in under hidden names of one length and come out as they were; a
// second run writes nothing, by name, and decrypt's messages name the photos.
TEST_F(SealedCliTest, EveryPhotoNameGoesUnderAHiddenNameAndComesBackAsItWas)
{
    std::string longest(251, 'x');
    longest += ".jpg";  // 255 bytes, the most a file name holds
    const std::vector<Photo> photos = {{"Отпуск у моря.jpg", somePhoto(1, 900)},
                                       {"two  spaces .png", somePhoto(2, 700)},
                                       {"\"quoted\" 'single' «ёлочки».gif", somePhoto(3, 800)},
                                       {longest, somePhoto(4, 600)},
                                       {"IMG_0001.JPG", somePhoto(5, 70000)},
                                       {"img_0001.jpg", somePhoto(6, 500)}};
    const std::vector<fs::path> files = encryptRun("names", "sealed", photos);
    const fs::path folder = files.front().parent_path();
    std::set<std::string> onDisk;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const std::string name = files[i].filename().string();
        EXPECT_EQ(name.size(), cipher::HiddenFileNameLength) << photos[i].name;
        EXPECT_NE(name, photos[i].name);
        onDisk.insert(name);
    }
    EXPECT_EQ(namesIn(folder), onDisk);
    EXPECT_EQ(onDisk.size(), photos.size());

    // The same photos again: every target is found by its hidden name.
    std::vector<std::string> args{"encrypt", "--format=sealed", "--out",
                                  (root_ / "runs" / "names").string(), code()};
    for (const Photo& photo : photos)
        args.push_back((root_ / "photos/names" / photo.name).string());
    Outcome r = cli(args);
    EXPECT_EQ(r.status, 1);
    for (const Photo& photo : photos)
        EXPECT_NE(r.err.find("passed over " + (root_ / "photos/names" / photo.name).string() +
                             ": the target exists"),
                  std::string::npos)
            << photo.name;
    EXPECT_EQ(namesIn(folder), onDisk);
    // One photo alone is passed over the same way.
    r = cli({"encrypt", "--format=sealed", "--out", (root_ / "runs" / "names").string(), code(),
             (root_ / "photos/names" / photos[0].name).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "umbravue-cli: passed over " +
                         (root_ / "photos/names" / photos[0].name).string() +
                         ": the target exists\n");

    const fs::path back = root_ / "back";
    r = decrypt(files, back);
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> restored;
    for (const Photo& photo : photos) {
        EXPECT_EQ(slurp(back / cipher::DecryptedFolderName / photo.name), photo.bytes)
            << photo.name;
        restored.insert(photo.name);
    }
    EXPECT_EQ(namesIn(back / cipher::DecryptedFolderName), restored);
    r = decrypt({files[0]}, back);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "umbravue-cli: passed over " + photos[0].name + " (" + files[0].string() +
                         "): " + (back / cipher::DecryptedFolderName / photos[0].name).string() +
                         " exists\n");

    // Two photos of one name from two folders, in one run into one folder: the second is
    // passed over.
    for (const char* from : {"x", "y"}) {
        fs::create_directories(root_ / "photos" / from);
        spit(root_ / "photos" / from / "IMG.jpg", somePhoto(from[0], 300));
    }
    r = cli({"encrypt", "--format=sealed", "--out", (root_ / "runs" / "same").string(), code(),
             (root_ / "photos/x/IMG.jpg").string(), (root_ / "photos/y/IMG.jpg").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "umbravue-cli: passed over " + (root_ / "photos/y/IMG.jpg").string() +
                         ": the target exists\n");
    EXPECT_EQ(namesIn(root_ / "runs" / "same" / cipher::EncryptedFolderName).size(), 1u);
}

// Two sealed photos of one name, sealed apart (two folders, two salts), met by one decrypt:
// the first is written, the second passed over, and no run replaces a photo written before.
TEST_F(SealedCliTest, DecryptNeverReplacesAPhotoOfTheSameSealedName)
{
    const std::string a = somePhoto(1, 900);
    const std::string b = somePhoto(2, 900);
    const fs::path first = encryptRun("a", "sealed", {{"IMG.jpg", a}}).front();
    const fs::path second = encryptRun("b", "sealed", {{"IMG.jpg", b}}).front();
    ASSERT_NE(slurp(first), slurp(second));
    const fs::path back = root_ / "back";
    const fs::path written = back / cipher::DecryptedFolderName / "IMG.jpg";
    Outcome r = decrypt({first, second}, back);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("passed over IMG.jpg (" + second.string() + "): " + written.string() +
                         " exists"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(written), a);
    r = decrypt({second, first}, back);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(written), a);
    EXPECT_EQ(namesIn(back / cipher::DecryptedFolderName), std::set<std::string>{"IMG.jpg"});
}

// Older files and version 1 files move to version 2 under their hidden names; a version 2
// file under another name is renamed; everything else is left as it is.
TEST_F(SealedCliTest, UpgradeSealsOldFilesUnderHiddenNamesAndLeavesTheOthersAsTheyAre)
{
    const std::vector<Photo> photos = {{"a.jpg", somePhoto(1, 200000)}, {"b.png", ""}};
    const std::vector<fs::path> old = encryptRun("old", "zelt", photos);
    const fs::path folder = old[0].parent_path();
    // s, u and v share the salt of one run of this code: the folder's salt for it. s is there
    // under its hidden name and once more as r.zelt, v under a name of its own.
    const std::vector<fs::path> sealed = encryptRun("s", "sealed",
                                                    {{"s.jpg", somePhoto(2, 900)},
                                                     {"u.jpg", somePhoto(5, 200000)},
                                                     {"v.jpg", somePhoto(6, 1000)}});
    const std::string sName = sealed[0].filename().string();
    const std::string uName = sealed[1].filename().string();
    fs::copy_file(sealed[0], folder / sName);
    fs::copy_file(sealed[0], folder / "r.zelt");
    fs::copy_file(sealed[2], folder / "v.zelt");
    fs::copy_file(encryptRun("w", "zelt", {{"w.jpg", somePhoto(3, 900)}}, "other.txt").front(),
                  folder / "w.zelt");
    spit(folder / "d.zelt", "short");
    // A sealed file of another code, and one damaged where only reading it whole finds it.
    const fs::path theirs =
        encryptRun("t", "sealed", {{"t.jpg", somePhoto(4, 900)}}, "other.txt").front();
    fs::copy_file(theirs, folder / theirs.filename());
    fs::copy_file(sealed[1], folder / uName);
    flipByte(folder / uName, 500);
    // A file of the sealed format's first version, as earlier builds wrote them.
    const std::string first = somePhoto(7, 3000);
    {
        base::SafeOutputFile out(folder / "v1.zelt", base::ExistingTarget::Refuse);
        cipher::writeVersion1SealedBytes(
            *ring_.writingKeys({1, 8}),
            std::span(reinterpret_cast<const std::uint8_t*>(first.data()), first.size()), ".gif",
            out);
        out.commit();
    }
    fs::permissions(old[0], fs::perms(0640));
    fs::permissions(old[1], fs::perms(0604));
    std::map<std::string, std::string> untouched;
    for (const std::string& name : {sName, std::string("r.zelt"), theirs.filename().string(), uName,
                                    std::string("w.zelt"), std::string("d.zelt")})
        untouched[name] = slurp(folder / name);
    // The hidden names under the folder's salt, that of s.
    const std::string salt = untouched[sName].substr(17, 16);
    cipher::SealedSalt saltBytes{};
    std::copy(salt.begin(), salt.end(), saltBytes.begin());
    const auto keys = ring_.keysFor(saltBytes, {1, 8});
    auto hidden = [&](const char* photo) { return cipher::hiddenFileName(*keys, photo); };

    Outcome r = cli({"upgrade", "--all", folder.string(), code()});
    EXPECT_EQ(r.status, 1) << r.err;
    std::map<fs::path, std::string> lines = {
        {old[0], "upgraded, now " + hidden("a.jpg")},
        {old[1], "upgraded, now " + hidden("b.png")},
        {folder / "d.zelt", "damaged"},
        {folder / "r.zelt", "its new name is taken"},
        {folder / sName, "already sealed"},
        {folder / theirs.filename(), "wrong code"},
        {folder / uName, "damaged"},
        {folder / "v.zelt", "upgraded, now " + hidden("v.jpg")},
        {folder / "v1.zelt", "upgraded, now " + hidden("v1.gif")},
        {folder / "w.zelt", "wrong code"},
    };
    std::string expected;
    for (const auto& [file, word] : lines) expected += file.string() + ": " + word + "\n";
    EXPECT_EQ(r.out, expected);

    std::vector<fs::path> upgraded;
    for (const char* photo : {"a.jpg", "b.png", "v.jpg", "v1.gif"}) {
        SCOPED_TRACE(photo);
        upgraded.push_back(folder / hidden(photo));
        EXPECT_TRUE(isSealed(upgraded.back()));
        EXPECT_EQ(slurp(upgraded.back())[8], 2);
        // Sealed in the folder's salt, not one of the run's own.
        EXPECT_EQ(slurp(upgraded.back()).substr(17, 16), salt);
    }
    EXPECT_EQ(fs::status(upgraded[0]).permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(upgraded[1]).permissions(), fs::perms(0604));
    for (const auto& [name, bytes] : untouched) EXPECT_EQ(slurp(folder / name), bytes) << name;
    std::set<std::string> names;
    for (const auto& [name, bytes] : untouched) names.insert(name);
    for (const fs::path& file : upgraded) names.insert(file.filename().string());
    EXPECT_EQ(namesIn(folder), names);
    r = decrypt(upgraded, root_ / "back");
    EXPECT_EQ(r.status, 0) << r.err;
    const fs::path back = root_ / "back" / cipher::DecryptedFolderName;
    EXPECT_EQ(slurp(back / "a.jpg"), photos[0].bytes);
    EXPECT_EQ(slurp(back / "b.png"), photos[1].bytes);
    EXPECT_EQ(slurp(back / "v.jpg"), somePhoto(6, 1000));
    EXPECT_EQ(slurp(back / "v1.gif"), first);

    r = cli({"upgrade", code(), upgraded[0].string(), upgraded[1].string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, upgraded[0].string() + ": already sealed\n" + upgraded[1].string() +
                         ": already sealed\n");
}

// Killed at any moment, and at each step of each file, an upgrade leaves every photo in
// exactly one file, old or sealed, under its old name or its hidden one: decrypting the
// folder gives each photo once. The next run finishes the work under the hidden names.
TEST_F(SealedCliTest, AnUpgradeKilledAtAnyMomentLeavesEveryPhotoInOneWholeFile)
{
    std::vector<Photo> photos;
    for (int i = 0; i < 6; ++i)
        photos.push_back({"p" + std::to_string(i) + ".jpg", somePhoto(i, 700000)});
    std::vector<fs::path> old = encryptRun("old", "zelt", photos);
    // Half of them sealed in the first version, as earlier builds wrote them.
    for (std::size_t i = 3; i < photos.size(); ++i) {
        fs::remove(old[i]);
        base::SafeOutputFile out(old[i], base::ExistingTarget::Refuse);
        cipher::writeVersion1SealedBytes(
            *ring_.writingKeys({1, 8}),
            std::span(reinterpret_cast<const std::uint8_t*>(photos[i].bytes.data()),
                      photos[i].bytes.size()),
            ".jpg", out);
        out.commit();
    }

    int round = 0;
    auto freshCopy = [&] {
        const fs::path folder = root_ / ("round" + std::to_string(++round));
        fs::create_directories(folder);
        for (const fs::path& file : old) fs::copy_file(file, folder / file.filename());
        return folder;
    };
    // Every photo comes out of the folder's .zelt files once, whole.
    auto expectEachPhotoOnce = [&](const fs::path& folder, const std::string& tag) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".zelt") files.push_back(entry.path());
        EXPECT_EQ(files.size(), photos.size());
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
    // The next run leaves only sealed files of version 2 under their hidden names.
    auto expectFinished = [&](const fs::path& folder, const std::string& tag) {
        EXPECT_EQ(runUpgrade(folder).status, 0);
        const std::set<std::string> names = namesIn(folder);
        EXPECT_EQ(names.size(), photos.size());
        for (const std::string& name : names) {
            EXPECT_EQ(name.size(), cipher::HiddenFileNameLength) << name;
            EXPECT_EQ(slurp(folder / name).substr(0, 9), SealedMagic + '\x02') << name;
        }
        expectEachPhotoOnce(folder, tag + "-finished");
    };

    // A kill at each step of each file: before the copy takes the old name, with the new
    // file under the old name, and once it has its hidden name.
    for (std::size_t file = 0; file < photos.size(); file += 2)
        for (const cipher::UpgradeStep step :
             {cipher::UpgradeStep::CopyWritten, cipher::UpgradeStep::InOldPlace,
              cipher::UpgradeStep::Renamed}) {
            SCOPED_TRACE(::testing::Message() << "file " << file << ", step " << int(step));
            const fs::path folder = freshCopy();
            const pid_t child = ::fork();
            if (child == 0) {
                std::size_t reached = 0;
                std::ostringstream out, err;
                CliEnvironment env{out, err, false, {}};
                env.sealedParams = {1, 8};
                env.upgradeReached = [&](cipher::UpgradeStep at) {
                    if (at == step && reached++ == file) ::raise(SIGKILL);
                };
                runCli({"upgrade", "--all", folder.string(), code()}, env);
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status));
            expectEachPhotoOnce(folder, std::to_string(round) + "-killed");
            expectFinished(folder, std::to_string(round));
        }

    // A run that is not killed tells how long a whole run takes; kills at random within it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runUpgrade(freshCopy()).status, 0);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> moment(0, whole);
    for (int kill = 0; kill < 8; ++kill) {
        SCOPED_TRACE(kill);
        const fs::path folder = freshCopy();
        const pid_t child = ::fork();
        if (child == 0) {
            runUpgrade(folder);
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(moment(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        expectEachPhotoOnce(folder, std::to_string(round) + "-killed");
        expectFinished(folder, std::to_string(round));
    }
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
