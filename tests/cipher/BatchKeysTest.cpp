// The windows' batches in the session's format: the keys taken when a batch starts, the
// sealed writing keys derived while it runs, once for the session.
#include "cipher/BatchKeys.h"
#include "SealedTestSupport.h"
#include "cipher/CodeEntry.h"
#include "cipher/EncryptedPhotoReader.h"
#include "cipher/PhotoFormat.h"

#include <gtest/gtest.h>

namespace umbravue::cipher {
namespace {

namespace fs = std::filesystem;
using testing::CountingRing;
using testing::photoBytes;
using testing::readFile;
using testing::readRest;
using testing::SmallParams;
using testing::TempFolder;
using testing::writeFile;

struct BatchKeysTest : ::testing::Test {
    TempFolder dir;
    KeyTables tables = testing::keysFor(u"первый код");
    CountingRing code{u"первый код"};

    // Encrypts the named photos of `run` (made here) with `keys`; the files written.
    std::vector<fs::path> encryptRun(const BatchKeys& keys, const std::string& run,
                                     const std::vector<std::string>& names)
    {
        BatchRequest request;
        fs::create_directories(dir / run);
        for (const std::string& name : names) {
            writeFile(dir / run / name, photoBytes(70'000, std::uint32_t(name.size())));
            request.chosen.push_back(dir / run / name);
        }
        request.typedTarget = dir / run / "out";
        const BatchReport report = keys.encrypt(request, {});
        EXPECT_EQ(report.outcome, BatchOutcome::Finished);
        return report.written;
    }
};

// The plain bytes of a sealed file under `code`, read with a ring of its own.
std::vector<std::uint8_t> unsealed(const fs::path& file, std::u16string_view code)
{
    CountingRing reader{code};
    SealedPhotoReader photo(reader.ring, file);
    EXPECT_EQ(photo.result(), ReadResult::Ok) << file;
    return readRest(photo);
}

std::vector<std::uint8_t> saltOf(const fs::path& file)
{
    const std::vector<std::uint8_t> bytes = readFile(file);
    return {bytes.begin() + 17, bytes.begin() + 33};
}

TEST_F(BatchKeysTest, TheCompatibleFormatIsTheDefaultAndDerivesNothing)
{
    const BatchKeys keys(SessionWriting{}, tables, code.ring);
    const auto written = encryptRun(keys, "a", {"one.jpg"});
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(photoFormatOfFile(written[0]), PhotoFormat::Zelt);
    EXPECT_EQ(EncryptedPhotoReader(tables, written[0]).result(), ReadResult::Ok);
    EXPECT_EQ(code.derivations, 0);
}

// The window takes the keys on its thread and runs the batch on another: the derivation
// happens in the run, and one session derives once, whatever number of batches it runs.
TEST_F(BatchKeysTest, TheSealedFormatDerivesInTheRunOnceForTheSessionUnderOneSalt)
{
    const SessionWriting sealed{WritingFormat::Sealed, SmallParams};
    const BatchKeys first(sealed, tables, code.ring);
    EXPECT_EQ(code.derivations, 0);
    const auto one = encryptRun(first, "a", {"one.jpg", "two.png"});
    EXPECT_EQ(code.derivations, 1);
    const auto two = encryptRun(BatchKeys(sealed, tables, code.ring), "b", {"three.jpeg"});
    EXPECT_EQ(code.derivations, 1);

    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(two.size(), 1u);
    for (const fs::path& file : {one[0], one[1], two[0]}) {
        EXPECT_EQ(photoFormatOfFile(file), PhotoFormat::Sealed) << file;
        EXPECT_EQ(saltOf(file), saltOf(one[0])) << file;
    }
    EXPECT_EQ(unsealed(one[1], u"первый код"), readFile(dir / "a" / "two.png"));
    EXPECT_EQ(unsealed(two[0], u"первый код"), readFile(dir / "b" / "three.jpeg"));
}

// A folder filled over several program sessions keeps the salt of the code's files in it:
// each session derives that salt once and writes under it, and reading the folder costs one
// derivation. A folder holding only another code's files gets the session's own salt.
TEST_F(BatchKeysTest, SessionsWritingIntoOneFolderKeepOneSaltPerCode)
{
    const SessionWriting sealed{WritingFormat::Sealed, SmallParams};
    CountingRing other{u"другой код"};
    const auto theirs = encryptRun(BatchKeys(sealed, tables, other.ring), "week", {"x.jpg"});
    std::vector<fs::path> ours;
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        CountingRing fresh{u"первый код"};
        const std::string name = "p" + std::to_string(session);
        for (const std::string& batch : {name + "a", name + "b"}) {
            const auto written = encryptRun(BatchKeys(sealed, tables, fresh.ring), "week",
                                            {batch + "1.jpg", batch + "2.png"});
            ASSERT_EQ(written.size(), 2u);
            ours.insert(ours.end(), written.begin(), written.end());
        }
        // The first session tries the other code's salt, then takes its own; the later ones
        // derive the salt they find and nothing else; a second batch derives nothing.
        EXPECT_EQ(fresh.derivations, session == 0 ? 2 : 1);
    }
    for (const fs::path& file : ours) {
        EXPECT_EQ(saltOf(file), saltOf(ours[0])) << file;
        EXPECT_NE(saltOf(file), saltOf(theirs[0])) << file;
    }
    CountingRing reader{u"первый код"};
    for (const fs::path& file : ours)
        EXPECT_EQ(SealedPhotoReader(reader.ring, file).result(), ReadResult::Ok) << file;
    EXPECT_EQ(reader.derivations, 1);
}

TEST_F(BatchKeysTest, ACodeEnteredWhileABatchRunsDoesNotReachIt)
{
    for (const WritingFormat format : {WritingFormat::Compatible, WritingFormat::Sealed}) {
        const std::string run = format == WritingFormat::Sealed ? "sealed" : "compatible";
        ASSERT_TRUE(enterCode(u"первый код", tables, code.ring));
        const BatchKeys keys(SessionWriting{format, SmallParams}, tables, code.ring);
        ASSERT_TRUE(enterCode(u"второй код", tables, code.ring));
        const auto written = encryptRun(keys, run, {"photo.jpg"});
        ASSERT_EQ(written.size(), 1u) << run;
        const std::vector<std::uint8_t> plain = readFile(dir / run / "photo.jpg");
        if (format == WritingFormat::Sealed) {
            EXPECT_EQ(unsealed(written[0], u"первый код"), plain);
            CountingRing second{u"второй код"};
            EXPECT_EQ(SealedPhotoReader(second.ring, written[0]).result(), ReadResult::WrongCode);
        } else {
            EXPECT_EQ(EncryptedPhotoReader(testing::keysFor(u"первый код"), written[0]).result(),
                      ReadResult::Ok);
            EXPECT_EQ(EncryptedPhotoReader(tables, written[0]).result(), ReadResult::WrongCode);
        }
    }
}

}  // namespace
}  // namespace umbravue::cipher
