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
