/*
 * Runs batch encryption over temporary folders and checks which files appear, what the report says
 * and which progress events the hooks receive. The fixture prepares a source folder, a target
 * place and keys; each test adds photos, calls encryptBatch with a list of files or a whole
 * folder, and reads the output folder back. Every test runs once for one usable core and once for
 * four, so the expected order of names and events must not depend on how work is shared out. Later
 * tests cover stopping, a failing writer and an output folder that cannot be made.
 */
#include "cipher/BatchEncryption.h"
#include "CipherTestSupport.h"
#include "base/FileError.h"
#include "base/UsableCores.h"
#include "cipher/EncryptedPhotoFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>

namespace umbravue::cipher {
namespace {

namespace fs = std::filesystem;
using testing::photoBytes;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// What the batch told its hooks, in order.
struct HookLog {
    // The hooks capture the address of this object, so it has to outlive the batch and must not be
    // moved while they are in use.
    std::vector<std::string> events;
    int stopFromQuestion = -1;  // answer "Ctrl held" from this stop question on (0: the first)
    // Counts only while a stop is planned, because the test on stopFromQuestion comes first and
    // cuts the rest short. With stopFromQuestion 1, the first question compares 0 with 1 and goes
    // on; the second compares 1 with 1 and stops.
    int questions = 0;

    base::LoopHooks hooks()
    {
        base::LoopHooks h;
        h.stopRequested = [this] {
            return stopFromQuestion >= 0 && questions++ >= stopFromQuestion;
        };
        h.progressMaximum = [this](std::int64_t v) {
            events.push_back("max " + std::to_string(v));
        };
        h.progressPosition = [this](std::int64_t v) {
            events.push_back("pos " + std::to_string(v));
        };
        return h;
    }
};

// Every case on one usable core and on several: the photos are worked on by every core.
class BatchEncryptionTest : public ::testing::TestWithParam<int> {
protected:
    // The members below are already initialised when this body runs, so the paths are ready. The
    // output folder is deliberately not made here: some tests check that it stays absent, others
    // make it themselves to occupy a target.
    BatchEncryptionTest()
    {
        fs::create_directory(source);
        fs::create_directory(place);
    }
    // The seed is the length of the name, so "1.jpg" and "2.jpg" of equal size hold equal bytes. A
    // test that must tell such photos apart has to use names or sizes.
    fs::path photo(const std::string& name, std::size_t length = 300)
    {
        writeFile(source / name, photoBytes(length, static_cast<std::uint32_t>(name.size())));
        return source / name;
    }
    fs::path out() const { return place / EncryptedFolderName; }
    // A missing output folder counts as empty, so tests can ask before a batch has made one.
    std::set<std::string> outputs() const
    {
        std::set<std::string> names;
        if (fs::exists(out()))
            for (const auto& entry : fs::directory_iterator(out()))
                names.insert(entry.path().filename().string());
        return names;
    }
    // An unreadable header gives "?", which matches no expected extension, not even the empty one
    // recorded for a photo without a usable extension.
    std::string recorded(const std::string& name) const
    {
        return readPhotoHeader(out() / name).value_or("?");
    }

    // Lists in plain byte order, which the tests choose their names to agree with.
    FolderSource folderSource() const
    {
        // Both functions work with bare file names: the list drops the directory part, and the
        // filter looks at the extension alone. The sort is needed because directory iteration has
        // no defined order.
        FolderSource folder;
        folder.list = [](const fs::path& dir) {
            std::vector<fs::path> names;
            for (const auto& entry : fs::directory_iterator(dir))
                names.push_back(entry.path().filename());
            std::sort(names.begin(), names.end());
            return names;
        };
        folder.isEncryptable = [](const fs::path& name) {
            // The extension is lowered before the lookup, so IMG.JPG matches ".jpg". The lambda
            // takes unsigned char because std::tolower is undefined for negative values other than
            // EOF.
            std::string ext = name.extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            static const std::set<std::string> known = {".jpg", ".jpeg", ".bmp", ".png",  ".gif",
                                                        ".tif", ".jpa",  ".dib", ".rle",  ".wmf",
                                                        ".emf", ".ico",  ".jpe", ".tiff", ".jfif"};
            return known.count(ext) > 0;
        };
        return folder;
    }

    const base::seams::UsableCoresAre cores{GetParam()};
    // Must stay declared before source and place, whose initialisers build their paths from it.
    TempFolder dir;
    fs::path source = dir / "source";
    fs::path place = dir / "place";
    KeyTables keys = testing::keysFor(u"пакет");
    HookLog log;
};

TEST_P(BatchEncryptionTest, OneFileTakesTheTypedNameWithZeltAndRecordsTheSourceExtension)
{
    // The typed name decides the target and the source name decides the recorded extension. An
    // extension that cannot be recorded, such as ".jpeg22" or ".jpé", leaves an empty record and
    // does not prevent the encryption.
    struct Case {
        std::string sourceName, typed, target, extension;
    } cases[] = {
        {"a.jpg", "photo.jpg", "photo.zelt", ".jpg"},
        {"b.JPG", "photo2", "photo2.zelt", ".jpg"},
        {"noext", "c", "c.zelt", ""},
        {"d.jpeg22", "d.jpeg22", "d.zelt", ""},
        {"e.jpé", "e", "e.zelt", ""},
        {"f.heic", "f", "f.zelt", ".heic"},
        {"g.AVIF", "g", "g.zelt", ".avif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceName);
        // The typed path also fixes where the output goes: the encrypted folder is made beside the
        // typed name, inside `place`.
        const auto report =
            encryptBatch(keys, {{photo(c.sourceName)}, false, place / c.typed}, log.hooks());
        EXPECT_EQ(report.outcome, BatchOutcome::Finished);
        EXPECT_EQ(report.written, std::vector<fs::path>{out() / c.target});
        EXPECT_EQ(recorded(c.target), c.extension);
        const auto read = readEncryptedPhoto(keys, out() / c.target);
        const auto plain = readFile(source / c.sourceName);
        // The form with four iterators also fails when the lengths differ, so a truncated result
        // is caught.
        EXPECT_TRUE(std::equal(read.bytes.begin(), read.bytes.end(), plain.begin(), plain.end()));
    }
    EXPECT_TRUE(log.events.empty());  // no progress strip for one file
}

TEST_P(BatchEncryptionTest, OneFileMissingOrTakenIsReportedAndWritesNothing)
{
    auto report =
        encryptBatch(keys, {{source / "none.jpg"}, false, place / "none.jpg"}, log.hooks());
    EXPECT_EQ(report.outcome, BatchOutcome::SourceMissing);
    EXPECT_FALSE(fs::exists(out()));  // ends before the output folder is made

    fs::create_directory(out());
    // A single known byte makes any overwriting of the taken target visible afterwards.
    writeFile(out() / "x.zelt", {7});
    report = encryptBatch(keys, {{photo("x.png")}, false, place / "x.png"}, log.hooks());
    EXPECT_EQ(report.outcome, BatchOutcome::TargetExists);
    EXPECT_EQ(readFile(out() / "x.zelt"), std::vector<std::uint8_t>{7});
}

TEST_P(BatchEncryptionTest, SeveralFilesKeepTheirNamesAndPassOverMissingAndTaken)
{
    // One of the four is missing and one will find its target taken; both stand before or after
    // good photos, so passing over them must not end the batch.
    const std::vector<fs::path> chosen = {photo("one.jpg"), source / "gone.jpg", photo("two.PNG"),
                                          photo("three.gif")};
    fs::create_directory(out());
    writeFile(out() / "three.zelt", {1});
    // With several files, the typed name gives only the folder; no "ignored.zelt" appears.
    const auto report = encryptBatch(keys, {chosen, false, place / "ignored.jpg"}, log.hooks());
    EXPECT_EQ(report.outcome, BatchOutcome::Finished);
    EXPECT_EQ(outputs(), (std::set<std::string>{"one.zelt", "two.zelt", "three.zelt"}));
    EXPECT_EQ(recorded("two.zelt"), ".png");
    EXPECT_EQ(readFile(out() / "three.zelt"), std::vector<std::uint8_t>{1});
    // Photos passed over are reported in the order chosen: gone.jpg second in the list, three.gif
    // last.
    ASSERT_EQ(report.passedOver.size(), 2u);
    EXPECT_EQ(report.passedOver[0].reason, PassOverReason::SourceMissing);
    EXPECT_EQ(report.passedOver[1].reason, PassOverReason::TargetExists);
    // For four chosen files the maximum is 3 and the positions run from 0 to 3, followed by the
    // closing 0. The whole-folder tests expect the count itself as maximum and start at 1.
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"max 3", "pos 0", "pos 1", "pos 2", "pos 3", "pos 0"}));
}

TEST_P(BatchEncryptionTest, WholeFolderTakesTheFifteenExtensionsOneLevelDeep)
{
    // Four of these names qualify. The filter has no ".jfi" or ".webp", and the photo placed in
    // the subfolder below is not reached.
    photo("a.jpg");
    photo("IMG.JPG");
    photo("c.jfi");
    photo("d.webp");
    photo("e.tiff");
    photo(".hidden.png");
    fs::create_directories(source / EncryptedFolderName);
    fs::create_directory(source / "sub.jpg");  // a folder with a photo's name is not a photo
    writeFile(source / EncryptedFolderName / "f.jpg", photoBytes(10));

    // In whole-folder mode the chosen file only points to its folder: choosing a.jpg alone
    // encrypts all four photos.
    auto report =
        encryptBatch(keys, {{source / "a.jpg"}, true, place / "x"}, log.hooks(), folderSource());
    EXPECT_EQ(outputs(), (std::set<std::string>{".hidden.zelt", "IMG.zelt", "a.zelt", "e.zelt"}));
    EXPECT_EQ(recorded("IMG.zelt"), ".jpg");
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"max 4", "pos 1", "pos 2", "pos 3", "pos 4", "pos 0"}));

    log.events.clear();  // a second run finds every target taken
    report =
        encryptBatch(keys, {{source / "a.jpg"}, true, place / "x"}, log.hooks(), folderSource());
    EXPECT_TRUE(report.written.empty());
    EXPECT_EQ(report.passedOver.size(), 4u);
    EXPECT_EQ(log.events, (std::vector<std::string>{"max 0", "pos 0"}));
}

TEST_P(BatchEncryptionTest, WholeFolderCountsOnlyPhotosWhoseTargetIsFree)
{
    photo("1.jpg");
    photo("2.jpg");
    photo("3.jpg");
    fs::create_directory(out());
    writeFile(out() / "2.zelt", {2});
    // The taken target is left out before counting, so three photos give a maximum of 2 and
    // positions without a gap.
    const auto report =
        encryptBatch(keys, {{source / "3.jpg"}, true, place / "x"}, log.hooks(), folderSource());
    EXPECT_EQ(report.written, (std::vector<fs::path>{out() / "1.zelt", out() / "3.zelt"}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"max 2", "pos 1", "pos 2", "pos 0"}));
}

// Photos are named a group at a time: a folder of several groups still has every photo
// named, reported in the order of the folder.
TEST_P(BatchEncryptionTest, WholeFolderOfSeveralGroupsNamesEveryPhotoInOrder)
{
    std::vector<fs::path> expected;
    // All numbers have two digits, so the byte order of the names is also their numeric order and
    // `expected` can be filled in the same loop.
    for (int i = 10; i < 50; ++i) {
        photo(std::to_string(i) + ".jpg");
        expected.push_back(out() / (std::to_string(i) + ".zelt"));
    }
    const auto report =
        encryptBatch(keys, {{source / "10.jpg"}, true, place / "x"}, log.hooks(), folderSource());
    EXPECT_EQ(report.outcome, BatchOutcome::Finished);
    EXPECT_EQ(report.written, expected);
    EXPECT_EQ(outputs().size(), expected.size());
    EXPECT_EQ(recorded("49.zelt"), ".jpg");
}

TEST_P(BatchEncryptionTest, CtrlStopsBeforeTheNextFile)
{
    const std::vector<fs::path> chosen = {photo("1.jpg"), photo("2.jpg"), photo("3.jpg")};
    // The three chosen files are also the whole content of the source folder, so both modes face
    // the same work. With {true, 2, 2}, the questions before the first two photos let them through
    // and the third one stops the batch.
    struct Case {
        bool wholeFolder;
        int stopFromQuestion;  // one question before each file
        std::size_t written;
    } cases[] = {{false, 0, 0}, {false, 1, 1}, {true, 0, 0}, {true, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.wholeFolder ? "folder" : "files") + " " +
                     std::to_string(c.stopFromQuestion));
        // Without this, the outputs of the previous case would occupy the targets and change what
        // is written.
        fs::remove_all(out());
        HookLog stopping;
        stopping.stopFromQuestion = c.stopFromQuestion;
        const auto report = encryptBatch(keys, {chosen, c.wholeFolder, place / "x"},
                                         stopping.hooks(), folderSource());
        EXPECT_EQ(report.outcome, BatchOutcome::Stopped);
        EXPECT_EQ(report.written.size(), c.written);
        EXPECT_EQ(outputs().size(), c.written);
        // A stopped batch still sets the progress back to 0, even when it stops before the first
        // photo.
        EXPECT_EQ(stopping.events.back(), "pos 0");
    }
}

// A photo that cannot be written ends the batch: the photos before it keep their names, and
// none after it gets one, not even one a worker had finished meanwhile.
TEST_P(BatchEncryptionTest, APhotoThatCannotBeWrittenEndsTheBatchAndNamesNoPhotoAfterIt)
{
    std::vector<fs::path> chosen;
    for (int i = 1; i <= 6; ++i) chosen.push_back(photo(std::to_string(i) + ".jpg"));
    std::mutex mutex;
    std::condition_variable changed;
    bool fourthWritten = false;
    // Replaces the real encryption, so the test decides which photo fails and when. It can run on
    // several threads at once, which is why the flag it shares is guarded by the mutex.
    const PhotoWriter write = [&](const fs::path& source, base::SafeOutputFile& target) {
        const std::string name = source.filename().string();
        if (name == "3.jpg") {
            // With one core the wait would never end, as photo 4 has its turn only after photo 3.
            // With four, waiting releases the mutex so that the worker on photo 4 can set the
            // flag. The predicate also covers the case where photo 4 finished before the wait
            // began.
            std::unique_lock lock(mutex);
            // With several workers the photo after it is written first.
            if (GetParam() > 1) changed.wait(lock, [&] { return fourthWritten; });
            throw base::FileError(source, std::make_error_code(std::errc::io_error));
        }
        const auto bytes = readFile(source);
        target.write(bytes.data(), bytes.size());
        if (name == "4.jpg") {
            // Setting the flag under the mutex keeps the notification from falling between the
            // waiter's check and its sleep.
            const std::lock_guard lock(mutex);
            fourthWritten = true;
            changed.notify_all();
        }
    };
    EXPECT_THROW(encryptBatch(write, {chosen, false, place / "x"}, log.hooks()), base::FileError);
    // 4.zelt must be absent although its bytes were already written: a photo gets its name only
    // after those before it have succeeded.
    EXPECT_EQ(outputs(), (std::set<std::string>{"1.zelt", "2.zelt"}));
}

// The older format has no nonce: a photo of a batch has the very bytes of the same photo
// written alone, whatever the core that wrote it; the batch names them in list order.
TEST_P(BatchEncryptionTest, EveryPhotoHasTheBytesOfThePhotoWrittenAlone)
{
    // Long and short photos are mixed so that a later one can finish before an earlier one. The
    // lengths include an empty photo, a single byte and 524'289, one more than 2 to the power of
    // 19.
    const std::size_t lengths[] = {0, 1, 4096, 300'000, 70'001, 1'000'000, 524'289, 17};
    std::vector<fs::path> chosen;
    std::vector<fs::path> expected;
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        const std::string name = "p" + std::to_string(i);
        chosen.push_back(photo(name + ".jpg", lengths[i]));
        expected.push_back(out() / (name + ".zelt"));
    }
    const auto report = encryptBatch(keys, {chosen, false, place / "x"}, log.hooks());
    EXPECT_EQ(report.written, expected);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const fs::path alone = dir / "alone.zelt";
        // The same target serves every round, so it has to be replaced; the files from the batch
        // stay untouched for the comparison.
        encryptPhotoFile(keys, chosen[i], alone, ".jpg", base::ExistingTarget::Replace);
        EXPECT_EQ(readFile(expected[i]), readFile(alone)) << expected[i];
    }
}

TEST_P(BatchEncryptionTest, AnOutputFolderThatCannotBeMadeRaisesTheError)
{
    // Two different causes: here the name is held by a file, and below the parent folders are
    // missing and are not created on the way. Both end in an exception and not in an outcome of
    // the report.
    writeFile(place / EncryptedFolderName, {0});  // a file holds the name
    EXPECT_THROW(encryptBatch(keys, {{photo("a.jpg")}, false, place / "a"}, log.hooks()),
                 base::FileError);
    EXPECT_THROW(
        encryptBatch(keys, {{photo("a.jpg")}, false, dir / "no" / "such" / "a"}, log.hooks()),
        base::FileError);
}

INSTANTIATE_TEST_SUITE_P(Cores, BatchEncryptionTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores; these become 1Cores and 4Cores.
                             return std::to_string(info.param) + "Cores";
                         });

}  // namespace
}  // namespace umbravue::cipher
